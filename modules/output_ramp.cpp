/*
 * Moves an output to a target over a set number of samples, in a straight line, in an S-shaped
 * curve or in one step. Set works out the per-sample increments, and Run writes samples until the
 * count is spent. The pin gets ST_RUN when a ramp longer than one sample starts, and ST_STATIC at
 * the sample where the target lands.
 */
#include "modules/output_ramp.h"

#include "base/pin_types.h"
#include "engine/engine_constants.h"
#include "engine/uplug.h"

namespace tf {

void output_ramp::Set(std::uint32_t time, float target, int length) {
    // A repeated target after the ramp has finished changes nothing; before it finishes, the ramp
    // restarts from the current value.
    if (target == target_ && done_) return;
    int shape = shape_;
    if (length < 1 || shape == STEP) {
        shape = STEP;
        length = 1;
    }
    target_ = target;
    active_shape_ = shape;
    const float d = target - value_;
    const float L = static_cast<float>(length);
    switch (shape) {
        case LINEAR:
            // A linear ramp from 0 to 1 over 4 samples steps by 0.25, so Run writes 0.25, 0.5,
            // 0.75 and then 1.
            d1_ = d / L;
            next_ = value_ + d1_;
            break;
        case S_CURVE: {
            const float L3 = L * L * L;
            // These are forward differences of d(3t² − 2t³) with t = n/L, so Run walks the cubic
            // by additions alone and reaches d at n = L.
            d1_ = d * (3.0f * L - 2.0f) / L3;
            d2_ = 6.0f * d * (L - 2.0f) / L3;
            d3_ = -12.0f * d / L3;
            next_ = value_ + d1_;
            break;
        }
        default: next_ = target; break;
    }
    remaining_ = length - 1;
    done_ = false;
    if (length > 1 && pin_) pin_->TransmitState(time, ST_RUN);
}

void output_ramp::Run(std::uint32_t time, int offset, int count, int block_size) {
    float* out = *buffer_ + offset;
    int i = 0;
    while (!done_ && i < count) {
        value_ = next_;
        out[i] = value_;
        if (active_shape_ == S_CURVE) {
            d1_ += d2_;
            d2_ += d3_;
        }
        next_ = value_ + d1_;
        ++i;
        if (--remaining_ < 0) {
            // The last sample is set to the target itself, so rounding carried in the increments
            // does not remain in the held value.
            value_ = target_;
            out[i - 1] = value_;
            done_ = true;
            hold_ = block_size - 1;  // that sample already holds the target
            if (pin_) pin_->TransmitState(time + static_cast<std::uint32_t>(i - 1), ST_STATIC);
        }
    }
    if (i >= count || hold_ <= 0) return;
    // Exactly a block of samples at the held value, however the stretches fall.
    hold_ -= count - i;
    for (; i < count; ++i) out[i] = value_;
}

}  // namespace tf
