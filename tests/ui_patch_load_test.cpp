// Patches holding editor-side modules load with their pins and values, as
// patch text and as archives, and their values flow once loaded.

#include <gtest/gtest.h>

#include "document/container.h"
#include "document/patch_manager.h"
#include "document/patch_text.h"
#include "document/tessaform_doc.h"
#include "document/ui_converters.h"
#include "document/ui_patch_memory.h"
#include "tests/ui_test_support.h"

namespace tf {
namespace {

using test::gui;

// In the patch, main holds a spring, a scaler and a float patch memory. Both the spring's output
// and the memory's "Value" are wired into the scaler's "Value In", and the stored values agree:
// 0.75 × 4 = 3.
constexpr const char* kUiPatch = R"(tessaform-patch 95610
root root "Container" {
  container main "Container" {
    module spring "Spring" {
      class ui_spring
      pin "Reset Value" value "0.25" {
        class CPlugGui
      }
      pin "Mouse Down" {
        class CPlugGui
      }
      pin "Normalised Value" value "0.75" {
        class CPlugGui
      }
    }
    module scale "UiFloatScaler" {
      class ui_float_scaler
      pin "Value In" value "0.75" {
        class CPlugGui
      }
      pin "Multiply by" value "4" {
        class CPlugGui
      }
      pin "Value Out" value "3" {
        class CPlugGui
      }
    }
    module memory "PatchMemFloatIn" {
      class ui_param_float_in2
      pin "Value" value "0.5" {
        class CPlugGui
      }
    }
    wire spring."Normalised Value" -> scale."Value In"
    wire memory."Value" -> scale."Value In"
  }
}
)";

// find_child returns the first direct child of type T, or nullptr. It does not look inside nested
// containers.
template <class T>
T* find_child(const CContainer& c) {
    for (const auto& child : c.children)
        if (auto* t = dynamic_cast<T*>(child.get())) return t;
    return nullptr;
}

// A failed load is reported with EXPECT, not ASSERT, so the document is still returned and later
// checks can run.
std::unique_ptr<CTessaformDocVST> load(const std::vector<std::uint8_t>& bytes) {
    auto doc = std::make_unique<CTessaformDocVST>();
    const auto result = doc->load(bytes);
    EXPECT_TRUE(result.ok) << result.error;
    return doc;
}

TEST(UiPatchLoad, ModulesComeBackWithTheirPinsAndValues) {
    // compile_patch_text turns the text into a document, and write gives the archive bytes that
    // load reads back.
    const auto bytes = compile_patch_text(kUiPatch)->write();
    // The loaded patch prints as the same text.
    EXPECT_EQ(dump_patch_text(*load(bytes)), dump_patch_text(*compile_patch_text(kUiPatch)));
    auto doc = load(bytes);
    CContainer* main = doc->main_container();
    ASSERT_NE(main, nullptr);
    auto* spring = find_child<ui_spring>(*main);
    auto* scale = find_child<ui_float_scaler>(*main);
    ASSERT_NE(spring, nullptr);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(gui(*spring, "Reset Value").value_text(), "0.25");
    EXPECT_EQ(gui(*spring, "Normalised Value").data_type(), PT_FLOAT);
    EXPECT_EQ(gui(*scale, "Multiply by").value_text(), "4");

    // Loaded wires carry values: the spring lets go and the scaler follows.
    gui(*spring, "Mouse Down").set_value_text("1");
    gui(*spring, "Mouse Down").set_value_text("0");
    EXPECT_EQ(gui(*scale, "Value In").value_text(), "0.25");
    EXPECT_EQ(gui(*scale, "Value Out").value_text(), "1");

    // What the flow changed is what the archive keeps.
    auto again = load(doc->write());
    EXPECT_EQ(gui(*find_child<ui_float_scaler>(*again->main_container()), "Value Out").value_text(), "1");
}

// Loading alone binds the memory to a float parameter, whose first program slot starts at the
// pin's stored 0.5.
TEST(UiPatchLoad, PatchMemoryBindsWhenLoaded) {
    auto doc = load(compile_patch_text(kUiPatch)->write());
    CContainer* main = doc->main_container();
    auto* memory = find_child<ui_param_float_in2>(*main);
    ASSERT_NE(memory, nullptr);
    auto* param = dynamic_cast<PatchParameterFloat*>(memory->parameter());
    ASSERT_NE(param, nullptr);
    EXPECT_FLOAT_EQ(param->values[0], 0.5f);
    // Writing the wired scaler's input reaches the memory and its parameter.
    auto* scale = find_child<ui_float_scaler>(*main);
    // "Value In" is fed by the memory's wire. Setting it still reaches the memory, so values
    // travel against the wire's direction. The current program's slot becomes 2 and the output
    // becomes 2 × 4 = 8.
    gui(*scale, "Value In").set_value_text("2");
    EXPECT_FLOAT_EQ(param->values[static_cast<std::size_t>(param->program_index())], 2.0f);
    EXPECT_EQ(gui(*scale, "Value Out").value_text(), "8");
}

}  // namespace
}  // namespace tf
