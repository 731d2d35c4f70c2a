// The delay line's buffer is sized when the engine opens, for the longest
// delay the engine's rate allows: a new delay time on the audio thread
// clears part of it and allocates nothing, and a new sample rate (which
// rebuilds the engine) gives a buffer sized for the new rate.

#include <gtest/gtest.h>

#include "delay_test_support.h"
#include "document/container.h"
#include "document/cug.h"
#include "document/plug.h"
#include "host/example_patch.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/realtime_probe.h"

namespace tf {
namespace {

using testing::DelayRig;

TEST(DelayRealtime, NoDelayTimeUpToBeyondTheMaximumAllocatesOnTheAudioThread) {
    DelayRig<ug_delay2> rig(48000.0f, [](std::uint32_t t) { return static_cast<float>(t % 7) * 0.1f; },
                            {{testing::DELAY_TIME, "0.25"}, {testing::DELAY_INTERPOLATE, "1"}}, 256,
                            [](std::uint32_t t) { return 0.5f + 0.4f * static_cast<float>(t % 4096) / 4096.0f; });
    testing::Recorder& recorder = *rig.recorders.at(0);
    recorder.samples.reserve(1 << 16);
    recorder.calls.reserve(1 << 12);
    recorder.seen.reserve(1 << 10);
    recorder.enum_seen.reserve(1 << 10);

    auto render = [&] {
        recorder.samples.clear();
        recorder.calls.clear();
        // The master directly: the rig's render hands back a copy of the recording.
        const test::RealtimeCounts counts = test::watch_realtime([&] {
            for (int i = 0; i < 16; ++i) rig.f.master.Process(256);
        });
        EXPECT_EQ(counts.allocations, 0) << counts.text();
        EXPECT_EQ(counts.releases, 0) << counts.text();
    };
    render();  // the first blocks: the initial settings reach the module
    EXPECT_EQ(rig.module->buffer_length(), 12000);
    const std::pair<const char*, std::int32_t> times[] = {
        {"0", 1}, {"0.001", 48}, {"1", 48000}, {"9.99", 479520}, {"10", 480000}, {"25", 480000}, {"0.5", 24000}};
    for (const auto& [seconds, length] : times) {
        rig.Set(testing::DELAY_TIME, seconds);  // the editor's side of the change
        render();
        EXPECT_EQ(rig.module->buffer_length(), length) << seconds;
        EXPECT_EQ(rig.module->buffer_capacity(), 480000u) << seconds;
    }
}

// A patch whose main container holds one "Delay2" of the longest time.
class DelayRateChange : public plugin_test::PluginEffect {
protected:
    void SetUp() override {
        plugin_test::PatchSpec layout;
        layout.customise = [](CContainer& main) {
            CUG* delay = add_example_module(main, "Delay2", "Echo");
            example_pin(*delay, "Delay Time (secs)").value_text = "10";
        };
        ASSERT_NE(open(layout), nullptr);
    }
    ug_delay* EngineDelay() {
        for (const auto& child : object().main()->children)
            if (auto* m = dynamic_cast<CUG*>(child.get()); m && m->title == "Echo")
                return dynamic_cast<ug_delay*>(m->dsp_unit);
        return nullptr;
    }
    void Render(int frames) {
        Buffers b(effect->numInputs, effect->numOutputs, frames);
        run(b, frames);
    }
};

TEST_F(DelayRateChange, TheBufferHoldsTheLongestDelayAtEachNewRate) {
    const float rates[] = {44100.0f, 96000.0f, 22050.0f, 48000.0f};
    for (float rate : rates) {
        resume(rate, 128);
        ASSERT_TRUE(object().is_rendering()) << rate;
        Render(512);
        ug_delay* delay = EngineDelay();
        ASSERT_NE(delay, nullptr) << rate;
        const auto longest = static_cast<std::int32_t>(10.0f * rate);
        EXPECT_EQ(delay->buffer_length(), longest) << rate;
        EXPECT_EQ(delay->buffer_capacity(), static_cast<std::size_t>(longest)) << rate;
        dispatch(effMainsChanged, 0, 0);  // suspend: the engine goes, and the line with it
        EXPECT_EQ(EngineDelay(), nullptr) << rate;
    }
}

}  // namespace
}  // namespace tf
