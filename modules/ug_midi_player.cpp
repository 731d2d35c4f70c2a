/*
 * Plays a Standard MIDI File by rescheduling its own PlaybackStep. Open loads the file, works out
 * ticks per timing clock, rewinds and queues the first step at the current clock. Each step sends
 * a timing clock and/or the events due at the current tick. It then jumps to the nearer of the
 * next clock tick and the next event tick and queues itself that many samples later. Tempo comes
 * from the Tempo input before start and from the file's tempo events afterwards, clamped to 10-300
 * bpm; time-based files ignore both. At the end the song either loops or sends Stop and asks the
 * engine to stop half a second later.
 */
#include "modules/ug_midi_player.h"

#include <algorithm>
#include <cmath>

#include "engine/audio_master.h"
#include "engine/module_registration.h"
#include "modules/midi_file.h"

namespace tf {

namespace {

ModuleClassRegistration<ug_midi_player> ug_midi_player_registration("MIDI Player");

// Standard MIDI real-time status bytes: timing clock, start and stop.
constexpr std::uint32_t kTimingClock = 0xF8;
constexpr std::uint32_t kStart = 0xFA;
constexpr std::uint32_t kStop = 0xFC;
constexpr int kClocksPerQuarter = 24;
// Input changes during the first samples are the graph settling, not the user.
constexpr std::uint32_t kSettleSamples = 10;
constexpr double kMinBpm = 10.0;
constexpr double kMaxBpm = 300.0;

}  // namespace

void ug_midi_player::ListInterface(InterfaceList& list) {
    list.emplace_back(&file_name, "File Name", DR_IN, PT_TEXT, "popcorn", "mid", PF_FILENAME,
                      "A MIDI filename(*.mid)");
    // The input reads volts / 10, so the default 12 V arrives as 1.2 and TempoFromInput turns that
    // into 120 bpm.
    list.emplace_back(nullptr, "Tempo", DR_IN, PT_AUDIO, "12", "16,5,16,5", PF_NON_VOICE_INPUT, "10V = 100 bpm");
    list.emplace_back(&midi_out, "MIDI Out", DR_OUT, PT_MIDI, "", "", 0, "");
    list.emplace_back(&ignore_tempo_changes, "Ignore MIDI tempo Changes", DR_PARAMETER, PT_BOOL, "0", "", 0,
                      "Tempo is usually set by the MIDI file, this setting overrides it.");
    list.emplace_back(&loop_mode, "Loop Mode", DR_PARAMETER, PT_BOOL, "0", "",
                      0, "Entire sequence loops from end, back to beginning");
}

void ug_midi_player::Open() {
    SetProcessFunction(&ug_base::SleepCheck);
    ug_base::Open();
    started_ = false;
    stop_sent_ = false;
    // If loading fails, no step is queued and the player stays silent.
    if (!LoadFile()) return;
    // For example, 480 ticks per quarter gives 20 ticks per clock. Divisions below 24 still give
    // 1.
    ticks_per_clock_ = std::max(1, sequence_.division() / kClocksPerQuarter);
    if (const double tps = sequence_.ticks_per_second(); tps > 0.0) {
        // A time-based file (the recorder writes milliseconds) keeps its own
        // clock whatever the tempo; timing clocks run as at 120 bpm.
        ticks_per_clock_ = std::max(1, static_cast<int>(std::lround(tps * 60.0 / (120.0 * kClocksPerQuarter))));
        samples_per_tick_ = static_cast<double>(sample_rate()) / tps;
    }
    RewindSong();
    QueueCall(clock, &ug_midi_player::PlaybackStep);
}

bool ug_midi_player::LoadFile() {
    sequence_.Clear();
    file_bytes_.clear();
    std::unique_ptr<ReadableFile> file = master->files().open_file(file_name, "mid");
    std::span<const std::uint8_t> bytes;
    if (file) {
        // Bytes already in memory are used directly. Otherwise the whole file is read, and a short
        // read leaves bytes empty so the error below is reported.
        bytes = file->bytes_in_memory();
        if (bytes.empty() && file->size() > 0 && file->size() <= kMaxMidiFileBytes) {
            file_bytes_.resize(static_cast<std::size_t>(file->size()));
            if (file->read(file_bytes_.data(), file_bytes_.size()) == file_bytes_.size()) bytes = file_bytes_;
        }
    }
    if (bytes.empty()) {
        ReportError("Cannot Find/Load this file.  Check your Audio Preferences MIDI path setting: " + file_name);
        return false;
    }
    const MidiSequence::LoadResult result = sequence_.Load(bytes);
    switch (result.status) {
        case MidiSequence::LoadStatus::not_a_midi_file:
            ReportError("This is NOT a Standard MIDI File");
            // Only this failure also asks the engine to stop.
            master->RequestStop();
            return false;
        case MidiSequence::LoadStatus::no_time_base:
            ReportError("This MIDI file has no time base (0 ticks per quarter note)");
            return false;
        case MidiSequence::LoadStatus::ok: break;
    }
    // One report for each unknown chunk skipped.
    for (int i = 0; i < result.unknown_chunks; ++i) ReportError("We've hit (and skipped over) an UNKNOWN CHUNK\n");
    if (result.dropped_tracks > 0)
        ReportError("This MIDI file has more than " + std::to_string(MidiSequence::kMaxTracks) +
                    " tracks: only the first " + std::to_string(MidiSequence::kMaxTracks) + " are played");
    if (result.missing_tracks > 0) ReportError("This MIDI file holds fewer tracks than its header declares");
    return true;
}

void ug_midi_player::RewindSong() {
    sequence_.Rewind();
    current_tick_ = 0;
    next_event_tick_ = 0;
    next_clock_tick_ = 0;
    sample_carry_ = 0.0;
}

void ug_midi_player::TempoFromInput() {
    // The input is a float: 12 V arrives as 1.20000005. Thousandths of a beat
    // per minute are finer than the input can say, and 120 stays 120.
    SetTempoBpm(std::round(static_cast<double>(GetValue(GetPlug(kTempo))) * 100.0 * 1000.0) / 1000.0);
}

void ug_midi_player::PlaybackStep() {
    // The input is read here only until Start has gone out; after that, changes arrive through
    // OnPlugStateChange.
    if (!started_) TempoFromInput();
    // Ticks are compared for equality, so a clock and events falling on the same tick are both
    // handled in this step, clock first.
    if (next_clock_tick_ == current_tick_) {
        Send(kTimingClock);
        next_clock_tick_ += ticks_per_clock_;
    }
    if (next_event_tick_ == current_tick_) {
        next_event_tick_ = sequence_.PlayDue(current_tick_, *this);
        if (next_event_tick_ == MidiSequence::kNoEvent) SongEnded();
    }
    if (!started_) {
        // Start follows the first clock and the events of tick 0.
        started_ = true;
        Send(kStart);
    }
    const std::int64_t next_stop = std::min(next_clock_tick_, next_event_tick_);
    // Fractions of a sample carry over to the next step. For example, 22.96875 samples per tick ×
    // 20 ticks = 459.375, so the next step comes 459 samples later and 0.375 is carried.
    const double samples = sample_carry_ + samples_per_tick_ * static_cast<double>(next_stop - current_tick_);
    const double whole = std::floor(samples);
    sample_carry_ = samples - whole;
    current_tick_ = next_stop;
    QueueCall(clock + static_cast<std::uint32_t>(whole), &ug_midi_player::PlaybackStep);
}

void ug_midi_player::SongEnded() {
    // A song of no length would rewind onto itself forever: it plays once.
    if (loop_mode && current_tick_ > 0) {
        // The clock keeps its phase across the loop: no second clock at this sample.
        const std::int64_t clock_ahead = next_clock_tick_ - current_tick_;
        // Rewinding sets the next event tick to 0, so the next step is queued 0 samples ahead and
        // tick 0's events play at once.
        RewindSong();
        next_clock_tick_ = clock_ahead;
    } else if (!stop_sent_) {
        stop_sent_ = true;
        Send(kStop);
        // The engine stop is requested half a second of samples after Stop is sent.
        QueueCall(clock + static_cast<std::uint32_t>(sample_rate() * 0.5f), &ug_midi_player::StopEngine);
    }
}

void ug_midi_player::StopEngine() { master->RequestStop(); }

void ug_midi_player::SetTempoBpm(double bpm) {
    // Time-based files keep their own rate, so tempo requests are ignored.
    if (sequence_.ticks_per_second() > 0.0) return;
    // Written as a negated comparison so that NaN, which fails every comparison, also becomes 10.
    if (!(bpm >= kMinBpm)) bpm = kMinBpm;  // also a NaN input
    bpm = std::min(bpm, kMaxBpm);
    const int division = std::max(1, sequence_.division());
    // For example, 44100 × 60 / (120 × 480) = 45.9375 samples per tick.
    samples_per_tick_ = static_cast<double>(sample_rate()) * 60.0 / (bpm * division);
}

void ug_midi_player::SetTempoMicroseconds(std::uint32_t microseconds_per_quarter) {
    if (sequence_.ticks_per_second() > 0.0) return;
    // The bounds are 200000 µs (300 bpm) and 6000000 µs (10 bpm). 500000 µs at a division of 480
    // gives 44100 × 0.5 / 480 = 45.9375, the same as 120 bpm.
    const double usec = std::clamp(static_cast<double>(microseconds_per_quarter), 60e6 / kMaxBpm, 60e6 / kMinBpm);
    const int division = std::max(1, sequence_.division());
    samples_per_tick_ = static_cast<double>(sample_rate()) * usec / (1e6 * division);
}

void ug_midi_player::OnTempo(std::uint32_t microseconds_per_quarter) {
    if (!ignore_tempo_changes) SetTempoMicroseconds(microseconds_per_quarter);
}

void ug_midi_player::OnPlugStateChange(std::uint32_t, UConnection* connection, int) {
    // Changes during the first kSettleSamples samples are ignored.
    if (clock <= kSettleSamples) return;
    // A new file name is only reported; it is loaded the next time Open runs.
    if (connection->to == GetPlug(kTempo)) TempoFromInput();
    else if (connection->to == GetPlug(kFileName))
        ReportError("Filename change will take effect next time you push 'Play'");
}

}  // namespace tf
