#pragma once
// "MIDI Player": plays a Standard MIDI File onto its MIDI output, every event
// at the sample its tick falls on through the file's tempo changes (or the
// "Tempo" input), with 24 timing clocks per quarter note, Start before the
// song and Stop after it. The file is read whole at Open, on the thread that
// builds the engine; playing reads memory only and allocates nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/midi_io.h"
#include "engine/ug_base.h"
#include "modules/midi_sequence.h"

namespace tf {

class ug_midi_player : public ug_base, private MidiSequenceSink {
public:
    enum { kFileName = 0, kTempo = 1, kMidiOut = 2, kIgnoreTempo = 3, kLoopMode = 4 };

    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_midi_player>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    void OnPlugStateChange(std::uint32_t time, UConnection* connection, int state) override;

    // The playing state, for tests and displays.
    double samples_per_tick() const { return samples_per_tick_; }
    int ticks_per_clock() const { return ticks_per_clock_; }
    const MidiSequence& sequence() const { return sequence_; }

    // Tempo rules: beats per minute are held to 10..300; a file's tempo in
    // microseconds per quarter note is held to the same span but otherwise
    // kept exact (not rounded to whole beats per minute), so that a long song
    // stays on its tempo map to the sample. A file whose division is a time
    // base ignores both.
    void SetTempoBpm(double bpm);
    void SetTempoMicroseconds(std::uint32_t microseconds_per_quarter);

    std::string file_name;
    bool ignore_tempo_changes = false;
    bool loop_mode = false;
    midi_output midi_out;

private:
    // Reads the file into memory and finds its tracks; false (reported) when
    // there is nothing to play.
    bool LoadFile();
    void RewindSong();
    // One playback step at the module clock: clocks and events due at the
    // current tick, then the next step queued at the next tick's sample.
    void PlaybackStep();
    // Every track has ended: loop, or send Stop and stop the engine half a second later.
    void SongEnded();
    void StopEngine();
    void TempoFromInput();
    void Send(std::uint32_t message) { midi_out.SendMidi(clock, message); }

    void OnChannelMessage(std::uint32_t message) override { Send(message); }
    void OnTempo(std::uint32_t microseconds_per_quarter) override;

    std::vector<std::uint8_t> file_bytes_;  // a disk file's bytes; an embedded file is read in place
    MidiSequence sequence_;
    int ticks_per_clock_ = 1;
    std::int64_t current_tick_ = 0;
    std::int64_t next_event_tick_ = 0;
    std::int64_t next_clock_tick_ = 0;
    double samples_per_tick_ = 0.0;
    double sample_carry_ = 0.0;
    bool started_ = false;
    bool stop_sent_ = false;
};

}  // namespace tf
