#pragma once
// The arithmetic of the modulated delay line: how long its buffer is for a
// delay time, and where it reads for a modulation sample. Kept apart from
// the module so that the rules can be checked on their own.

#include <cstdint>

namespace tf {

// The longest delay a line may hold, in seconds.
inline constexpr float DELAY_MAX_SECONDS = 10.0f;

// Buffer length L for a delay time: the sample rate times the time,
// truncated; at least one sample; a time above ten seconds gives ten seconds.
std::int32_t DelayBufferLength(float sample_rate, float seconds);

// The largest length DelayBufferLength gives at this rate: the buffer
// reserved when the module opens, so that no later delay time allocates.
std::int32_t MaxDelayBufferLength(float sample_rate);

// Where the line reads, `offset` samples ahead of the write index (modulo
// the length), and how far towards the next sample it interpolates. The
// delay is length - offset - fraction samples.
struct DelayReadPosition {
    std::int32_t offset = 1;
    float fraction = 0.0f;
};

// Read position for modulation sample m (1.0 = 10 V) around centre c:
// x = (c - m) * L; the offset is x truncated, kept within 1..L, and the
// fraction what truncation dropped. A read position held at either end is a
// whole sample: at the end of no delay a fraction would blend in the oldest
// sample of the line, and at the longest end it would step backwards.
DelayReadPosition DelayReadPositionOf(float centre, float modulation, std::int32_t length);

}  // namespace tf
