// The slider module's glide after an edit, by appearance, with the stream
// state its output announces, and its buttons taking only their ends from a
// normalised value; the list module's normalised value.

#include <gtest/gtest.h>

#include <vector>

#include "engine/connect_plugs.h"
#include "engine_test_modules.h"
#include "modules/ug_control.h"

namespace tf {
namespace {

// A slider on a recorder at 3200 Hz: a glide of 1/32 s is 100 samples.
struct SliderRig {
    // Sets the appearance before the engine starts, so each case starts with the button or knob
    // behaviour it is testing.
    explicit SliderRig(int appearance = 1) {
        f.master.SetSampleRate(3200.0f);
        slider = f.Add<ug_slider>(1);
        slider->appearance = static_cast<std::int16_t>(appearance);
        recorder = f.Add<testing::Recorder>(0);
        ConnectPlugs(slider->GetPlugByName("Signal Out"), recorder->GetPlug(0));
        // Links the control and the module both ways, so edits written to the control reach this
        // slider; the destructor undoes the control's side before the control goes.
        slider->document_module = &control;
        control.dsp_unit = slider;
    }
    ~SliderRig() { control.dsp_unit = nullptr; }
    // The first block starts the graph; clearing the sample and event logs after it leaves only
    // what follows the test's own edit.
    void start() {
        f.Start();
        f.master.Process(64);
        recorder->samples.clear();
        recorder->seen.clear();
    }

    testing::EngineFixture f{64};
    CControl control{CControl::KIND_DOUBLE};
    ug_slider* slider = nullptr;
    testing::Recorder* recorder = nullptr;
};

// Samples until the output first reaches `target`, counting that one.
int samples_to(const std::vector<float>& s, float target) {
    // Compares floats exactly, so a glide that only comes near `target` counts as never reaching
    // it and returns -1; with a 100-sample glide, landing at index 99 returns 100.
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == target) return static_cast<int>(i) + 1;
    return -1;
}

TEST(SliderGlide, ButtonsGlideOverFourSamplesEverythingElseOverAThirtySecond) {
    struct Case {
        int appearance;
        int ramp;
    };
    // Appearances 4 to 6 are buttons and land within 4 samples; the rest take 100 samples, which
    // is 3200 Hz / 32.
    const Case cases[] = {{4, 4}, {5, 4}, {6, 4}, {0, 100}, {1, 100}, {3, 100}, {7, 100}, {8, 100}, {9, 100}};
    for (const Case& c : cases) {
        SliderRig rig(c.appearance);
        rig.start();
        // The control starts at 0 V, so the edit to 10 V drives the output from 0 to 1.0 in signal
        // units (volts / 10).
        rig.control.write_value(-1, "10");  // an edit: reload with smoothing
        rig.f.master.Process(128);
        const std::vector<float>& out = rig.recorder->samples;
        ASSERT_EQ(out.size(), 128u);
        EXPECT_EQ(samples_to(out, 1.0f), c.ramp) << "appearance " << c.appearance;
        EXPECT_GT(out[0], 0.0f) << "moves from the first sample, appearance " << c.appearance;
        // Halfway is index ramp/2 - 1: index 49 for a 100-sample glide and index 1 for a 4-sample
        // one, each at 0.5 on a straight line.
        EXPECT_NEAR(out[c.ramp / 2 - 1], 0.5f, 0.01f) << "linear, appearance " << c.appearance;
        // The output streams while it moves and is static once it lands.
        std::vector<int> states;
        std::vector<std::uint32_t> times;
        for (const auto& e : rig.recorder->seen)
            if (e.type == UET_STAT_CHANGE) {
                states.push_back(e.value1);
                times.push_back(e.time);
            }
        ASSERT_EQ(states.size(), 2u) << "appearance " << c.appearance;
        EXPECT_EQ(states[0], ST_RUN);
        EXPECT_EQ(states[1], ST_STATIC);
        // Streaming starts on the glide's first sample and the static state is sent on the landing
        // sample, index ramp - 1. That gives 99 samples between the two for a 100-sample glide.
        EXPECT_EQ(static_cast<int>(times[1] - times[0]), c.ramp - 1) << "static from the landing sample";
    }
}

TEST(SliderGlide, AProgramChangeJumpsAtOnce) {
    SliderRig rig;
    // Program 2 holds 10 V, so the change to program 2 lands on 1.0 with no glide.
    rig.control.double_values[2] = 10.0;
    rig.start();
    rig.slider->QueueProgramChange(rig.f.master.now + 3, 2);
    rig.f.master.Process(8);
    EXPECT_FLOAT_EQ(rig.recorder->samples[2], 0.0f);
    EXPECT_FLOAT_EQ(rig.recorder->samples[3], 1.0f);
}

// With a button, a normalised value below 0.5 gives the low end and 0.5 or above gives the high
// end. It reports a change only when the end differs from the current one: 0.49 keeps 0, 0.5 goes
// to 1.0, 0.9 keeps 1.0, and 0.2 goes back to 0.
TEST(SliderGlide, AButtonTakesTheNearerEndOfANormalisedValue) {
    SliderRig rig(5);
    ug_slider* slider = rig.slider;
    slider->lo_value = 0.0;
    slider->hi_value = 10.0;
    rig.start();
    struct Case {
        float x;
        float value;
        bool changed;
    };
    for (const Case& c : {Case{0.49f, 0.0f, false}, Case{0.5f, 1.0f, true}, Case{0.9f, 1.0f, false}, Case{0.2f, 0.0f, true}}) {
        EXPECT_EQ(slider->set_normalised(c.x), c.changed) << c.x;
        EXPECT_FLOAT_EQ(slider->value, c.value) << c.x;
    }
    EXPECT_EQ(slider->value_text(), "0.000");
}

TEST(SliderGlide, AKnobTakesAnyNormalisedValueInItsRange) {
    SliderRig rig(3);
    ug_slider* slider = rig.slider;
    slider->lo_value = -5.0;
    slider->hi_value = 5.0;
    rig.start();
    // On -5 to 5 V, 0.75 is 2.5 V, stored as 0.25 in signal units and shown in volts to three
    // places.
    EXPECT_TRUE(slider->set_normalised(0.75f));
    EXPECT_FLOAT_EQ(slider->value, 0.25f);
    EXPECT_EQ(slider->value_text(), "2.500");
    EXPECT_FLOAT_EQ(slider->normalised(), 0.75f);
    slider->lo_value = slider->hi_value;
    EXPECT_EQ(slider->normalised(), 0.0f) << "no range, no position";
}

// A value's position is its index over the last index: 7 at index 0 gives 0, 3 at index 1 of 2
// gives 0.5, and 11 gives 1. A value not in the list reads as 0.
TEST(ComboboxPosition, TheNormalisedValueIsThePositionInTheList) {
    testing::EngineFixture f;
    auto* box = f.Add<ug_combobox>(0);
    box->list_text = "a=7,b=3,c=11";
    f.Start();
    struct Case {
        int value;
        float normalised;
    };
    for (const Case& c : {Case{7, 0.0f}, Case{3, 0.5f}, Case{11, 1.0f}, Case{99, 0.0f}}) {
        box->value = c.value;
        EXPECT_FLOAT_EQ(box->normalised(), c.normalised) << c.value;
    }
}

}  // namespace
}  // namespace tf
