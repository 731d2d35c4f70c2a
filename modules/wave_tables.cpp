/*
 * Builds band-limited single-cycle tables by adding up harmonics. BuildSet picks how many
 * harmonics each band holds and derives its increment limits; FillBand sums that many harmonics
 * over the table points; FillPairs then interleaves each value with its step. The bands are built
 * from the poorest up and stored reversed, richest first. The silent table borrows its limits from
 * the sine set, so building it also builds that set.
 */
#include "modules/wave_tables.h"

#include <cmath>
#include <numbers>

namespace tf {

namespace {

struct Harmonic {
    int number;
    double amplitude;  // already scaled so the waveform peaks near 0.5
};

// Reads samples[j + 1] up to j = points, so samples must already be filled, guard points included.
void FillPairs(Uwavetable& band) {
    for (int j = 0; j < Uwavetable::points; ++j) {
        const auto at = static_cast<std::size_t>(j);
        band.pairs[2 * at] = band.samples[at];
        band.pairs[2 * at + 1] = band.samples[at + 1] - band.samples[at];
    }
}

// Clamps to the uint32 range. For h = 1 the limit is about 1.913e9, which fits.
std::uint32_t LimitFromDouble(double v) {
    if (v >= 4294967295.0) return 0xFFFFFFFFu;
    if (v <= 0.0) return 0;
    return static_cast<std::uint32_t>(v);
}

// Sums the first `count` harmonics of the list.
void FillBand(Uwavetable& band, const std::vector<Harmonic>& harmonics, std::size_t count, bool smooth,
              bool cosine) {
    // The cycle constant is the single-precision 2pi, so tables match the
    // long-standing sound of this oscillator to the last bit.
    constexpr double two_pi = static_cast<double>(6.2831855f);
    const int n_harmonics = static_cast<int>(count);
    for (int j = 0; j < Uwavetable::points + 2; ++j) {
        double sum = 0.0;
        for (std::size_t k = 0; k < count; ++k) {
            const Harmonic& h = harmonics[k];
            double a = h.amplitude;
            // A raised-cosine taper over the band. In a saw band of N harmonics the fundamental
            // keeps full amplitude, and harmonic N falls to about 0.08 of its own.
            if (smooth) a *= 0.54 + 0.46 * std::cos((h.number - 1) * std::numbers::pi / n_harmonics);
            const double angle = h.number * j * two_pi / Uwavetable::points;
            sum += a * (cosine ? std::cos(angle) : std::sin(angle));
        }
        band.samples[static_cast<std::size_t>(j)] = static_cast<float>(sum);
    }
    FillPairs(band);
    // The number of harmonics in the band, not the highest one: a triangle band of 3 reaches
    // harmonic 5.
    band.harmonics = n_harmonics;
    band.filled = true;
}

// Bands grow by about half an octave of harmonics each: a band holds every
// harmonic up to the current one, and the next band starts at the first
// harmonic at least sqrt(2) times higher.
WaveTableSet BuildSet(const std::vector<Harmonic>& harmonics, bool smooth, bool cosine) {
    WaveTableSet set;
    std::vector<Uwavetable> poor_first;
    // About 0.891, two semitones below Nyquist, so each band switches before its top harmonic
    // folds over.
    const double below_nyquist = std::pow(2.0, -1.0 / 6.0);
    const double semitone_down = std::pow(2.0, -1.0 / 12.0);
    std::size_t s = 0;
    for (;;) {
        const int h = harmonics[s].number;
        Uwavetable band;
        // 2^31 is half a cycle per sample, the Nyquist increment. Dividing by the highest harmonic
        // h gives the fastest fundamental: for h = 256 that is 8388608, about 7.47e6 after the
        // margin.
        const double upper = 2147483648.0 / h * below_nyquist;
        band.upper = LimitFromDouble(upper);
        FillBand(band, harmonics, s + 1, smooth, cosine);
        if (!poor_first.empty()) {
            // The band built before (the poorer one) switches up to this one. Its lower edge sits
            // a semitone under that point, so a pitch hovering near the limit does not flip
            // between bands.
            poor_first.back().switch_limit = band.upper;
            poor_first.back().lower = LimitFromDouble(upper * semitone_down);
        }
        poor_first.push_back(band);
        if (s + 1 >= harmonics.size()) break;
        std::size_t next = s + 1;
        while (next < harmonics.size() && harmonics[next].number < std::numbers::sqrt2 * h) ++next;
        s = next < harmonics.size() ? next : harmonics.size() - 1;
    }
    // The richest band has no richer band to switch to.
    poor_first.back().switch_limit = 0;
    poor_first.back().lower = 0;
    set.bands.assign(poor_first.rbegin(), poor_first.rend());
    return set;
}

std::vector<Harmonic> SawHarmonics() {
    std::vector<Harmonic> h;
    // 256 harmonics of amplitude -0.32/n.
    for (int n = 1; n <= 256; ++n) h.push_back({n, -1.0 / n * 0.64 * 0.5});
    return h;
}

std::vector<Harmonic> TriangleHarmonics() {
    std::vector<Harmonic> h;
    double sign = 1.0;
    for (int n = 1; n <= 255; n += 2) {
        // Odd harmonics 1 to 255 (128 of them) with alternating signs, falling as 1/n².
        h.push_back({n, sign / (static_cast<double>(n) * n) * 0.81 * 0.5});
        sign = -sign;
    }
    return h;
}

const std::vector<Harmonic>& Fundamental() {
    static const std::vector<Harmonic> fundamental = {{1, 0.5}};
    return fundamental;
}

Uwavetable BuildSilent() {
    Uwavetable silent;
    silent.upper = 0xFFFFFFFFu;
    // Above the sine band's own limit even the fundamental would alias, so the silent table takes
    // over there. Its samples stay zero and its harmonic count stays 0.
    silent.lower = silent.switch_limit = GetWaveTableSet(WaveSet::sine).poorest().upper;
    silent.filled = true;
    return silent;
}

}  // namespace

// One function-local static per set: C++ runs each initialiser once, on first
// use, and makes concurrent first callers wait for it.
const WaveTableSet& GetWaveTableSet(WaveSet which) {
    switch (which) {
        case WaveSet::sine: {
            static const WaveTableSet sine = BuildSet(Fundamental(), false, false);
            return sine;
        }
        case WaveSet::cosine: {
            static const WaveTableSet cosine = BuildSet(Fundamental(), false, true);
            return cosine;
        }
        case WaveSet::saw_smoothed: {
            static const WaveTableSet saw_smoothed = BuildSet(SawHarmonics(), true, false);
            return saw_smoothed;
        }
        case WaveSet::saw_plain: {
            static const WaveTableSet saw_plain = BuildSet(SawHarmonics(), false, false);
            return saw_plain;
        }
        case WaveSet::triangle: break;
    }
    // Also reached by any value not listed above.
    static const WaveTableSet triangle = BuildSet(TriangleHarmonics(), false, false);
    return triangle;
}

const Uwavetable& GetSilentWaveTable() {
    static const Uwavetable silent = BuildSilent();
    return silent;
}

WaveTableLibrary GetWaveTables() {
    return WaveTableLibrary{GetWaveTableSet(WaveSet::sine),      GetWaveTableSet(WaveSet::cosine),
                            GetWaveTableSet(WaveSet::saw_smoothed), GetWaveTableSet(WaveSet::saw_plain),
                            GetWaveTableSet(WaveSet::triangle),  GetSilentWaveTable()};
}

}  // namespace tf
