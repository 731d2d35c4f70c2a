/*
 * Runs the fixed-coefficient state-variable recursion four samples per group. Compute works out
 * how each of six terms (low and band before a group, then its four inputs) weighs into every
 * output lane and into the state after the group. SvRunGroups sends whole groups through vector
 * sums and Advance. It steps one sample at a time while a group begun in an earlier call is still
 * pending, and again for a tail of fewer than four samples. SvFinishGroup folds a partial group
 * into low and band.
 */
#include "modules/sv_filter_kernel.h"

#include <cstring>

namespace tf {

// Each term e is set to 1, with every other term 0, and pushed through four steps of SvStep's
// arithmetic in double. Because the recursion is linear, the values at step j are that term's
// weights in lane j. For example, e = 0 (unit low) gives, after step 0, low = 1, high = -1 and
// band = -F.
void sv_group_weights::Compute(float F_, float Q_) {
    F = F_;
    Q = Q_;
    const double f = F_, q = Q_;
    for (int e = 0; e < 6; ++e) {
        // The response to one unit of state or input: the weight of that term.
        double low = e == 0 ? 1.0 : 0.0;
        double band = e == 1 ? 1.0 : 0.0;
        for (int j = 0; j < 4; ++j) {
            // Input k enters only at step k, so every lane before k gives that input a weight of
            // 0.
            const double x = e == j + 2 ? 1.0 : 0.0;
            low += f * band;
            const double high = x - q * band - low;
            band += f * high;
            this->low[e][j] = static_cast<float>(low);
            this->high[e][j] = static_cast<float>(high);
            this->band[e][j] = static_cast<float>(band);
        }
        // After the fourth step, low and band are this term's weights in the state four samples
        // on, which Advance reads.
        next_low[e] = static_cast<float>(low);
        next_band[e] = static_cast<float>(band);
    }
}

namespace {

// memcpy writes the four lanes through an output pointer that need not be 16-byte aligned.
inline void Store(float* p, float4 v) { std::memcpy(p, &v, sizeof v); }

// The sum over the six terms: state part first, input part kept separate so
// that it does not wait for the state.
inline float4 Sum(const float4* weight, float low, float band, float x0, float x1, float x2, float x3) {
    const float4 inputs = (weight[2] * x0 + weight[3] * x1) + (weight[4] * x2 + weight[5] * x3);
    return (weight[0] * low + weight[1] * band) + inputs;
}

inline float Lane(float4 v, int j) { return v[j]; }

// The state four samples on from low and band, given the group's inputs.
inline void Advance(const sv_group_weights& w, float x0, float x1, float x2, float x3, float& low, float& band) {
    const float next_low_inputs = (w.next_low[2] * x0 + w.next_low[3] * x1) + (w.next_low[4] * x2 + w.next_low[5] * x3);
    const float next_band_inputs =
        (w.next_band[2] * x0 + w.next_band[3] * x1) + (w.next_band[4] * x2 + w.next_band[5] * x3);
    const float new_low = (w.next_low[0] * low + w.next_low[1] * band) + next_low_inputs;
    const float new_band = (w.next_band[0] * low + w.next_band[1] * band) + next_band_inputs;
    low = DenormalGuard(new_low);
    band = DenormalGuard(new_band);
}

}  // namespace

template <bool want_low, bool want_high, bool want_band, bool want_reject>
void SvRunGroups(const sv_group_weights& w, const float* in, float* lp, float* hp, float* bp, float* br, int count,
                 float& low_state, float& band_state, sv_group_pending& pending) {
    float low = low_state, band = band_state;
    // Output j of a group weighs only inputs 0 to j (the others weigh exactly
    // 0), so a group fed a sample at a time gives the outputs of a whole one.
    auto one_by_one = [&](int i) {
        const int j = pending.filled;
        pending.inputs[j] = in[i];
        // Inputs not yet seen are zeroed so that values left from an earlier group never enter the
        // sums, not even as zero-weighted terms.
        for (int k = j + 1; k < 4; ++k) pending.inputs[k] = 0.0f;
        const float x0 = pending.inputs[0], x1 = pending.inputs[1], x2 = pending.inputs[2], x3 = pending.inputs[3];
        float l = 0.0f, h = 0.0f;
        if constexpr (want_low || want_reject) l = Lane(Sum(w.low, low, band, x0, x1, x2, x3), j);
        if constexpr (want_high || want_reject) h = Lane(Sum(w.high, low, band, x0, x1, x2, x3), j);
        if constexpr (want_low) lp[i] = l;
        if constexpr (want_high) hp[i] = h;
        if constexpr (want_band) bp[i] = Lane(Sum(w.band, low, band, x0, x1, x2, x3), j);
        if constexpr (want_reject) br[i] = h + l;
        if (++pending.filled == 4) {
            Advance(w, x0, x1, x2, x3, low, band);
            pending.filled = 0;
        }
    };
    int i = 0;
    while (pending.filled > 0 && i < count) one_by_one(i++);
    for (; i + 4 <= count; i += 4) {
        const float x0 = in[i], x1 = in[i + 1], x2 = in[i + 2], x3 = in[i + 3];
        float4 l{}, h{};
        if constexpr (want_low || want_reject) l = Sum(w.low, low, band, x0, x1, x2, x3);
        if constexpr (want_high || want_reject) h = Sum(w.high, low, band, x0, x1, x2, x3);
        if constexpr (want_low) Store(lp + i, l);
        if constexpr (want_high) Store(hp + i, h);
        if constexpr (want_band) Store(bp + i, Sum(w.band, low, band, x0, x1, x2, x3));
        if constexpr (want_reject) Store(br + i, h + l);
        // The outputs above read the state from before the group; only after that does the state
        // move four samples on.
        Advance(w, x0, x1, x2, x3, low, band);
    }
    for (; i < count; ++i) one_by_one(i);
    low_state = low;
    band_state = band;
}

// Lane filled - 1 of the low and band weights gives the state just after the last pending input.
// For example, filled = 2 reads lane 1. The pending group is then cleared, so the next run starts
// a fresh group.
void SvFinishGroup(const sv_group_weights& w, float& low_state, float& band_state, sv_group_pending& pending) {
    if (pending.filled == 0) return;
    const int j = pending.filled - 1;
    const float x0 = pending.inputs[0], x1 = pending.inputs[1], x2 = pending.inputs[2], x3 = pending.inputs[3];
    const float low = Lane(Sum(w.low, low_state, band_state, x0, x1, x2, x3), j);
    const float band = Lane(Sum(w.band, low_state, band_state, x0, x1, x2, x3), j);
    low_state = DenormalGuard(low);
    band_state = DenormalGuard(band);
    pending = sv_group_pending{};
}

// The template body exists only in this file, so a flag combination other than these three finds
// no definition at link time.
template void SvRunGroups<true, false, false, false>(const sv_group_weights&, const float*, float*, float*, float*,
                                                     float*, int, float&, float&, sv_group_pending&);
template void SvRunGroups<false, true, false, false>(const sv_group_weights&, const float*, float*, float*, float*,
                                                     float*, int, float&, float&, sv_group_pending&);
template void SvRunGroups<true, true, true, true>(const sv_group_weights&, const float*, float*, float*, float*,
                                                  float*, int, float&, float&, sv_group_pending&);

}  // namespace tf
