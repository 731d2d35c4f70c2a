#pragma once
// The test's side of a live session: a JACK client that sends MIDI from a
// schedule at exact frames and records what reaches its audio inputs, both
// counted from the first period after start().
//
// Threads: the test's thread except for the process callback; the schedule
// and the recording are handed over through `armed_` and `done_`.

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tf::test {

class JackTestServer;

struct ScheduledMidi {
    std::int64_t frame;  // from the first recorded frame
    std::uint8_t bytes[3];
};

class NoteRecordingClient {
public:
    // A MIDI output "midi_out" (flagged as a physical port when `physical_midi`,
    // as a hardware MIDI source is) and audio inputs "in_1", ...
    NoteRecordingClient(const JackTestServer& server, const std::string& name, int audio_inputs, bool physical_midi);
    ~NoteRecordingClient();
    NoteRecordingClient(const NoteRecordingClient&) = delete;
    NoteRecordingClient& operator=(const NoteRecordingClient&) = delete;

    jack_client_t* get() const { return client_; }
    std::string midi_port() const;
    std::string input_port(int index) const;

    // From the next period on, sends `events` (sorted by frame) and records
    // `frames` frames of every input.
    void start(std::vector<ScheduledMidi> events, std::int64_t frames);
    bool wait_until_recorded(std::chrono::milliseconds limit) const;
    const std::vector<float>& recording(int index) const { return recordings_[static_cast<std::size_t>(index)]; }
    // Periods whose frame time did not follow the previous period's: the
    // server skipped cycles (an overloaded machine).
    int skipped_periods() const { return skipped_periods_.load(); }

private:
    static int on_process(jack_nframes_t frames, void* self);
    int process(jack_nframes_t frames);

    jack_client_t* client_ = nullptr;
    jack_port_t* midi_out_ = nullptr;
    std::vector<jack_port_t*> inputs_;
    std::vector<ScheduledMidi> events_;
    std::vector<std::vector<float>> recordings_;
    std::int64_t frames_ = 0;
    std::int64_t position_ = 0;
    std::size_t next_event_ = 0;
    jack_nframes_t last_frame_time_ = 0;
    bool started_ = false;
    std::atomic<bool> armed_{false};
    std::atomic<bool> done_{false};
    std::atomic<int> skipped_periods_{0};
};

}  // namespace tf::test
