/*
 * Writes the channel messages reaching MIDI In to a MIDI file made at Open. HandleEvent hands each
 * UET_MIDI event to Record; any other event goes to the base class. Record turns the sample time
 * into milliseconds and appends the message with its delta from the previous one. A failed create
 * or append closes the file, reports it and asks the engine to stop, after which Record writes
 * nothing. Close completes the file.
 */
#include "modules/ug_midi_recorder.h"

#include "engine/audio_master.h"
#include "engine/module_registration.h"

namespace tf {

namespace {
ModuleClassRegistration<ug_midi_recorder> ug_midi_recorder_registration("MIDI Recorder");
}  // namespace

void ug_midi_recorder::ListInterface(InterfaceList& list) {
    list.emplace_back(&file_name, "File Name", DR_IN, PT_TEXT, "tessafo", "mid", PF_FILENAME,
                      "A MIDI (*.mid) file.");
    list.emplace_back(&midi_in, "MIDI In", DR_IN, PT_MIDI, "", "", 0, "");
    list.emplace_back(&midi_in.channel, "Channel", DR_IN, PT_ENUM, "-1",
                      "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", PF_VOICE_INPUT | PF_FLAG_002, "MIDI Channel");
}

void ug_midi_recorder::Open() {
    SetProcessFunction(&ug_base::SleepCheck);
    ug_base::Open();
    last_ms_ = 0;
    path_ = master->files().path_for_writing(file_name, "mid");
    if (!file_.Create(path_)) {
        file_.Close();
        ReportError("File open error : " + path_);
        master->RequestStop();
    }
}

void ug_midi_recorder::Close() {
    if (file_.is_open() && !file_.Close()) ReportError("Error writing file");
    ug_base::Close();
}

void ug_midi_recorder::HandleEvent(ug_event* e) {
    if (e->type == UET_MIDI) Record(e->time, static_cast<std::uint32_t>(e->value1));
    else ug_base::HandleEvent(e);
}

void ug_midi_recorder::Record(std::uint32_t time, std::uint32_t message) {
    if (!file_.is_open()) return;
    const std::uint8_t status = message & 0xFF;
    if (status >= 0xF0 || status < 0x80) return;  // only channel messages are recorded
    const std::uint8_t d1 = (message >> 8) & 0x7F;
    const std::uint8_t d2 = (message >> 16) & 0x7F;
    // Only the high nibble is kept, so every message is written with its channel bits at zero.
    std::uint8_t kind = status & 0xF0;
    if (kind == 0x90 && d2 == 0) kind = 0x80;  // a note-on of velocity 0 is stored as the note-off it means
    const auto rate = static_cast<std::uint64_t>(sample_rate());
    // Samples become whole milliseconds in 64 bits so that time × 1000 cannot overflow: 88200
    // samples at 44100 Hz give 2000. A zero rate is divided as 1.
    const auto ms = static_cast<std::uint32_t>(std::uint64_t(time) * 1000u / (rate ? rate : 1u));
    const std::uint32_t delta = ms - last_ms_;
    last_ms_ = ms;
    if (!file_.Append(delta, kind, d1, d2)) WriteFailed();
}

void ug_midi_recorder::WriteFailed() {
    file_.Close();
    ReportError("Error writing file");
    master->RequestStop();
}

}  // namespace tf
