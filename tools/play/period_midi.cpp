/*
 * Fills a preallocated array of VST MIDI events for one period; add() writes in place and never
 * grows it.
 */
#include "tools/play/period_midi.h"

#include <algorithm>
#include <limits>

namespace tf {

PeriodMidi::PeriodMidi(std::size_t capacity) : events_(capacity) {}

bool PeriodMidi::add(std::uint32_t frame, const std::uint8_t* bytes, std::size_t size) {
    if (size == 0 || size > 3) return false;
    if (count_ >= events_.size()) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    VstMidiEvent& e = events_[count_++];
    // Reset first so bytes from an earlier, longer message in this slot do not linger.
    e = VstMidiEvent{};
    e.type = kVstMidiType;
    e.byteSize = kVstMidiEventByteSize;
    // deltaFrames is signed, so larger offsets are clamped instead of wrapping negative.
    e.deltaFrames = static_cast<std::int32_t>(std::min<std::uint32_t>(frame, std::numeric_limits<std::int32_t>::max()));
    e.flags = 1;  // the "realtime" flag: played live, not read from a sequence
    for (std::size_t i = 0; i < size; ++i) e.midiData[i] = static_cast<char>(bytes[i]);
    return true;
}

}  // namespace tf
