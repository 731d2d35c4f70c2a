/*
 * Turns a packed message (status in the low byte, data above) into the monitor's fixed-size line:
 * a 1-based channel prefix for channel statuses, then the message in words. All text goes through
 * add, which clips at the buffer's end instead of overflowing, so an over-long line is cut short.
 */
#include "modules/midi_monitor_text.h"

#include <cstdarg>
#include <cstdio>

#include "modules/midi_controller_names.h"

namespace tf {

namespace {

// Appends printf-formatted text within the line's room.
[[gnu::format(printf, 2, 3)]] void add(MidiMonitorLine& line, const char* format, ...) {
    // room includes the terminator. When vsnprintf reports more than fits, the length grows by
    // room - 1, which leaves the buffer full, and later calls only write the terminator.
    const std::size_t room = sizeof line.text - line.length;
    std::va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line.text + line.length, room, format, args);
    va_end(args);
    if (n > 0) line.length += static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room - 1;
}

}  // namespace

MidiMonitorLine format_midi_monitor_line(std::uint32_t message) {
    MidiMonitorLine line;
    const int status = static_cast<int>(message & 0xFF);
    const int d1 = static_cast<int>((message >> 8) & 0xFF);
    const int d2 = static_cast<int>((message >> 16) & 0xFF);
    int kind = status & 0xF0;
    if (kind == 0x90 && d2 == 0) kind = 0x80;  // a note-on of velocity 0 is shown as the note-off it means
    // Status 0x93 prints "C 4 ".
    if (status < 0xF0) add(line, "C%2d ", (status & 0x0F) + 1);
    switch (kind) {
        case 0x00: add(line, "Zeros bytes!"); break;
        case 0x80: add(line, "Note Off (%3d,%3d)", d1, d2); break;
        case 0x90: add(line, "Note On  (%3d,%3d)", d1, d2); break;
        case 0xA0: add(line, "Pattern (%d)", d1); break;
        case 0xB0:
            // d1 comes from one masked byte, so values from 128 to 255 are possible but lie beyond
            // the 128 names.
            if (d1 >= 128) add(line, "Cntlr: ILEGAL CNTRLR");
            else add(line, "Cntlr: %.20s (%d)", midi_controller_names()[static_cast<std::size_t>(d1)].c_str(), d2);
            break;
        // Program numbers are shown from 1.
        case 0xC0: add(line, "Prg change (%3d)", d1 + 1); break;
        case 0xD0: add(line, "Channel Pressure (%3d)", d1); break;
        // Only the high byte is shown, centred on 64: d2 64 prints 0. The low byte d1 is not
        // shown.
        case 0xE0: add(line, "Bender (%3d)", d2 - 64); break;
        case 0xF0:
            // Matches the whole message, so the clock names appear only when both data bytes are
            // 0. For example, 0xF8 with data prints "SYSTEM".
            switch (message) {
                case 0xF8: add(line, "CLOCK"); break;
                case 0xFA: add(line, "CLOCK - Start"); break;
                case 0xFB: add(line, "CLOCK - Continue"); break;
                case 0xFC: add(line, "CLOCK - Stop"); break;
                default: add(line, "SYSTEM (%x)", static_cast<unsigned>(message)); break;
            }
            break;
        // Kinds 0x10 to 0x70, where a data byte sits in the status position, print in hex.
        default: add(line, "Byte = %02x %02x %02x", kind, d1, d2); break;
    }
    return line;
}

}  // namespace tf
