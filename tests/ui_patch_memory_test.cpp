// Patch-memory modules: their value pin follows a patch parameter of the
// container's patch manager, and edits of the pin write the parameter.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "document/lock_free_fifo.h"
#include "document/msg_stream.h"
#include "document/patch_manager.h"
#include "document/ui_patch_memory.h"
#include "tests/ui_test_support.h"

namespace tf {
namespace {

using test::gui;
using test::UiPatch;
using test::wire;

// A message payload as the engine would send it.
class BytesIn : public my_input_stream {
public:
    // BytesIn hands out a fixed byte buffer in order. Each Read continues where the last one
    // stopped.
    explicit BytesIn(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    void Read(void* out, std::size_t count) override {
        std::memcpy(out, bytes_.data() + at_, count);
        at_ += count;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// The payload is five bytes: a flag byte, then the float's raw bytes in host order.
std::vector<std::uint8_t> ppc_payload(std::uint8_t flag, float v) {
    std::vector<std::uint8_t> bytes(5);
    bytes[0] = flag;
    std::memcpy(bytes.data() + 1, &v, sizeof v);
    return bytes;
}

// The fixture creates a float patch memory, binds it, and wires an Image's "Animation Position" to
// the memory's "Value". This lets each test drive the memory through the image.
struct FloatMemory : ::testing::Test {
    void SetUp() override {
        memory = &patch.add<ui_param_module>("PatchMemFloatIn");
        // bind must come before parameter(); it is what makes the parameter that the checks below
        // expect to find.
        memory->bind();
        image = &patch.add("Image");
        wire(gui(*image, "Animation Position"), gui(*memory, "Value"));
        param = dynamic_cast<PatchParameterFloat*>(memory->parameter());
        ASSERT_NE(param, nullptr);
    }
    CPatchManager& manager() { return *patch.root->patch_manager; }

    UiPatch patch;
    ui_param_module* memory = nullptr;
    ui_module* image = nullptr;
    PatchParameterFloat* param = nullptr;
};

TEST_F(FloatMemory, BindsAFloatParameterOfTheContainersManager) {
    ASSERT_NE(patch.root->patch_manager, nullptr);
    EXPECT_EQ(manager().parameters.size(), 1u);
    // The parameter points back at the memory's "Value" pin, and its relay is the memory itself.
    EXPECT_EQ(param->pin, &gui(*memory, "Value"));
    EXPECT_EQ(param->relay(), memory);
}

TEST_F(FloatMemory, APinChangeWritesTheParameterAndReachesTheEngine) {
    // The queue lives on this test's stack. The manager is given it for the write and set back to
    // nullptr before the queue is destroyed.
    lock_free_fifo queue(4096);
    manager().set_engine_queue(&queue);
    // The edit reaches the memory over the wire and lands in program 0's slot.
    gui(*image, "Animation Position").set_value_text("0.3");
    EXPECT_FLOAT_EQ(param->values[0], 0.3f);
    EXPECT_FALSE(queue.empty());  // a "ppc" went to the engine twin
    manager().set_engine_queue(nullptr);
}

// Each program has its own slot. Program 1 starts at 0, and switching programs pushes the slot's
// value through the memory to the image.
TEST_F(FloatMemory, FollowsAProgramSwitch) {
    gui(*image, "Animation Position").set_value_text("0.3");
    patch.root->set_program(1);
    EXPECT_EQ(gui(*memory, "Value").value_text(), "0");
    EXPECT_EQ(gui(*image, "Animation Position").value_text(), "0");
    gui(*image, "Animation Position").set_value_text("0.8");
    EXPECT_FLOAT_EQ(param->values[1], 0.8f);
    patch.root->set_program(0);
    EXPECT_EQ(gui(*image, "Animation Position").value_text(), "0.3");
    patch.root->set_program(1);
    EXPECT_EQ(gui(*image, "Animation Position").value_text(), "0.8");
}

TEST_F(FloatMemory, ShowsHostAndEngineChanges) {
    // With low 0 and high 1, a normalised value equals the plain value, so 0.25 from the host
    // shows as "0.25".
    param->meta.low = 0.0f;
    param->meta.high = 1.0f;
    param->set_normalised(0.25f);  // the host
    EXPECT_EQ(gui(*image, "Animation Position").value_text(), "0.25");
    // Flag 0 and 0.625, given to receive_value, both update the image and store the value in slot
    // 0.
    BytesIn from_engine(ppc_payload(0, 0.625f));
    param->receive_value(from_engine);
    EXPECT_EQ(gui(*image, "Animation Position").value_text(), "0.625");
    EXPECT_FLOAT_EQ(param->values[0], 0.625f);
}

// The list memory keeps its "Item List" on the parameter. Value 3 reads as the label "High", and
// "List Out" repeats the raw value. An untouched program (4) starts at 0 on both pins.
TEST(UiPatchMemory, ListMemoryKeepsItsItemListAndRepeatsTheValue) {
    UiPatch patch;
    auto& memory = patch.add<ui_param_module>("PatchMemListIn");
    memory.bind();
    gui(memory, "Item List").set_value_text("Low=1,Mid=2,High=3");
    gui(memory, "Value").set_value_text("3");
    auto* param = dynamic_cast<PatchParameterEnum*>(memory.parameter());
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->meta.list, "Low=1,Mid=2,High=3");
    EXPECT_EQ(param->values[0], 3);
    EXPECT_EQ(param->value_text(), "High");
    EXPECT_EQ(gui(memory, "List Out").value_text(), "3");
    patch.root->set_program(4);
    EXPECT_EQ(gui(memory, "Value").value_text(), "0");
    EXPECT_EQ(gui(memory, "List Out").value_text(), "0");
}

// Setting the text parameter fills the "Value" pin. Switching to program 2, which was never set,
// empties it again.
TEST(UiPatchMemory, TextMemoryBindsItsEngineValuePin) {
    UiPatch patch;
    auto& text_in = patch.add<ui_param_module>("Patch Mem - Text in");
    text_in.bind();
    auto* param = dynamic_cast<PatchParameterText*>(text_in.parameter());
    ASSERT_NE(param, nullptr);
    param->set_value_text("loop.wav");
    EXPECT_EQ(find_pin_by_name(text_in, "Value")->value_text, "loop.wav");
    patch.root->set_program(2);
    EXPECT_EQ(find_pin_by_name(text_in, "Value")->value_text, "");
}

// "Patch Parameter - Level Out" shows the engine's level.
struct LevelOut : ::testing::Test {
    // Each LevelOut test gets a fresh "Level Out" module in its own patch.
    void SetUp() override { level = &patch.add<ui_param_float_out>("Patch Parameter - Level Out"); }
    std::string pin(const char* name) { return gui(*level, name).value_text(); }
    UiPatch patch;
    ui_param_float_out* level = nullptr;
};

// On scale 0 a level of 0.1 shows as 1, and "Scaled Value" places it between Lo 0 and Hi 10: (1 −
// 0) / 10 = 0.1. On scale 1 the same level shows as -10, silence shows as -150, and "Scaled Value"
// clamps to Lo.
TEST_F(LevelOut, ShowsVoltsOrDecibels) {
    level->show_level(0.1);
    EXPECT_EQ(pin("Unscaled Value"), "1");
    EXPECT_EQ(pin("Scaled Value"), "0.1");  // between Lo 0 and Hi 10
    gui(*level, "Scale").set_value_text("1");
    level->show_level(0.1);
    EXPECT_EQ(pin("Unscaled Value"), "-10");
    level->show_level(0.0);
    EXPECT_EQ(pin("Unscaled Value"), "-150");
    EXPECT_EQ(pin("Scaled Value"), "0");  // below Lo: Lo
}

TEST_F(LevelOut, VuStretchScale) {
    gui(*level, "Scale").set_value_text("2");
    // 0.3162… is 10 to the power −0.5. This scale shows it as 0, and places it at 0.7 of the
    // scaled range.
    level->show_level(0.31622776601683794);  // 0 dB on this scale
    EXPECT_EQ(pin("Unscaled Value"), "0");
    EXPECT_EQ(pin("Scaled Value"), "0.7");
}

TEST_F(LevelOut, ScaledValueWrittenFromOutsideSetsTheUnscaledOne) {
    gui(*level, "Lo Value").set_value_text("2");
    gui(*level, "Hi Value").set_value_text("6");
    // Written from outside, the scaled value maps back into the Lo–Hi range: 2 + 0.5 × (6 − 2) =
    // 4.
    gui(*level, "Scaled Value").set_value_text("0.5");
    EXPECT_EQ(pin("Unscaled Value"), "4");
}

TEST_F(LevelOut, RefreshReadsTheEngineLevelAndTheParameterCarriesIt) {
    // The engine-level reader is shared by every module, so the original is saved first and put
    // back before anything else runs.
    auto saved = ui_param_float_out::engine_level_reader();
    ui_param_float_out::engine_level_reader() = [](const CUG&, float& l) {
        l = 0.5f;
        return true;
    };
    level->refresh();
    EXPECT_EQ(pin("Unscaled Value"), "5");
    ui_param_float_out::engine_level_reader() = saved;

    level->bind();
    auto* param = dynamic_cast<PatchParameterFloat*>(level->parameter());
    ASSERT_NE(param, nullptr);
    // Once bound, the parameter follows the "Level" pin, and an engine value of 0.2 shows as 2.
    EXPECT_EQ(param->pin, find_pin_by_name(*level, "Level"));
    BytesIn from_engine(ppc_payload(0, 0.2f));
    param->receive_value(from_engine);
    EXPECT_EQ(pin("Unscaled Value"), "2");
}

}  // namespace
}  // namespace tf
