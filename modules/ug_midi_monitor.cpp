/*
 * Prints a text line for each MIDI event into the panel's text window. HandleEvent formats the
 * message. Print wraps the window handle, the print tag and the text into a message on the
 * master's UI queue. With no text window found at Open, nothing is printed.
 */
#include "modules/ug_midi_monitor.h"

#include "document/msg_stream.h"
#include "document/self_drawing_controls.h"
#include "engine/audio_master.h"
#include "engine/module_registration.h"
#include "modules/midi_controller_names.h"
#include "modules/midi_monitor_text.h"

namespace tf {

namespace {
ModuleClassRegistration<ug_midi_monitor> ug_midi_monitor_registration("MIDI Monitor");
}  // namespace

void ug_midi_monitor::ListInterface(InterfaceList& list) {
    list.emplace_back(&midi_in, "MIDI In", DR_IN, PT_MIDI, "", "", 0, "MIDI Input Plug");
    list.emplace_back(&midi_in.channel, "Channel", DR_IN, PT_ENUM, "-1",
                      "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", PF_VOICE_INPUT | PF_FLAG_002, "MIDI Channel");
}

void ug_midi_monitor::Open() {
    SetProcessFunction(&ug_base::SleepCheck);
    ug_base::Open();
    midi_controller_names();  // built here, on the building thread, never on the audio thread
    // Only a Ctl_tty panel module supplies a handle. Otherwise the handle stays 0 and Print
    // returns false.
    const auto* window = dynamic_cast<const Ctl_tty*>(document_module);
    window_handle_ = window ? window->message_handle() : 0;
    Print("Sound ON\n");
}

void ug_midi_monitor::HandleEvent(ug_event* e) {
    // Non-MIDI events go to the base class.
    if (e->type != UET_MIDI) return ug_base::HandleEvent(e);
    MidiMonitorLine line = format_midi_monitor_line(static_cast<std::uint32_t>(e->value1));
    // The newline is added only while at least one byte of the buffer stays free after it;
    // otherwise the line goes out without one.
    if (line.length + 1 < sizeof line.text) line.text[line.length++] = '\n';
    Print(line.view());
}

bool ug_midi_monitor::Print(std::string_view text) {
    lock_free_fifo* queue = master ? master->ui_queue() : nullptr;
    if (!window_handle_ || !queue) return false;
    my_msg_que_output_stream s(*queue, 0);
    s.write_int(window_handle_);
    s.write_int(Ctl_tty::tag_print);
    s.write_text(text);
    // The result reports whether the message went onto the queue.
    return s.Send();
}

}  // namespace tf
