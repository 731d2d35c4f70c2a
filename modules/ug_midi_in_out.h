#pragma once
// The system MIDI ports as modules. A plug-in's MIDI comes and goes through
// the host ("VST Input", "VST Output"), so both ports are inert here.

#include "engine/midi_io.h"
#include "engine/ug_base.h"

namespace tf {

// "MIDI In": the system's MIDI input. Nothing outside the host feeds a
// plug-in, so it sends nothing (host MIDI enters through "VST Input").
class ug_midi_in : public ug_base {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_midi_in>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    midi_output midi_out;
};

// "MIDI Out": the system's MIDI output; MIDI reaching it goes nowhere (host
// MIDI leaves through "VST Output").
class ug_midi_out : public ug_base {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_midi_out>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    void HandleEvent(ug_event* e) override;
    midi_input midi_in;
};

}  // namespace tf
