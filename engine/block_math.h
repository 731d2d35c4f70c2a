#pragma once
// Whole-block arithmetic that many voices repeat every block (a static gain,
// a sum of sources), built twice: for the baseline processor and for AVX2,
// which does twice the samples an instruction. The routine the processor
// runs is chosen once per process. Both do, sample by sample, the same
// operations in the same order, so the output does not depend on the
// processor.

#include <cstddef>
#include <vector>

namespace tf {

struct BlockMath {
    const char* name = "";
    // out[i] = gain * in[i].
    void (*scale)(float* out, const float* in, float gain, int count) = nullptr;
    // out[i] = base + the sources' sample i (offset .. offset + count - 1 of
    // each), four sources a pass: ((a + b) + (c + d)), then pairs, then one.
    void (*sum)(float* out, const float* const* sources, std::size_t source_count, int offset, int count,
                float base) = nullptr;
};

// The widest routines this processor runs, chosen on first call.
const BlockMath& GetBlockMath();

// Every variant this processor runs, baseline first (for tests and benchmarks).
std::vector<BlockMath> AvailableBlockMath();

}  // namespace tf
