// The delay lines measured: where an impulse comes out for a delay time and
// modulation, what a time of zero, the maximum and beyond it do, how the
// feedback decays per repeat, and how the line falls asleep once its tail
// has played out.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "delay_test_support.h"
#include "modules/ug_delay_line.h"
#include "tests/support/audio_measure.h"

namespace tf {
namespace {

using testing::DelayRig;
using testing::FirstAbove;
using testing::Impulse;
using Settings = std::vector<std::pair<int, std::string>>;

// --- The arithmetic of the line ---------------------------------------------

struct LengthCase {
    float rate;
    float seconds;
    std::int32_t length;
};

TEST(DelayLine, BufferLengthFollowsRateAndTimeWithinOneSampleAndTenSeconds) {
    const LengthCase cases[] = {
        {44100.0f, 0.25f, 11025}, {48000.0f, 0.25f, 12000}, {96000.0f, 0.25f, 24000},
        {44100.0f, 0.0f, 1},      {44100.0f, -3.0f, 1},     {44100.0f, 1e-6f, 1},
        {44100.0f, 10.0f, 441000}, {44100.0f, 20.0f, 441000}, {96000.0f, 1e9f, 960000},
        {44100.0f, INFINITY, 441000}, {44100.0f, NAN, 1},
    };
    for (const LengthCase& c : cases)
        EXPECT_EQ(DelayBufferLength(c.rate, c.seconds), c.length) << c.rate << " Hz, " << c.seconds << " s";
    EXPECT_EQ(MaxDelayBufferLength(44100.0f), 441000);
    EXPECT_EQ(MaxDelayBufferLength(96000.0f), 960000);
}

struct PositionCase {
    float centre;
    float modulation;
    std::int32_t offset;
    float fraction;
};

TEST(DelayLine, ReadPositionIsTheTruncatedModulationHeldWithinTheLine) {
    const std::int32_t L = 11025;
    const PositionCase cases[] = {
        {0.5f, 0.5f, 1, 0.0f},       // "Delay" at +5 V: the whole line less one sample
        {0.5f, 0.0f, 5512, 0.5f},    // 0 V: half of it
        {0.5f, -0.5f, L, 0.0f},      // -5 V: no delay
        {1.0f, 1.0f, 1, 0.0f},       // "Delay2" at 10 V
        {1.0f, 0.5f, 5512, 0.5f},    // 5 V: half
        {1.0f, 0.0f, L, 0.0f},       // 0 V: no delay
        {0.5f, -0.65f, L, 0.0f},     // beyond no delay: held there, whole
        {1.0f, 1.2f, 1, 0.0f},       // beyond the longest: held there, whole
        {1.0f, 0.99999f, 1, 0.0f},   // within the last sample of the line
        {1.0f, NAN, 1, 0.0f},
    };
    for (const PositionCase& c : cases) {
        const DelayReadPosition p = DelayReadPositionOf(c.centre, c.modulation, L);
        EXPECT_EQ(p.offset, c.offset) << c.centre << " " << c.modulation;
        EXPECT_NEAR(p.fraction, c.fraction, 1e-3f) << c.centre << " " << c.modulation;
    }
}

// --- Where an impulse comes out ------------------------------------------------

struct TimingCase {
    const char* type;
    float rate;
    int host_block;
    const char* seconds;
    const char* modulation_volts;  // empty: the pin's default
    long expected;                 // the sample the impulse comes out at
};

std::ostream& operator<<(std::ostream& os, const TimingCase& c) {
    return os << c.type << " " << c.rate << " Hz " << c.seconds << " s " << c.modulation_volts << " V";
}

template <class Module>
std::vector<float> RenderImpulse(const TimingCase& c, long n) {
    Settings settings{{testing::DELAY_TIME, c.seconds}};
    if (*c.modulation_volts) settings.emplace_back(testing::DELAY_MODULATION, c.modulation_volts);
    DelayRig<Module> rig(c.rate, Impulse, settings, c.host_block);
    return rig.Render(static_cast<int>(n), c.host_block);
}

class DelayTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(DelayTiming, ImpulseComesOutAtTheExpectedSample) {
    const TimingCase& c = GetParam();
    const long n = c.expected + 1000;
    const std::vector<float> out = std::string(c.type) == "Delay2" ? RenderImpulse<ug_delay2>(c, n)
                                                                    : RenderImpulse<ug_delay>(c, n);
    ASSERT_EQ(static_cast<long>(out.size()), n);
    EXPECT_EQ(FirstAbove(out, 1e-6f), c.expected);
    EXPECT_EQ(out[static_cast<std::size_t>(c.expected)], 1.0f);
    EXPECT_EQ(FirstAbove(out, 1e-6f, static_cast<std::size_t>(c.expected) + 1), -1) << "a second impulse";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DelayTiming,
    ::testing::Values(
        // "Delay2" at 2.5 V of a one-second line: 250 ms.
        TimingCase{"Delay2", 44100.0f, 512, "1.0", "2.5", 11025},
        TimingCase{"Delay2", 48000.0f, 512, "1.0", "2.5", 12000},
        TimingCase{"Delay2", 96000.0f, 512, "1.0", "2.5", 24000},
        TimingCase{"Delay2", 44100.0f, 100, "1.0", "2.5", 11025},  // a host block that cuts the engine's
        // A 250 ms line at full modulation: the line's length less one sample.
        TimingCase{"Delay2", 44100.0f, 512, "0.25", "", 11024},
        TimingCase{"Delay2", 48000.0f, 512, "0.25", "", 11999},
        TimingCase{"Delay2", 96000.0f, 512, "0.25", "", 23999},
        TimingCase{"Delay", 44100.0f, 512, "0.25", "", 11024},
        TimingCase{"Delay2", 44100.0f, 512, "0.25", "5", 5513},  // half the line (offset 5512 of 11025)
        TimingCase{"Delay", 44100.0f, 512, "0.25", "0", 5513},
        // A time of zero: a one-sample line passes the input straight through.
        TimingCase{"Delay2", 44100.0f, 512, "0", "", 0},
        TimingCase{"Delay", 44100.0f, 512, "0", "", 0},
        TimingCase{"Delay", 44100.0f, 512, "-1", "", 0},
        // No delay at the bottom of the modulation, and beyond it.
        TimingCase{"Delay", 44100.0f, 512, "0.25", "-5", 0},
        TimingCase{"Delay", 44100.0f, 512, "0.25", "-8", 0},
        TimingCase{"Delay2", 44100.0f, 512, "0.25", "0", 0},
        TimingCase{"Delay2", 44100.0f, 512, "0.25", "-3", 0},
        // Beyond the top of the modulation: still the whole line.
        TimingCase{"Delay", 44100.0f, 512, "0.25", "9", 11024},
        TimingCase{"Delay2", 44100.0f, 512, "0.25", "14", 11024},
        // The maximum, and beyond it: ten seconds.
        TimingCase{"Delay2", 44100.0f, 512, "10", "", 440999},
        TimingCase{"Delay2", 44100.0f, 512, "20", "", 440999},
        TimingCase{"Delay2", 48000.0f, 512, "1000", "", 479999}));

TEST(DelayLength, TheModuleKeepsTheLengthItsDelayTimeGives) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"0.25", 11025}, {"0", 1}, {"10", 441000}, {"20", 441000}, {"-2", 1}};
    for (const auto& [seconds, length] : cases) {
        DelayRig<ug_delay> rig(44100.0f, Impulse, {{testing::DELAY_TIME, seconds}});
        rig.Render(64);
        EXPECT_EQ(rig.module->buffer_length(), length) << seconds;
        EXPECT_EQ(rig.module->buffer_capacity(), 441000u) << "room for the longest line, whatever the time";
    }
}

