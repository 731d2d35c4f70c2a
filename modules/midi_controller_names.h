#pragma once
// The names of the 128 MIDI controllers: the list the "Type" pins of
// "Controllers" offer (each item's value is its controller number), and the
// table "MIDI Monitor" prints controller messages with.

#include <array>
#include <string>

namespace tf {

extern const char* const kMidiControllerList;

// Entry n is the label of controller n in the list, or n as "%3d" where the
// list has no label for it. Built on first use (at a monitor's Open) and
// shared by every instance; read-only afterwards.
const std::array<std::string, 128>& midi_controller_names();

}  // namespace tf
