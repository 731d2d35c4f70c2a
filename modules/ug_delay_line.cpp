/*
 * Computes delay buffer lengths and read positions; MaxDelayBufferLength reserves the largest
 * length DelayBufferLength can return.
 */
#include "modules/ug_delay_line.h"

#include <cmath>

namespace tf {

std::int32_t DelayBufferLength(float sample_rate, float seconds) {
    const float samples = sample_rate * seconds;
    // Compared as floats first: a huge or non-finite time must not reach the
    // integer conversion.
    if (!(samples >= 1.0f)) return 1;
    // The cap truncates the rate first: 20 s at 44100.7 Hz gives 441000.
    if (sample_rate * DELAY_MAX_SECONDS < samples) return 10 * static_cast<std::int32_t>(sample_rate);
    return static_cast<std::int32_t>(samples);
}

std::int32_t MaxDelayBufferLength(float sample_rate) {
    const std::int32_t at_limit = DelayBufferLength(sample_rate, DELAY_MAX_SECONDS);
    const std::int32_t cut = 10 * static_cast<std::int32_t>(sample_rate);
    // Either form of the cap can come out of DelayBufferLength, so the larger one is reserved, and
    // never less than 1.
    return at_limit > cut ? at_limit : cut > 0 ? cut : 1;
}

DelayReadPosition DelayReadPositionOf(float centre, float modulation, std::int32_t length) {
    // Example: centre 0.5, modulation 0.1003 and length 1000 give x of about 399.7, so offset 399
    // and fraction about 0.7; an x below 1 keeps the default offset of 1.
    const float x = (centre - modulation) * static_cast<float>(length);
    const float whole = std::trunc(x);
    DelayReadPosition p;
    if (!(whole >= 1.0f)) return p;  // also a NaN modulation
    if (whole >= static_cast<float>(length)) {
        p.offset = length;
        return p;
    }
    p.offset = static_cast<std::int32_t>(whole);
    p.fraction = x - whole;
    return p;
}

}  // namespace tf
