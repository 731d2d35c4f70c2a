// Feedback through the delay lines: each repeat comes back scaled by the
// "Feedback" value (volts / 10), and a line whose input has stopped plays out
// its contents and its feedback tail before it sleeps.

#include <gtest/gtest.h>

#include <cmath>

#include "delay_test_support.h"

namespace tf {
namespace {

using testing::DelayRig;
using testing::FirstAbove;
using testing::Impulse;

struct FeedbackCase {
    const char* volts;
    float factor;
    bool running;  // feedback fed as a running signal instead of a typed value
};

std::ostream& operator<<(std::ostream& os, const FeedbackCase& c) {
    return os << c.volts << " V" << (c.running ? " running" : "");
}

class DelayFeedback : public ::testing::TestWithParam<FeedbackCase> {};

TEST_P(DelayFeedback, EachRepeatIsThePreviousTimesTheFactor) {
    const FeedbackCase& c = GetParam();
    // 441 samples at full modulation: a delay of 440. The line feeds back its
    // previous output sample, so each repeat comes 441 samples after the last.
    constexpr long delay = 440;
    constexpr long period = delay + 1;
    testing::ModuleRig<ug_delay> rig(44100.0f);
    rig.Feed(testing::DELAY_SIGNAL_IN, Impulse);
    rig.Set(testing::DELAY_TIME, "0.01");
    rig.Set(testing::DELAY_MODULATION, "5");
    if (c.running) {
        const float g = c.factor;
        rig.Feed(testing::DELAY_FEEDBACK, [g](std::uint32_t) { return g; });
    } else {
        rig.Set(testing::DELAY_FEEDBACK, c.volts);
    }
    rig.Record(testing::DELAY_SIGNAL_OUT);
    rig.Start();
    constexpr int repeats = 12;
    const std::vector<float> out = rig.Render(static_cast<int>(delay + period * repeats + 10));

    std::vector<long> positions;
    std::vector<float> peaks;
    long from = 0;
    while (true) {
        const long at = FirstAbove(out, 1e-30f, static_cast<std::size_t>(from));
        if (at < 0) break;
        positions.push_back(at);
        peaks.push_back(out[static_cast<std::size_t>(at)]);
        from = at + 1;
    }
    const std::size_t expected_count = c.factor == 0.0f ? 1 : repeats + 1;
    ASSERT_EQ(positions.size(), expected_count) << "every non-zero sample is one echo";
    EXPECT_EQ(positions[0], delay);
    EXPECT_FLOAT_EQ(peaks[0], 1.0f);
    for (std::size_t k = 1; k < peaks.size(); ++k) {
        EXPECT_EQ(positions[k] - positions[k - 1], period) << "repeat " << k;
        EXPECT_NEAR(peaks[k] / peaks[k - 1], c.factor, 1e-6) << "repeat " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DelayFeedback,
                         ::testing::Values(FeedbackCase{"5", 0.5f, false}, FeedbackCase{"2", 0.2f, false},
                                           FeedbackCase{"9", 0.9f, false}, FeedbackCase{"10", 1.0f, false},
                                           FeedbackCase{"-5", -0.5f, false}, FeedbackCase{"0", 0.0f, false},
                                           FeedbackCase{"5", 0.5f, true}, FeedbackCase{"9", 0.9f, true}));

TEST(DelayFeedbackWithoutDelay, HeldInputClimbsTowardsTwiceItself) {
    // -5 V reads the sample just written: y = in + 0.5 y, so 1, 1.5, 1.75 ...
    DelayRig<ug_delay> rig(44100.0f, [](std::uint32_t) { return 1.0f; },
                           {{testing::DELAY_MODULATION, "-5"}, {testing::DELAY_FEEDBACK, "5"}});
    const std::vector<float> out = rig.Render(64);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 1.5f);
    EXPECT_FLOAT_EQ(out[2], 1.75f);
    EXPECT_NEAR(out[63], 2.0f, 1e-6f);
}

// --- Sleeping once the tail has played out ------------------------------------

// A running input that can be stopped: from then on it holds 0 and says so.
struct StoppableSource : testing::FunctionSource {
    std::unique_ptr<ug_base> Create() override { return std::make_unique<StoppableSource>(); }
    void Stop() {
        fn = [](std::uint32_t) { return 0.0f; };
        GetPlug(0)->TransmitState(clock, ST_STATIC);
    }
};

struct SleepCase {
    const char* feedback_volts;
};

std::ostream& operator<<(std::ostream& os, const SleepCase& c) { return os << "feedback " << c.feedback_volts << " V"; }

class DelaySleep : public ::testing::TestWithParam<SleepCase> {};

TEST_P(DelaySleep, SleepsAfterAWholeLineOfSilenceHasComeOut) {
    constexpr std::int32_t length = 441;  // 0.01 s
    constexpr int block = 64;
    testing::ModuleRig<ug_delay> rig(44100.0f, block);
    auto* source = rig.f.Add<StoppableSource>(15);
    source->fn = [](std::uint32_t t) { return std::sin(0.05f * static_cast<float>(t)); };
    ConnectPlugs(source->GetPlug(0), rig.module->GetPlug(testing::DELAY_SIGNAL_IN));
    rig.Set(testing::DELAY_TIME, "0.01");
    rig.Set(testing::DELAY_MODULATION, "5");
    rig.Set(testing::DELAY_FEEDBACK, GetParam().feedback_volts);
    testing::Recorder* recorder = rig.Record(testing::DELAY_SIGNAL_OUT);
    rig.Start();

    std::vector<float> out = rig.Render(2000, block);
    ASSERT_TRUE(rig.InRunList());
    const long stopped_at = 2000;
    source->Stop();
    // Render until the delay leaves the run list (a generous limit).
    long rendered = stopped_at;
    while (rig.InRunList() && rendered < 400000) {
        const std::vector<float> more = rig.Render(block, block);
        out.insert(out.end(), more.begin(), more.end());
        rendered += block;
    }
    ASSERT_FALSE(rig.InRunList()) << "still running after " << rendered << " samples";
    EXPECT_TRUE(rig.module->sleeping);

    long last_sound = -1;
    for (long i = static_cast<long>(out.size()) - 1; i >= 0; --i)
        if (out[static_cast<std::size_t>(i)] != 0.0f) {
            last_sound = i;
            break;
        }
    ASSERT_GE(last_sound, stopped_at + length - 2) << "the line's contents came out after the input stopped";

    // "Signal Out" became static once a whole line of silence had passed,
    // within the stretch that completed it.
    long static_at = -1;
    for (const auto& e : recorder->seen)
        if (e.type == UET_STAT_CHANGE && e.value1 == ST_STATIC) static_at = static_cast<long>(e.time);
    ASSERT_GE(static_at, 0) << "no static notice on the output";
    EXPECT_GE(static_at, last_sound + 1 + length);
    EXPECT_LT(static_at, last_sound + length + 2 * block);
    EXPECT_EQ(recorder->GetPlug(0)->state, ST_STOP);

    // Asleep, the line wakes when its input runs again.
    source->fn = [](std::uint32_t) { return 0.25f; };
    source->GetPlug(0)->TransmitState(source->clock, ST_RUN);
    const std::vector<float> woken = rig.Render(block * 10, block);
    EXPECT_TRUE(rig.InRunList());
    EXPECT_GT(FirstAbove(woken, 0.1f), -1) << "the new input comes out again";
}

INSTANTIATE_TEST_SUITE_P(Cases, DelaySleep, ::testing::Values(SleepCase{"0"}, SleepCase{"5"}, SleepCase{"9"}));

}  // namespace
}  // namespace tf
