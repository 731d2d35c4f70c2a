#pragma once
// The line "MIDI Monitor" prints for one message: a channel prefix for
// channel messages, then the message in words. Formatting allocates nothing.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tf {

struct MidiMonitorLine {
    char text[96] = {};
    std::size_t length = 0;
    std::string_view view() const { return {text, length}; }
};

// The line for `message` (status in bits 0-7, data bytes above), without the
// line end. Controller names come from midi_controller_names(), which must
// have been built (a monitor's Open does it).
MidiMonitorLine format_midi_monitor_line(std::uint32_t message);

}  // namespace tf
