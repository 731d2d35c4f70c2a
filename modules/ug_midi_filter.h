#pragma once
// "MIDI Filter": passes the channel messages whose channel, note and velocity
// lie inside its ranges; system messages always pass.

#include "modules/ug_midi_device.h"

namespace tf {

class ug_midi_filter : public ug_midi_device {
public:
    enum { kMidiIn = 0, kMidiOut = 1, kChannelLo = 2, kChannelHi, kNoteLo, kNoteHi, kVelocityLo, kVelocityHi };

    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_midi_filter>(); }
    void ListInterface(InterfaceList& list) override;
    void ProcessMidi(std::uint32_t time, std::uint32_t message) override;

    // True when the message passes the current ranges.
    bool Passes(std::uint32_t message) const;

    midi_output midi_out;
    // Channels count from 1 here, as the pins show them.
    std::int16_t channel_lo = 1;
    std::int16_t channel_hi = 16;
    std::int16_t note_lo = 0;
    std::int16_t note_hi = 127;
    std::int16_t velocity_lo = 0;
    std::int16_t velocity_hi = 127;
};

}  // namespace tf
