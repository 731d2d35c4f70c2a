#pragma once
// One bar of a pattern sequencer, as the document builds it and the engine
// plays it: MIDI messages (channel bits 0) with their distances in ticks
// (24 per beat), the bar's length in ticks and the pattern it came from.
// Fixed storage, so that building a bar on the audio thread allocates nothing.

#include <algorithm>
#include <array>
#include <cstdint>

namespace tf {

struct SequencerEvent {
    std::int32_t delta = 0;  // ticks since the previous event or the start of the bar
    std::uint32_t message = 0;  // status | data1 << 8 | data2 << 16
};

struct SequencerBar {
    // The fullest bar: 32 drum steps with all 16 instruments on and off.
    static constexpr int CAPACITY = 32 * 16 * 2 + 16;
    static constexpr std::int32_t NO_PATTERN = -1000;

    std::array<SequencerEvent, CAPACITY> events{};
    int count = 0;
    std::int32_t length = 0;
    std::int32_t pattern = NO_PATTERN;

    void clear() {
        count = 0;
        length = 0;
        last_tick_ = 0;
    }
    // Appends a message at absolute tick `tick` (never earlier than the last
    // one). A full bar drops the message.
    void add(std::int32_t tick, std::uint32_t message) {
        if (count >= CAPACITY) return;
        events[static_cast<std::size_t>(count++)] = SequencerEvent{tick - last_tick_, message};
        last_tick_ = tick;
    }

private:
    std::int32_t last_tick_ = 0;
};

// Data bytes outside 0...127 (a hand-written note 300, a velocity 200) are
// held to the nearest end rather than wrapped into another value.
inline std::uint32_t pack_midi(int status, int data1, int data2) {
    return static_cast<std::uint32_t>(status & 0xFF) | (static_cast<std::uint32_t>(std::clamp(data1, 0, 127)) << 8) |
           (static_cast<std::uint32_t>(std::clamp(data2, 0, 127)) << 16);
}

}  // namespace tf
