/*
 * Checks that every available steady-phase table reader yields bit-identical output to stepping
 * `ReadTable` one sample at a time. The comparison covers each smoothed-saw band, the richest sine
 * band and the silent table, with plain and negated output. A guard slot after each block catches
 * writes past the requested count. Further tests check that the process picks the last listed
 * reader and that each band's pairs interleave a point's value with its step to the next.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/table_read_kernels.h"
#include "modules/wave_tables.h"

namespace tf {
namespace {

// The vector readers must give the one-sample read's bits exactly: a patch
// may not sound different on a newer processor.
std::vector<float> ReadOneByOne(const Uwavetable& band, std::uint32_t phase, std::uint32_t inc, int count,
                                bool negate) {
    // The phase is unsigned 32-bit, so adding the increment wraps the cycle modulo 2^32, as the
    // vector readers must.
    std::vector<float> out;
    for (int i = 0; i < count; ++i) {
        const float v = ReadTable(band.samples.data(), phase);
        out.push_back(negate ? -v : v);
        phase += inc;
    }
    return out;
}

struct SteadyReadCase {
    const char* what;
    std::uint32_t phase;
    std::uint32_t increment;
    int count;
};

// Counts of 0, 1, 3, 5, 7 and 9 straddle blocks of four and eight. With phase and increment both
// 0xFFFFFFFF, the phase steps down by one per sample through the wrap: 0xFFFFFFFF, 0xFFFFFFFE, and
// so on. An increment of 0 reads one point 33 times.
constexpr SteadyReadCase kSteadyReadCases[] = {
    {"nothing to read", 0x12345678u, 0x01000000u, 0},
    {"one sample", 0x7FFFFFFFu, 0x00ABCDEFu, 1},
    {"shorter than any vector", 0x00000001u, 0x00100000u, 3},
    {"one sample past four", 0xC0000000u, 0x00200001u, 5},
    {"one sample short of eight", 0x00400000u, 0x00055555u, 7},
    {"one sample past eight", 0x80000000u, 0x01234567u, 9},
    {"a block, wrapping the cycle", 0xFFFFFF00u, 0x0193A2B5u, 96},
    {"a still phase", 0x3FFFFFFFu, 0u, 33},
    {"the last point, just below a wrap", 0xFFFFFFFFu, 0xFFFFFFFFu, 17},
    {"a high note in a long block", 0x2468ACE0u, 0x2AAAAAABu, 512},
};

TEST(SteadyTableReaders, EachGivesTheOneSampleReadsBitsInEveryBandAndCase) {
    const auto readers = AvailableSteadyTableReaders();
    ASSERT_FALSE(readers.empty());
    // The list must start with the "plain" reader.
    EXPECT_STREQ(readers.front().name, "plain");
    std::vector<const Uwavetable*> bands;
    for (const Uwavetable& b : GetWaveTableSet(WaveSet::saw_smoothed).bands) bands.push_back(&b);
    bands.push_back(&GetWaveTableSet(WaveSet::sine).richest());
    bands.push_back(&GetSilentWaveTable());
    for (const SteadyTableReader& reader : readers) {
        for (const Uwavetable* band : bands) {
            for (const SteadyReadCase& c : kSteadyReadCases) {
                for (bool negate : {false, true}) {
                    SCOPED_TRACE(std::string(reader.name) + ", " + c.what + (negate ? ", negated" : "") +
                                 ", band of " + std::to_string(band->harmonics) + " harmonics");
                    // The buffer has one slot more than the count, and that slot holds a guard
                    // value a correct reader never touches.
                    const float guard = 12345.0f;
                    std::vector<float> out(static_cast<std::size_t>(c.count) + 1, guard);
                    (negate ? reader.read_negated : reader.read)(*band, c.phase, c.increment, out.data(), c.count);
                    const std::vector<float> expected = ReadOneByOne(*band, c.phase, c.increment, c.count, negate);
                    for (int i = 0; i < c.count; ++i) {
                        const auto at = static_cast<std::size_t>(i);
                        // Comparing bits rather than floats makes -0.0 differ from 0.0, which
                        // matters when negating the silent table.
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(out[at]), std::bit_cast<std::uint32_t>(expected[at]))
                            << "sample " << i;
                    }
                    EXPECT_EQ(out.back(), guard) << "wrote past the block";
                }
            }
        }
    }
}

TEST(SteadyTableReaders, TheProcessUsesTheWidestOneItsProcessorRuns) {
    // Whatever reader the process uses must be the last entry of the available list.
    EXPECT_STREQ(GetSteadyTableReader().name, AvailableSteadyTableReaders().back().name);
}

// Each band stores pairs[2j] = samples[j] and pairs[2j+1] = samples[j+1] - samples[j]. Because j
// reaches points - 1, `samples` must hold points + 1 entries.
TEST(WaveTablePairs, HoldEachPointsValueAndItsStepToTheNext) {
    const Uwavetable& band = GetWaveTableSet(WaveSet::saw_plain).richest();
    for (int j = 0; j < Uwavetable::points; ++j) {
        const auto at = static_cast<std::size_t>(j);
        ASSERT_EQ(band.pairs[2 * at], band.samples[at]) << j;
        ASSERT_EQ(band.pairs[2 * at + 1], band.samples[at + 1] - band.samples[at]) << j;
    }
}

}  // namespace
}  // namespace tf
