#pragma once
// The MIDI of one JACK period as the plug-in receives it: VstMidiEvents with
// the frame offsets they arrived at, in storage made once, before playing.
//
// Threads: add() and clear() on the audio thread only; dropped() from any
// thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/vst_abi.h"

namespace tf {

class PeriodMidi {
public:
    // A period holding more events than this drops the rest (and counts them).
    explicit PeriodMidi(std::size_t capacity);

    void clear() { count_ = 0; }
    // Adds a channel or system message of 1 to 3 bytes at `frame` of the
    // period. Longer messages (system exclusive) do not fit an event and
    // are skipped. False when the message was not taken.
    bool add(std::uint32_t frame, const std::uint8_t* bytes, std::size_t size);

    const VstMidiEvent* events() const { return events_.data(); }
    int count() const { return static_cast<int>(count_); }
    // Events dropped because a period held more than the capacity.
    std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    std::vector<VstMidiEvent> events_;
    std::size_t count_ = 0;
    std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace tf
