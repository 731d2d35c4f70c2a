#pragma once
// "MIDI Recorder": writes the channel messages reaching its input to a MIDI
// file, one tick per millisecond of engine time, every message on the first
// channel. The file is made at Open and complete after Close.

#include <cstdint>
#include <string>

#include "engine/midi_io.h"
#include "engine/ug_base.h"
#include "modules/midi_recording_file.h"

namespace tf {

class ug_midi_recorder : public ug_base {
public:
    enum { kFileName = 0, kMidiIn = 1, kChannel = 2 };

    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_midi_recorder>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    void Close() override;
    void HandleEvent(ug_event* e) override;

    // The path the file was made at (empty before Open).
    const std::string& path() const { return path_; }

    std::string file_name;
    midi_input midi_in;

private:
    void Record(std::uint32_t time, std::uint32_t message);
    void WriteFailed();

    MidiRecordingFile file_;
    std::string path_;
    std::uint32_t last_ms_ = 0;
};

}  // namespace tf
