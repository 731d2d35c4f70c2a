// The wave plot's spectra: the FFT against a direct transform, the STFT's
// peak bin and level for sines across the band, a short event inside a long
// column, and the colour ramp's steadily rising lightness.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "editor/spectrogram.h"
#include "tests/support/png_pixels.h"

namespace tf {
namespace {

// Samples a sine that starts at phase zero on frame 0. Frame i holds amplitude·sin(2π·hz·i/rate),
// so 440 Hz at 44100 repeats about every 100.2 frames.
std::vector<float> spectrum_test_sine(double hz, double amplitude, double rate, std::size_t frames) {
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * double(i) / rate));
    return x;
}

// Checks the in-place radix-2 FFT bin by bin against a direct O(n²) sum with the forward sign
// exp(−2πi·k·i/n). The sum is computed in double, so the error measured is the FFT's own.
TEST(Spectrogram, FftMatchesADirectTransform) {
    for (int n : {2, 8, 64, 512}) {
        SCOPED_TRACE(n);
        // Seeding with n gives each size the same random complex input on every run.
        std::mt19937 random(static_cast<unsigned>(n));
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        std::vector<std::complex<float>> x(static_cast<std::size_t>(n));
        for (auto& v : x) v = {value(random), value(random)};
        // The FFT overwrites its argument, so it works on a copy and x stays the input of the
        // direct sum.
        std::vector<std::complex<float>> fast = x;
        fft_radix2(fast);
        double worst = 0.0;
        for (int k = 0; k < n; ++k) {
            std::complex<double> sum = 0.0;
            for (int i = 0; i < n; ++i)
                sum += std::complex<double>(x[i]) * std::polar(1.0, -2.0 * std::numbers::pi * k * i / n);
            worst = std::max(worst, std::abs(sum - std::complex<double>(fast[k])));
        }
        // The allowed error grows with n, from 0.0002 at n = 2 to 0.0512 at n = 512.
        EXPECT_LT(worst, 1e-4 * n);
    }
}

// The last two cases lie far from the common rates: 100 Hz still gets 256 points and 10 MHz stops
// at 16384, the two ends of the range this test expects.
TEST(Spectrogram, FftSizeFollowsTheSampleRate) {
    EXPECT_EQ(spectrum_fft_size(44100.0), 2048);
    EXPECT_EQ(spectrum_fft_size(48000.0), 2048);
    EXPECT_EQ(spectrum_fft_size(96000.0), 4096);
    EXPECT_EQ(spectrum_fft_size(8000.0), 512);
    EXPECT_EQ(spectrum_fft_size(100.0), 256);
    EXPECT_EQ(spectrum_fft_size(1e7), 16384);
}

// The cases run from 93.75 Hz, which is exactly bin 4 at 48000/2048 = 23.4375 Hz per bin, up to
// tones near the Nyquist limit such as 15000 Hz at 44100 and 3000 Hz at 8000.
TEST(Spectrogram, SinePeaksAtItsBinWithItsLevel) {
    const struct {
        double rate;
        double hz;
        double amplitude;
    } cases[] = {
        {44100.0, 440.0, 1.0}, {44100.0, 1000.0, 0.5},   {44100.0, 15000.0, 0.1},
        {48000.0, 93.75, 1.0}, {96000.0, 30000.0, 0.25}, {8000.0, 3000.0, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hz << " Hz at " << c.rate);
        const int n = spectrum_fft_size(c.rate);
        // One second of signal, rate frames long, which the call below splits into eight columns
        // of about rate/8 frames each.
        const auto x = spectrum_test_sine(c.hz, c.amplitude, c.rate, static_cast<std::size_t>(c.rate));
        const Spectrogram s = compute_spectrogram(x, c.rate, n, 0.0, double(x.size()), 8);
        ASSERT_EQ(s.columns, 8);
        ASSERT_EQ(s.bins, n / 2 + 1);
        // Only the inner columns 1 to 6 are checked. The search starts from bin 0 and keeps the
        // first highest bin.
        for (int col = 1; col < 7; ++col) {
            int best = 0;
            for (int k = 1; k < s.bins; ++k)
                if (s.at(col, k) > s.at(col, best)) best = k;
            // The peak may be off by up to one bin width, e.g. 44100/2048 ≈ 21.5 Hz. Its level is
            // in dB of full scale, so an amplitude of 0.5 should read near −6.02 dB.
            EXPECT_NEAR(s.bin_hz(best), c.hz, s.sample_rate / n) << "column " << col;
            // A Hann window reads a sine between two bins at most 1.43 dB low.
            EXPECT_NEAR(s.at(col, best), 20.0 * std::log10(c.amplitude), 1.5) << "column " << col;
            // Far from the sine, the leakage of the window lies deep below it.
            EXPECT_LT(s.at(col, best > s.bins / 2 ? 5 : s.bins - 5), s.at(col, best) - 60.0f);
        }
    }
}

