/*
 * Forwards an incoming message to MIDI Out only when Passes accepts it. Passes first tests the
 * message's channel against the pin range. It then tests the note of note-ons and note-offs, and
 * the velocity of note-ons. Every other channel message passes on its channel alone.
 */
#include "modules/ug_midi_filter.h"

#include "engine/module_registration.h"

namespace tf {

namespace {
ModuleClassRegistration<ug_midi_filter> ug_midi_filter_registration("MIDI Filter");
}  // namespace

void ug_midi_filter::ListInterface(InterfaceList& list) {
    list.emplace_back(&midi_in, "MIDI In", DR_IN, PT_MIDI, "", "", 0, "MIDI Input Plug");
    list.emplace_back(&midi_out, "MIDI Out", DR_OUT, PT_MIDI, "", "", 0, "MIDI Output Plug");
    list.emplace_back(&channel_lo, "Channel Lo", DR_IN, PT_ENUM, "1", "range 1,16", PF_VOICE_INPUT, "MIDI Channel Low");
    list.emplace_back(&channel_hi, "Channel Hi", DR_IN, PT_ENUM, "16", "range 1,16", PF_VOICE_INPUT, "MIDI Channel Hi");
    list.emplace_back(&note_lo, "Note Lo", DR_IN, PT_ENUM, "0", "range 0,127", PF_VOICE_INPUT, "Note Low");
    list.emplace_back(&note_hi, "Note Hi", DR_IN, PT_ENUM, "127", "range 0,127", PF_VOICE_INPUT, "Note Hi");
    list.emplace_back(&velocity_lo, "Velocity Lo", DR_IN, PT_ENUM, "0", "range 0,127", PF_VOICE_INPUT, "Velocity Low");
    list.emplace_back(&velocity_hi, "Velocity Hi", DR_IN, PT_ENUM, "127", "range 0,127", PF_VOICE_INPUT, "Velocity Hi");
}

bool ug_midi_filter::Passes(std::uint32_t message) const {
    const int status = static_cast<int>(message & 0xFF);
    // System messages carry no channel, so they pass before any range is tested.
    if (status >= 0xF0) return true;
    const int channel = status & 0x0F;
    // The pins count channels from 1 and the status nibble from 0. For example, Lo 2 and Hi 3 pass
    // nibbles 1 and 2.
    if (channel < channel_lo - 1 || channel > channel_hi - 1) return false;
    const int note = static_cast<int>((message >> 8) & 0x7F);
    const int velocity = static_cast<int>((message >> 16) & 0x7F);
    const bool note_inside = note_lo <= note && note <= note_hi;
    switch (status & 0xF0) {
        // A note-on with velocity 0 is also held to the velocity range.
        case 0x90: return note_inside && velocity_lo <= velocity && velocity <= velocity_hi;
        case 0x80: return note_inside;  // a note-off's velocity is not tested
        // Controllers, pressure, bend and program changes pass once the channel fits.
        default: return true;
    }
}

void ug_midi_filter::ProcessMidi(std::uint32_t time, std::uint32_t message) {
    if (Passes(message)) midi_out.SendMidi(time, message);
}

}  // namespace tf
