#pragma once
// Band-limited single-cycle wave tables, shared by every oscillator of the
// process. A set holds bands from the richest (most harmonics) to the
// poorest; an oscillator plays the richest band whose harmonics all stay
// below half the sample rate. The band limits are phase increments (2^32 is
// one cycle a sample), so the tables do not depend on the sample rate. Each
// set is built once, when the first oscillator needs it, and never written
// again: a patch that plays only sines builds no saw.

#include <array>
#include <cstdint>
#include <vector>

namespace tf {

struct Uwavetable {
    static constexpr int points = 512;
    // One cycle at phase angles j * 2pi / 512, plus two guard points so a
    // linear read at the last point needs no wrap.
    std::array<float, points + 2> samples{};
    // Point j's value and its step to point j + 1, side by side: a vector
    // read loads both in one go. Filled with the samples.
    std::array<float, 2 * points> pairs{};
    bool filled = false;
    std::uint32_t upper = 0;         // highest increment at which the band is alias-free
    std::uint32_t switch_limit = 0;  // the upper limit of the next richer band
    std::uint32_t lower = 0;         // switch * 2^(-1/12): the hysteresis floor
    int harmonics = 0;
};

struct WaveTableSet {
    std::vector<Uwavetable> bands;  // richest first
    const Uwavetable& richest() const { return bands.front(); }
    const Uwavetable& poorest() const { return bands.back(); }
};

enum class WaveSet { sine, cosine, saw_smoothed, saw_plain, triangle };

// One process-wide set, built by its first caller (thread-safe; later callers
// of a set being built wait for it). The first call for a saw set computes
// for milliseconds: call from a module's Open, not while processing.
const WaveTableSet& GetWaveTableSet(WaveSet which);

// All zero; chosen where even the fundamental would alias.
const Uwavetable& GetSilentWaveTable();

// Every set at once, each built on first use like GetWaveTableSet's.
struct WaveTableLibrary {
    const WaveTableSet& sine;
    const WaveTableSet& cosine;
    const WaveTableSet& saw_smoothed;
    const WaveTableSet& saw_plain;
    const WaveTableSet& triangle;
    const Uwavetable& silent;
};
WaveTableLibrary GetWaveTables();

// A 32-bit phase reads a band: the top 9 bits index a point, the low 23
// bits interpolate towards the next one.
inline constexpr int kTableFractionBits = 23;
inline constexpr std::uint32_t kTableFractionMask = (1u << kTableFractionBits) - 1;
inline constexpr float kTableFractionScale = 1.0f / static_cast<float>(1u << kTableFractionBits);

inline float ReadTable(const float* t, std::uint32_t phase) {
    const std::uint32_t p = phase >> kTableFractionBits;
    const float frac = static_cast<float>(phase & kTableFractionMask) * kTableFractionScale;
    return t[p] + (t[p + 1] - t[p]) * frac;
}

}  // namespace tf
