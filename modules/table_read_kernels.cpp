#include "modules/table_read_kernels.h"

#include "engine/processor_features.h"
#include "modules/wave_tables.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TF_TABLE_READ_X86 1
#endif

namespace tf {

namespace steady_read {
namespace {

template <bool Negate>
inline float Sign(float v) {
    if constexpr (Negate) return -v;
    else return v;
}

// One sample at a time: the tails of the vector routines.
template <bool Negate>
void ReadEach(const float* t, std::uint32_t phase, std::uint32_t inc, float* out, int count) {
    for (int i = 0; i < count; ++i) {
        out[i] = Sign<Negate>(ReadTable(t, phase));
        phase += inc;
    }
}

// Four independent phases a step, so the reads overlap.
template <bool Negate>
void ReadPlain(const Uwavetable& band, std::uint32_t phase, std::uint32_t inc, float* out, int count) {
    const float* t = band.samples.data();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        out[i] = Sign<Negate>(ReadTable(t, phase));
        out[i + 1] = Sign<Negate>(ReadTable(t, phase + inc));
        out[i + 2] = Sign<Negate>(ReadTable(t, phase + 2 * inc));
        out[i + 3] = Sign<Negate>(ReadTable(t, phase + 3 * inc));
        phase += 4 * inc;
    }
    ReadEach<Negate>(t, phase, inc, out + i, count - i);
}

#ifdef TF_TABLE_READ_X86

// The band's (value, step to the next value) pairs hold everything one read
// needs in eight bytes: one load a sample instead of two.
inline __m128 LoadPair(const float* pairs, std::uint32_t phase) {
    return _mm_castsi128_ps(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs + 2 * (phase >> kTableFractionBits))));
}

template <bool Negate>
void ReadSse2(const Uwavetable& band, std::uint32_t phase, std::uint32_t inc, float* out, int count) {
    const float* pairs = band.pairs.data();
    const __m128i lanes = _mm_set_epi32(static_cast<int>(3 * inc), static_cast<int>(2 * inc), static_cast<int>(inc), 0);
    const __m128i mask = _mm_set1_epi32(static_cast<int>(kTableFractionMask));
    const __m128 scale = _mm_set1_ps(kTableFractionScale);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i ph = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(phase)), lanes);
        const __m128 frac = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(ph, mask)), scale);
        const __m128 a01 = _mm_unpacklo_ps(LoadPair(pairs, phase), LoadPair(pairs, phase + inc));
        const __m128 a23 = _mm_unpacklo_ps(LoadPair(pairs, phase + 2 * inc), LoadPair(pairs, phase + 3 * inc));
        const __m128 value = _mm_movelh_ps(a01, a23);
        const __m128 step = _mm_movehl_ps(a23, a01);
        __m128 r = _mm_add_ps(value, _mm_mul_ps(step, frac));
        if constexpr (Negate) r = _mm_xor_ps(r, _mm_set1_ps(-0.0f));
        _mm_storeu_ps(out + i, r);
        phase += 4 * inc;
    }
    ReadEach<Negate>(band.samples.data(), phase, inc, out + i, count - i);
}

// Eight phases at once. Gathers are slow on some processors that have them,
// so each pair is loaded on its own: pairs k and k + 4 share a 256-bit
// register, and two unpacks and one shuffle put values and steps in order.
__attribute__((target("avx2"))) inline __m256 LoadPairs(const float* pairs, std::uint32_t low, std::uint32_t high) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(LoadPair(pairs, low)), LoadPair(pairs, high), 1);
}

template <bool Negate>
__attribute__((target("avx2"))) void ReadAvx2(const Uwavetable& band, std::uint32_t phase, std::uint32_t inc,
                                              float* out, int count) {
    const float* pairs = band.pairs.data();
    auto at = [inc](int k) { return static_cast<int>(static_cast<std::uint32_t>(k) * inc); };
    const __m256i lanes = _mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
    const __m256i mask = _mm256_set1_epi32(static_cast<int>(kTableFractionMask));
    const __m256 scale = _mm256_set1_ps(kTableFractionScale);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i ph = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(phase)), lanes);
        const __m256 frac = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(ph, mask)), scale);
        const __m256 p04 = LoadPairs(pairs, phase, phase + 4 * inc);
        const __m256 p15 = LoadPairs(pairs, phase + inc, phase + 5 * inc);
        const __m256 p26 = LoadPairs(pairs, phase + 2 * inc, phase + 6 * inc);
        const __m256 p37 = LoadPairs(pairs, phase + 3 * inc, phase + 7 * inc);
        const __m256 a = _mm256_unpacklo_ps(p04, p15);  // v0 v1 d0 d1 | v4 v5 d4 d5
        const __m256 b = _mm256_unpacklo_ps(p26, p37);  // v2 v3 d2 d3 | v6 v7 d6 d7
        const __m256 value = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 step = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 3, 2));
        __m256 r = _mm256_add_ps(value, _mm256_mul_ps(step, frac));
        if constexpr (Negate) r = _mm256_xor_ps(r, _mm256_set1_ps(-0.0f));
        _mm256_storeu_ps(out + i, r);
        phase += 8 * inc;
    }
    ReadEach<Negate>(band.samples.data(), phase, inc, out + i, count - i);
}

#endif

}  // namespace
}  // namespace steady_read

std::vector<SteadyTableReader> AvailableSteadyTableReaders() {
    std::vector<SteadyTableReader> readers{{"plain", &steady_read::ReadPlain<false>, &steady_read::ReadPlain<true>}};
#ifdef TF_TABLE_READ_X86
    readers.push_back({"sse2", &steady_read::ReadSse2<false>, &steady_read::ReadSse2<true>});
    if (ProcessorHasAvx2()) readers.push_back({"avx2", &steady_read::ReadAvx2<false>, &steady_read::ReadAvx2<true>});
#endif
    return readers;
}

const SteadyTableReader& GetSteadyTableReader() {
    static const SteadyTableReader widest = AvailableSteadyTableReaders().back();
    return widest;
}

}  // namespace tf