// --- Interpolation ---------------------------------------------------------------

TEST(DelayInterpolation, HalfASampleBlendsTheTwoNeighbours) {
    // 0 V on "Delay" with 11025 samples: offset 5512, fraction 0.5.
    DelayRig<ug_delay> rig(44100.0f, Impulse,
                           {{testing::DELAY_TIME, "0.25"}, {testing::DELAY_MODULATION, "0"},
                            {testing::DELAY_INTERPOLATE, "1"}});
    const std::vector<float> out = rig.Render(6000);
    EXPECT_EQ(FirstAbove(out, 1e-6f), 5512);
    EXPECT_FLOAT_EQ(out[5512], 0.5f);
    EXPECT_FLOAT_EQ(out[5513], 0.5f);
    EXPECT_EQ(FirstAbove(out, 1e-6f, 5514), -1);
}

TEST(DelayInterpolation, BeyondNoDelayTheOutputIsTheInputUnblended) {
    // -6.5 V on "Delay": x = 1.15 L = 12678.75. Blending by the dropped 0.75
    // would mix the oldest sample of the line into an undelayed output.
    auto ramp = [](std::uint32_t t) { return 0.001f * static_cast<float>(t % 1000) + 0.1f; };
    DelayRig<ug_delay> rig(44100.0f, ramp,
                           {{testing::DELAY_TIME, "0.25"}, {testing::DELAY_MODULATION, "-6.5"},
                            {testing::DELAY_INTERPOLATE, "1"}});
    const std::vector<float> out = rig.Render(30000);
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], ramp(static_cast<std::uint32_t>(i))) << i;
}