// All-zero input must give exactly the floor in every cell, not merely a very low computed value.
TEST(Spectrogram, SilenceAndTheOutsideReadTheFloor) {
    const std::vector<float> silence(4096, 0.0f);
    const Spectrogram s = compute_spectrogram(silence, 44100.0, 1024, 0.0, 4096.0, 4);
    for (float db : s.db) EXPECT_EQ(db, kSpectrumFloorDb);
    // Columns lying wholly after the signal see nothing of it.
    const auto loud = spectrum_test_sine(1000.0, 1.0, 44100.0, 4096);
    // A start of 8192 with a length of 4096 puts all four 1024-frame columns beyond the end of the
    // 4096-frame signal.
    const Spectrogram after = compute_spectrogram(loud, 44100.0, 1024, 8192.0, 4096.0, 4);
    for (float db : after.db) EXPECT_EQ(db, kSpectrumFloorDb);
}

TEST(Spectrogram, ShortEventInALongColumnIsKept) {
    // Ten columns of a second each; a 10 ms tone at 5.3 s.
    const double rate = 44100.0;
    // The start, 5.3 × 44100 = 233730, lies in column 5, which covers frames 220500 to 264600. The
    // tone's 441 frames fill 1% of that column.
    std::vector<float> x(static_cast<std::size_t>(rate * 10), 0.0f);
    const auto tone = spectrum_test_sine(2000.0, 1.0, rate, 441);
    std::copy(tone.begin(), tone.end(), x.begin() + static_cast<std::ptrdiff_t>(5.3 * rate));
    const Spectrogram s = compute_spectrogram(x, rate, 2048, 0.0, double(x.size()), 10);
    // 2000 Hz over 44100/2048 ≈ 21.53 Hz per bin gives 92.9, which rounds to bin 93.
    const int bin = static_cast<int>(std::lround(2000.0 / (rate / 2048)));
    for (int col = 0; col < 10; ++col) {
        SCOPED_TRACE(col);
        // The column holding the tone must still read it within 20 dB of full scale. Every other
        // column must read the floor exactly, so nothing spills into its neighbours.
        if (col == 5)
            EXPECT_GT(s.at(col, bin), -20.0f);
        else
            EXPECT_EQ(s.at(col, bin), kSpectrumFloorDb);
    }
}

TEST(Spectrogram, ColourLightnessRisesWithTheLevel) {
    // Levels below the low end, above the high end, or NaN take the colour of the nearest end; NaN
    // takes the low end's colour.
    EXPECT_EQ(spectrum_colour(-150.0f, -100.0f, 0.0f), spectrum_colour(-100.0f, -100.0f, 0.0f));
    EXPECT_EQ(spectrum_colour(12.0f, -100.0f, 0.0f), spectrum_colour(0.0f, -100.0f, 0.0f));
    EXPECT_EQ(spectrum_colour(std::nanf(""), -100.0f, 0.0f), spectrum_colour(-100.0f, -100.0f, 0.0f));
    int previous = -1;
    // Twenty-one steps of 5 dB run from −100 to 0, and each must be strictly lighter than the
    // last. previous starts at −1, so the first step passes with any lightness.
    for (float db = -100.0f; db <= 0.0f; db += 5.0f) {
        const int lightness = test::luminance(spectrum_colour(db, -100.0f, 0.0f));
        EXPECT_GT(lightness, previous) << db << " dB";
        previous = lightness;
    }
    // The ends of the ramp are near black (below 10) and bright (above 200).
    EXPECT_LT(test::luminance(spectrum_colour(-100.0f, -100.0f, 0.0f)), 10);
    EXPECT_GT(test::luminance(spectrum_colour(0.0f, -100.0f, 0.0f)), 200);
}

}  // namespace
}  // namespace tf
