/*
 * Builds each block routine twice from one shared body, a baseline copy and, on x86, an AVX2 copy,
 * and picks the widest one the processor can run. The bodies are forced inline into every wrapper,
 * so each copy is compiled under its wrapper's own target attribute and not shared as one
 * out-of-line baseline call. AvailableBlockMath lists baseline first and appends AVX2 only when
 * ProcessorHasAvx2 reports it. GetBlockMath keeps the last entry of that list.
 */
#include "engine/block_math.h"

#include "engine/processor_features.h"

namespace tf {

namespace block_math_detail {
namespace {

[[gnu::always_inline]] inline void ScaleBody(float* out, const float* in, float gain, int count) {
    for (int i = 0; i < count; ++i) out[i] = gain * in[i];
}

// Four sources per pass over the block, so that the output is loaded and
// stored once per four sources rather than once per source.
[[gnu::always_inline]] inline void SumBody(float* out, const float* const* sources, std::size_t n, int offset,
                                           int count, float base) {
    // The first pass writes base plus its sources and later passes add to out. With n of 0 the
    // loop never runs and out is not written, not even with base.
    std::size_t s = 0;
    bool first = true;
    while (s < n) {
        const std::size_t left = n - s;
        const float* a = sources[s] + offset;
        // Sources go four, then two, then one at a time. With 7 sources: s 0 to 3 give ((a + b) +
        // (c + d)), s 4 and 5 give a + b, and s 6 gives a.
        if (left >= 4) {
            const float* b = sources[s + 1] + offset;
            const float* c = sources[s + 2] + offset;
            const float* d = sources[s + 3] + offset;
            if (first) {
                for (int i = 0; i < count; ++i) out[i] = base + ((a[i] + b[i]) + (c[i] + d[i]));
            } else {
                for (int i = 0; i < count; ++i) out[i] += (a[i] + b[i]) + (c[i] + d[i]);
            }
            s += 4;
        } else if (left >= 2) {
            const float* b = sources[s + 1] + offset;
            if (first) {
                for (int i = 0; i < count; ++i) out[i] = base + (a[i] + b[i]);
            } else {
                for (int i = 0; i < count; ++i) out[i] += a[i] + b[i];
            }
            s += 2;
        } else {
            if (first) {
                for (int i = 0; i < count; ++i) out[i] = base + a[i];
            } else {
                for (int i = 0; i < count; ++i) out[i] += a[i];
            }
            s += 1;
        }
        first = false;
    }
}

void ScaleBaseline(float* out, const float* in, float gain, int count) { ScaleBody(out, in, gain, count); }
void SumBaseline(float* out, const float* const* sources, std::size_t n, int offset, int count, float base) {
    SumBody(out, sources, n, offset, count, base);
}

#if defined(__x86_64__) || defined(__i386__)
#define TF_BLOCK_MATH_AVX2 1
__attribute__((target("avx2"))) void ScaleAvx2(float* out, const float* in, float gain, int count) {
    ScaleBody(out, in, gain, count);
}
__attribute__((target("avx2"))) void SumAvx2(float* out, const float* const* sources, std::size_t n, int offset,
                                             int count, float base) {
    SumBody(out, sources, n, offset, count, base);
}
#endif

}  // namespace
}  // namespace block_math_detail

std::vector<BlockMath> AvailableBlockMath() {
    std::vector<BlockMath> all{{"baseline", &block_math_detail::ScaleBaseline, &block_math_detail::SumBaseline}};
#ifdef TF_BLOCK_MATH_AVX2
    if (ProcessorHasAvx2()) all.push_back({"avx2", &block_math_detail::ScaleAvx2, &block_math_detail::SumAvx2});
#endif
    return all;
}

const BlockMath& GetBlockMath() {
    // Initialised once, on the first call, and copied out of a temporary list. Without AVX2 the
    // last entry is the baseline one.
    static const BlockMath widest = AvailableBlockMath().back();
    return widest;
}

}  // namespace tf
