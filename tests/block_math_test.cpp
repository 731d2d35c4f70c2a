/*
 * Checks every block-math variant the build offers against plain scalar loops, bit for bit: the
 * multi-source sum must reproduce one fixed grouping of float additions, and the scale a single
 * multiply per sample. Random data is drawn for many block lengths and source counts, read from an
 * offset into each buffer, and written into outputs one element longer than the block so that an
 * overrun shows.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/block_math.h"

namespace tf {
namespace {

// The sum as the adder has always grouped it: sources four at a time
// ((a + b) + (c + d)), then a pair, then one, each group added to the
// running output.
float ReferenceSum(const std::vector<std::vector<float>>& sources, std::size_t i, float base) {
    float out = 0.0f;
    std::size_t s = 0;
    bool first = true;
    while (s < sources.size()) {
        const std::size_t left = sources.size() - s;
        float group;
        if (left >= 4) {
            group = (sources[s][i] + sources[s + 1][i]) + (sources[s + 2][i] + sources[s + 3][i]);
            s += 4;
        } else if (left >= 2) {
            group = sources[s][i] + sources[s + 1][i];
            s += 2;
        } else {
            group = sources[s][i];
            s += 1;
        }
        // The first group is added to base and later groups to the running total; for five sources
        // that is (base + ((s0 + s1) + (s2 + s3))) + s4. Float addition is not associative, so any
        // other grouping can change the last bit.
        out = first ? base + group : out + group;
        first = false;
    }
    return out;
}

// Comparing bit patterns rather than values makes any rounding difference fail, and +0 against -0
// as well.
std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(BlockMath, EveryVariantScalesAndSumsWithTheBaselineBits) {
    const auto variants = AvailableBlockMath();
    ASSERT_FALSE(variants.empty());
    EXPECT_STREQ(variants.front().name, "baseline");
    // The variant GetBlockMath hands out is the last one listed, while the first is the baseline.
    EXPECT_STREQ(GetBlockMath().name, variants.back().name);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> level(-10.0f, 10.0f);
    // Samples are read from index 3 on in every source, so a variant cannot count on the block
    // starting at the buffer's start.
    constexpr int kOffset = 3;
    for (const BlockMath& math : variants) {
        for (int count : {0, 1, 7, 8, 9, 31, 128}) {
            for (std::size_t n_sources : {1u, 2u, 3u, 4u, 5u, 7u, 9u, 16u}) {
                SCOPED_TRACE(std::string(math.name) + ", " + std::to_string(count) + " samples, " +
                             std::to_string(n_sources) + " sources");
                std::vector<std::vector<float>> sources(n_sources);
                std::vector<const float*> pointers;
                for (auto& s : sources) {
                    s.resize(static_cast<std::size_t>(kOffset + count));
                    for (float& v : s) v = level(random);
                    pointers.push_back(s.data());
                }
                const float base = level(random);
                const float guard = 4321.0f;
                // One spare element past the block keeps the guard value; a variant that writes
                // count + 1 samples changes it.
                std::vector<float> out(static_cast<std::size_t>(count) + 1, guard);
                math.sum(out.data(), pointers.data(), pointers.size(), kOffset, count, base);
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ(Bits(out[static_cast<std::size_t>(i)]),
                              Bits(ReferenceSum(sources, static_cast<std::size_t>(kOffset + i), base)))
                        << "sum, sample " << i;
                EXPECT_EQ(out.back(), guard) << "the sum wrote past the block";

                const float gain = level(random);
                std::vector<float> scaled(static_cast<std::size_t>(count) + 1, guard);
                math.scale(scaled.data(), sources[0].data() + kOffset, gain, count);
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ(Bits(scaled[static_cast<std::size_t>(i)]),
                              Bits(gain * sources[0][static_cast<std::size_t>(kOffset + i)]))
                        << "scale, sample " << i;
                EXPECT_EQ(scaled.back(), guard) << "the scale wrote past the block";
            }
        }
    }
}

}  // namespace
}  // namespace tf
