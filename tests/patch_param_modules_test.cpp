// "Patch Mem - Text in" and "Patch Parameter - Level Out" in a running
// plug-in: the text patch parameter reaches the engine module and leaves on
// "Text Out", program by program; the level the engine measures travels back
// through the watched "Level" pin to the patch parameter and on to the host.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/pin_types.h"
#include "document/container.h"
#include "document/engine_pins.h"
#include "document/module_factory.h"
#include "document/patch_manager.h"
#include "document/patch_parameter.h"
#include "document/tessaform_doc.h"
#include "engine/graph_module_maker.h"
#include "engine/module_factory.h"
#include "engine/ug_base.h"
#include "tests/support/param_patches.h"
#include "tests/support/plugin_fixture.h"

namespace tf {
namespace {

using param_test::ParamPatchSpec;
using param_test::SliderSpec;

CUG* titled(CContainer& container, const std::string& title) {
    for (const auto& child : container.children)
        if (auto* m = dynamic_cast<CUG*>(child.get()); m && m->title == title) return m;
    return nullptr;
}

int pin_position(CUG& module, const std::string& name) {
    CPlug2* pin = &example_pin(module, name);
    for (std::size_t i = 0; i < module.pins.size(); ++i)
        if (module.pins[i].get() == pin) return static_cast<int>(i);
    return -1;
}

template <class Parameter>
Parameter& add_parameter(CContainer& main, CUG& module, const std::string& pin, const std::string& name) {
    auto made = std::make_unique<Parameter>();
    Parameter& p = *made;
    p.name = name;
    p.pin = &example_pin(module, pin);
    p.pin_index = pin_position(module, pin);
    main.ensure_patch_manager().register_parameter(std::move(made));
    return p;
}

TEST(PatchParamModules, BothTypesMakeAnEngineModuleWithTheirPins) {
    const struct {
        const char* type;
        std::vector<std::pair<const char*, int>> pins;  // name, data type
    } cases[] = {
        {"Patch Mem - Text in", {{"Value", PT_TEXT}, {"Text Out", PT_TEXT}}},
        {"Patch Parameter - Level Out", {{"Signal in", PT_AUDIO}, {"Level", PT_FLOAT}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto made = CreateModuleByName(c.type);
        ASSERT_NE(made, nullptr);
        made->CreatePlugsFromDeclarations();
        for (const auto& [name, type] : c.pins) {
            UPlug* pin = made->GetPlugByName(name);
            ASSERT_NE(pin, nullptr) << name;
            EXPECT_EQ(pin->data_type, type) << name;
        }
    }
}

// A parameter read with the patch knows its pin; its engine twin finds the
// pin by the position the engine gives it, which editor-only pins do not take.
TEST(PatchParamModules, APinsEnginePositionSkipsEditorOnlyPins) {
    std::unique_ptr<CDocOb> made = create_document_object("Patch Mem - Text in");
    auto* module = dynamic_cast<CUG*>(made.get());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(EnginePinIndex(example_pin(*module, "Value")), 0);
    EXPECT_EQ(EnginePinIndex(example_pin(*module, "Text Out")), 1);
    EXPECT_EQ(EnginePinIndex(example_pin(*module, "File Dialog")), -1);  // the editor's setting
    CPlug2 stray;
    EXPECT_EQ(EnginePinIndex(stray), -1);
}

class PatchParamPlugin : public plugin_test::PluginEffect {
protected:
    int host_index(const std::string& name) {
        for (int i = 0; i < effect->numParams; ++i)
            if (text(effGetParamName, i) == name) return i;
        return -1;
    }
    CUG* module(const std::string& title) { return titled(*object().app().document()->main_container(), title); }
    // Runs `frames` frames in host blocks of 64; the peak of output 0 over the last `window` frames.
    float render(int frames, int outputs, int window = 0) {
        Buffers b(0, outputs, 64);
        float peak = 0.0f;
        for (int done = 0; done < frames; done += 64) {
            run(b, 64);
            if (outputs > 0 && done >= frames - window)
                for (float v : b.out[0]) peak = std::max(peak, std::fabs(v));
        }
        return peak;
    }
};

TEST_F(PatchParamPlugin, TextInPassesItsParameterProgramByProgram) {
    ParamPatchSpec want;
    ExamplePatchSpec layout = param_test::param_patch_layout(want);
    auto base = layout.customise;
    layout.customise = [base](CContainer& main) {
        base(main);
        CUG* file = add_example_module(main, "Patch Mem - Text in", "File");
        auto& p = add_parameter<PatchParameterText>(main, *file, "Value", "File");
        p.set_default("song.mid");
        p.values[1] = "other song.mid";
    };
    ASSERT_NE(open(layout), nullptr);
    resume();
    render(64, 0);
    ug_base* engine = module("File")->dsp_unit;
    ASSERT_NE(engine, nullptr);
    UPlug* out = engine->GetPlugByName("Text Out");
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out->As<std::string>(), nullptr);
    const std::string& text_out = *out->As<std::string>();
    EXPECT_EQ(text_out, "song.mid");

    dispatch(effSetProgram, 0, 1);
    render(64, 0);
    EXPECT_EQ(text_out, "other song.mid");
    dispatch(effSetProgram, 0, 0);
    render(64, 0);
    EXPECT_EQ(text_out, "song.mid");
}

// The hardest case at hand: one "Level Out" reads a running oscillator,
// another a slider the host moves while the engine runs.
TEST_F(PatchParamPlugin, LevelOutReachesTheParameterAndTheHost) {
    ParamPatchSpec want;
    want.pitch_slider = "Pitch";  // an oscillator on output 0
    SliderSpec input("Input");
    input.value = 5.0;  // volts: 0.5 on the slider's output
    want.sliders = {input};
    ExamplePatchSpec layout = param_test::param_patch_layout(want);
    auto base = layout.customise;
    layout.customise = [base](CContainer& main) {
        base(main);
        CUG* oscillator = titled(main, "Pitch Oscillator");
        CUG* slider = titled(main, "Input");
        if (!oscillator || !slider) throw std::runtime_error("the parameter patch changed");
        CUG* osc_level = add_example_module(main, "Patch Parameter - Level Out", "Osc Meter");
        CUG* input_level = add_example_module(main, "Patch Parameter - Level Out", "Input Meter");
        example_join(example_pin(*oscillator, "Audio Out"), example_pin(*osc_level, "Signal in"));
        example_join(example_pin(*slider, "Signal Out"), example_pin(*input_level, "Signal in"));
        add_parameter<PatchParameterFloat>(main, *osc_level, "Level", "Osc Level").set_default(0.0f);
        add_parameter<PatchParameterFloat>(main, *input_level, "Level", "Input Level").set_default(0.0f);
    };
    if (!oscillator_available()) GTEST_SKIP() << "no Oscillator in this build";
    ASSERT_NE(open(layout), nullptr);
    const int osc_index = host_index("Osc Level");
    const int input_index = host_index("Input Level");
    const int slider_index = host_index("Input");
    ASSERT_GE(osc_index, 0);
    ASSERT_GE(input_index, 0);
    ASSERT_GE(slider_index, 0);
    EXPECT_EQ(effect->getParameter(effect, input_index), 0.0f);

    resume();
    const int outputs = effect->numOutputs;
    // Levels cover a tenth of a second: compare the oscillator's over the same stretch.
    const float peak = render(44100 / 2, outputs, 44100 / 10);
    dispatch(effIdle);
    ASSERT_GT(peak, 0.05f);
    // Float patch parameters of a loaded patch run from 0 to 10.
    EXPECT_NEAR(effect->getParameter(effect, osc_index) * 10.0f, peak, 2e-3f);
    EXPECT_NEAR(effect->getParameter(effect, input_index), 0.05f, 1e-6f);
    EXPECT_EQ(text(effGetParamDisplay, input_index), "0.50");
    const std::size_t automation_reports =
        static_cast<std::size_t>(std::count(log.opcodes.begin(), log.opcodes.end(), audioMasterAutomate));
    EXPECT_GE(automation_reports, 2u);  // the host learns of both levels

    // The host moves the slider to 2 V; the level follows within a few updates.
    effect->setParameter(effect, slider_index, 0.2f);
    render(44100 / 2, outputs);
    dispatch(effIdle);
    EXPECT_NEAR(effect->getParameter(effect, input_index), 0.02f, 1e-6f);
    EXPECT_EQ(text(effGetParamDisplay, input_index), "0.20");
}

}  // namespace
}  // namespace tf
