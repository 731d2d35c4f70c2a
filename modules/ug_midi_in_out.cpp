/*
 * Registers the system MIDI In and MIDI Out modules. Both only sleep, and MIDI Out swallows MIDI
 * events while passing every other event to the base class.
 */
#include "modules/ug_midi_in_out.h"

#include "engine/module_registration.h"

namespace tf {

namespace {
ModuleClassRegistration<ug_midi_in> midi_in_registration("MIDI In");
ModuleClassRegistration<ug_midi_out> midi_out_registration("MIDI Out");
}  // namespace

void ug_midi_in::ListInterface(InterfaceList& list) {
    list.emplace_back(&midi_out, "MIDI Data", DR_OUT, PT_MIDI, "", "", 0, "");
}

void ug_midi_in::Open() {
    SetProcessFunction(&ug_base::SleepCheck);
    ug_base::Open();
}

void ug_midi_out::ListInterface(InterfaceList& list) {
    list.emplace_back(&midi_in, "MIDI In", DR_IN, PT_MIDI, "0", "", 0, "");
}

void ug_midi_out::Open() {
    SetProcessFunction(&ug_base::SleepCheck);
    ug_base::Open();
}

void ug_midi_out::HandleEvent(ug_event* e) {
    // Dropping UET_MIDI here is what makes MIDI reaching this module go nowhere.
    if (e->type != UET_MIDI) ug_base::HandleEvent(e);
}

}  // namespace tf
