/*
 * A JACK client that plays scheduled MIDI events out of one MIDI port while recording its audio
 * inputs, for a set number of frames. The constructor registers the ports, installs the process
 * callback and activates the client. start() then hands it the events and the length. JACK's
 * process thread enters through on_process into process, which writes the events due in each
 * period and copies that period's input samples. Once the length is recorded it sets done_, which
 * wait_until_recorded polls from the test's thread. The only hand-over between the two threads is
 * the armed_ and done_ flags.
 */
#ifdef TF_TEST_JACK_PLAY

#include "tests/play/note_recording_client.h"

#include <jack/midiport.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "tests/play/jack_test_server.h"

namespace tf::test {

NoteRecordingClient::NoteRecordingClient(const JackTestServer& server, const std::string& name, int audio_inputs,
                                         bool physical_midi) {
    client_ = server.open_client(name);
    if (!client_) throw std::runtime_error("cannot open the test's JACK client " + name);
    unsigned long midi_flags = JackPortIsOutput;
    // Marks the MIDI port as physical and terminal when asked to.
    if (physical_midi) midi_flags |= JackPortIsPhysical | JackPortIsTerminal;
    midi_out_ = jack_port_register(client_, "midi_out", JACK_DEFAULT_MIDI_TYPE, midi_flags, 0);
    for (int c = 0; c < audio_inputs; ++c)
        inputs_.push_back(
            jack_port_register(client_, ("in_" + std::to_string(c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    // One recording buffer per audio input, in port order.
    recordings_.resize(inputs_.size());
    // On any failure the client is closed here and the constructor throws, since the destructor
    // will not run.
    if (!midi_out_ || std::count(inputs_.begin(), inputs_.end(), nullptr) > 0 ||
        jack_set_process_callback(client_, on_process, this) != 0 || jack_activate(client_) != 0) {
        jack_client_close(client_);
        throw std::runtime_error("cannot set up the test's JACK client " + name);
    }
}

NoteRecordingClient::~NoteRecordingClient() { jack_client_close(client_); }

std::string NoteRecordingClient::midi_port() const { return jack_port_name(midi_out_); }
std::string NoteRecordingClient::input_port(int index) const {
    return jack_port_name(inputs_[static_cast<std::size_t>(index)]);
}

// Resets the playing state, then sets armed_ last with release ordering. The process thread,
// reading armed_ with acquire ordering, then sees the new events, length and zeroed buffers.
void NoteRecordingClient::start(std::vector<ScheduledMidi> events, std::int64_t frames) {
    events_ = std::move(events);
    frames_ = frames;
    for (auto& r : recordings_) r.assign(static_cast<std::size_t>(frames), 0.0f);
    position_ = 0;
    next_event_ = 0;
    started_ = false;
    done_.store(false);
    armed_.store(true, std::memory_order_release);
}

// Polls done_ every 10 ms; it returns false when the limit passes first.
bool NoteRecordingClient::wait_until_recorded(std::chrono::milliseconds limit) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done_.load(std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// JACK calls this static function with the object's pointer, which the constructor registered.
int NoteRecordingClient::on_process(jack_nframes_t frames, void* self) {
    return static_cast<NoteRecordingClient*>(self)->process(frames);
}

int NoteRecordingClient::process(jack_nframes_t frames) {
    void* midi = jack_port_get_buffer(midi_out_, frames);
    // Cleared every period, including idle ones, so no leftover event is sent.
    jack_midi_clear_buffer(midi);
    if (!armed_.load(std::memory_order_acquire) || done_.load(std::memory_order_relaxed)) return 0;
    const jack_nframes_t frame_time = jack_last_frame_time(client_);
    // Each period's start should be exactly frames after the previous one. With 256 frames, a
    // start at 1000 should be followed by 1256; seeing 1512 instead counts one skipped period.
    if (started_ && frame_time != last_frame_time_ + frames) skipped_periods_.fetch_add(1);
    started_ = true;
    last_frame_time_ = frame_time;
    const std::int64_t end = position_ + frames;
    // Sends every event due before the end of this period; it assumes the events are sorted by
    // frame. The offset within the period is e.frame - position_, clamped to 0, so an event
    // already past goes out at the period's start. Each event is three bytes.
    for (; next_event_ < events_.size() && events_[next_event_].frame < end; ++next_event_) {
        const ScheduledMidi& e = events_[next_event_];
        jack_midi_event_write(midi, static_cast<jack_nframes_t>(std::max<std::int64_t>(e.frame - position_, 0)), e.bytes, 3);
    }
    // Limits the copy to the frames still wanted. With frames_ at 1000 and 256-frame periods, the
    // period at 768 copies only 232 frames.
    const std::int64_t count = std::min<std::int64_t>(frames, frames_ - position_);
    for (std::size_t c = 0; c < inputs_.size(); ++c) {
        const auto* in = static_cast<const float*>(jack_port_get_buffer(inputs_[c], frames));
        std::copy(in, in + count, recordings_[c].begin() + position_);
    }
    position_ = end;
    // Released after the last copy, so wait_until_recorded sees complete buffers once it sees
    // done_.
    if (position_ >= frames_) done_.store(true, std::memory_order_release);
    return 0;
}

}  // namespace tf::test

#endif