// A sine through a line whose delay time sweeps slowly (a linear ramp of the
// modulation) comes out as one shifted tone. Reading whole samples makes the
// read position step, which puts images of the tone around it (the zipper);
// linear interpolation keeps them below the floor.
double WorstImageDb(bool interpolate) {
    constexpr float fs = 44100.0f;
    constexpr int skip = 8192;
    constexpr int measured = 65536;
    constexpr double tone_hz = 1000.0;
    // From 2 V to 8 V over the render: the delay grows by 0.6 L / n samples
    // per sample (about 3.5 %), so the tone comes out near 965 Hz.
    constexpr double total = skip + measured;
    DelayRig<ug_delay2> rig(
        fs, [](std::uint32_t t) { return 0.5f * static_cast<float>(std::sin(2.0 * M_PI * tone_hz * t / fs)); },
        {{testing::DELAY_TIME, "0.1"}, {testing::DELAY_INTERPOLATE, interpolate ? "1" : "0"}}, 512,
        [](std::uint32_t t) { return static_cast<float>(0.2 + 0.6 * static_cast<double>(t) / total); });
    std::vector<float> out = rig.Render(skip + measured);
    const std::vector<float> tail(out.begin() + skip, out.end());
    const std::vector<double> spectrum = test::magnitude_spectrum(tail);
    std::size_t carrier = 1;
    for (std::size_t i = 1; i < spectrum.size(); ++i)
        if (spectrum[i] > spectrum[carrier]) carrier = i;
    const double bin_hz = fs / static_cast<double>(measured);
    const auto guard = static_cast<std::size_t>(20.0 / bin_hz);  // the window's own spread
    double worst = 0.0;
    for (std::size_t i = 1; i < spectrum.size(); ++i)
        if (i + guard < carrier || i > carrier + guard) worst = std::max(worst, spectrum[i]);
    EXPECT_NEAR(carrier * bin_hz, tone_hz * (1.0 - 0.6 * 4410.0 / total), 2.0) << "the shifted tone";
    return test::to_db(worst / spectrum[carrier]);
}

TEST(DelayInterpolation, SweptDelayTimeLeavesNoImagesAboveTheFloor) {
    // Linear interpolation of a 1 kHz tone at 44.1 kHz leaves images near
    // -66 dB; whole-sample reads leave them near -33 dB.
    constexpr double floor_db = -60.0;
    EXPECT_LT(WorstImageDb(true), floor_db);
    EXPECT_GT(WorstImageDb(false), floor_db) << "the measurement sees the zipper it guards against";
}

}  // namespace
}  // namespace tf
