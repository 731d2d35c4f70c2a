/*
 * Plays the bars that the CPattSeq document builds as MIDI, one tick at a time. Ticks come from
 * one of three clocks: queued internal calls, incoming MIDI clock, or the host's ppq position.
 * Each tick goes through RunTick, which sends a timing clock, fires two cursors over bar event
 * lists, flashes the beat light and calls NextBar at the bar's end. NextBar picks the pattern and
 * alternates between two bar buffers, so a cursor still finishing the old bar keeps reading it.
 * SendEvent records each note's transpose in held, so its note-off and AllNotesOff use the same
 * shift.
 */
#include "modules/ug_step_sequencer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/pin_types.h"
#include "engine/audio_master.h"
#include "engine/module_registration.h"
#include "engine/time_info.h"

namespace tf {

namespace {

// Both module names register the same class.
ModuleClassRegistration<ug_step_sequencer> step_registration("Step Sequencer");
ModuleClassRegistration<ug_step_sequencer> drum_registration("Drum Sequencer");

// System messages go out packed with the status in the low byte. Song Position carries its 14-bit
// value in the next two bytes, as AnnounceStart builds it.
constexpr std::uint32_t MIDI_SONG_POSITION = 0xF2;
constexpr std::uint32_t MIDI_CLOCK = 0xF8;
constexpr std::uint32_t MIDI_START = 0xFA;
constexpr std::uint32_t MIDI_CONTINUE = 0xFB;
constexpr std::uint32_t MIDI_STOP = 0xFC;
// Bit tested in the host time info flags to tell a playing transport.
constexpr std::int32_t TRANSPORT_PLAYING = 0x2;
constexpr std::int32_t BEAT_ON = 100;
constexpr std::int32_t BEAT_FLASH_PERIOD = 48;  // ticks: the beat light turns on every second beat
constexpr std::int32_t BEAT_FLASH_LENGTH = 12;
// A bar with no document or no length lasts this long, so ticks still reach NextBar.
constexpr std::int32_t EMPTY_BAR_LENGTH = CPattSeq::TICKS_PER_STEP;
// No real tick equals this value, so the next tick played after it always goes through Locate.
constexpr std::int64_t NO_HOST_TICK = std::numeric_limits<std::int64_t>::min();
// Host positions closer than this (in samples) to a tick count as on it, so
// that rounding in the position arithmetic never moves a tick a sample late.
constexpr double HOST_TICK_TOLERANCE = 1e-6;
constexpr double MAX_HOST_TEMPO = 1000.0;
constexpr double MAX_HOST_PPQ = 1e12;

// Keeps a transposed note inside MIDI's 0..127; note 120 transposed by +12 gives 127.
int clamp_note(int n) { return std::clamp(n, 0, 127); }

}  // namespace

ug_step_sequencer::ug_step_sequencer() {
    // -1 is the "All" entry of the Channel pin, for which NoteChannel sends on channel 0.
    midi_in.channel = -1;
    // A note-off for a note never started is dropped by SendEvent, so every slot starts as not
    // sounding.
    held.fill(NOT_SOUNDING);
}

void ug_step_sequencer::ListInterface(InterfaceList& list) {
    list.emplace_back(&midi_in.channel, "Channel", DR_IN, PT_ENUM, "-1",
                      "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", PF_VOICE_INPUT | PF_FLAG_002, "MIDI Channel");
    list.emplace_back(&midi_in, "MIDI In", DR_IN, PT_MIDI, "0", "", 0,
                      "Used to Sync tempo to an external MIDI clock source.");
    list.emplace_back(&ignore_program_change, "Ignore Program Change", DR_PARAMETER, PT_BOOL, "0", "", 0,
                      "Prevents this responding to patch changes from 'Patch Select' module");
    list.emplace_back(&midi_out, "MIDI Out", DR_OUT, PT_MIDI, "", "", 0,
                      "Connect this to a Synth.  Also outputs MIDI time sync info.");
    // The enum text order matches ClockSync: 0 internal, 1 MIDI In, 2 host.
    list.emplace_back(&clock_sync, "Clock Sync", DR_PARAMETER, PT_ENUM, "0", "Internal,MIDI In,Host", 0,
                      "Synchronise Timing to MIDI Input, or Self-Generate Timing");
}

void ug_step_sequencer::Open() {
    ug_base::Open();
    // Without a CPattSeq document, every bar is an empty bar of EMPTY_BAR_LENGTH ticks.
    document_ = dynamic_cast<CPattSeq*>(document_module);
    // Taken now so that the first NextBar does not count the current edits as new ones.
    if (document_) seen_generation_ = document_->edit_generation();
    for (SequencerBar& b : buffers_) {
        b.clear();
        b.pattern = SequencerBar::NO_PATTERN;
    }
    buffer_ = &buffers_[0];
    cursors_ = {};
    cursor_ = &cursors_[0];
    held.fill(NOT_SOUNDING);
    song_position = 0;
    song_finished = false;
    external_clock_running = false;
    host_playing_ = false;
    expected_host_tick_ = NO_HOST_TICK;
    carry_ = 0.0;
    // Builds the first bar before any clock runs; in song mode this already advances song_position
    // to 1.
    NextBar();
    switch (clock_sync) {
        case SYNC_INTERNAL:
            // The first tick runs at the current clock; internal_tick then queues each following
            // one.
            QueueCall(clock, &ug_step_sequencer::internal_tick);
            SendSystem(clock, MIDI_START);
            SetProcessFunction(&ug_base::SleepCheck);
            break;
        // Host sync polls the host's time info on each processed stretch.
        case SYNC_HOST: SetProcessFunction(&ug_step_sequencer::process_host_clock); break;
        // MIDI In sync needs no process function: ticks arrive as events through HandleEvent.
        default: SetProcessFunction(&ug_base::SleepCheck); break;
    }
}

// Only sets a flag; NextBar rebuilds the bar at the bar's end, so a bar never changes under its
// cursor mid-way.
void ug_step_sequencer::reload(int, bool) { reload_requested_ = true; }

void ug_step_sequencer::HandleEvent(ug_event* e) {
    if (e->type == UET_MIDI) ProcessMidi(e->time, static_cast<std::uint32_t>(e->value1));
    else ug_control::HandleEvent(e);
}

// --- Bars ---------------------------------------------------------------------

void ug_step_sequencer::NextBar() {
    tick_in_bar = 0;
    // Outside song mode, the document's current pattern plays; with no document, -1 gives an empty
    // bar.
    std::int32_t p = document_ ? document_->current_pattern() : -1;
    if (document_ && document_->song_mode.load(std::memory_order_relaxed) && !song_finished) {
        // The position starts at 0, so a song plays from its second entry on.
        ++song_position;
        const std::int32_t entry = document_->song_entry(song_position);
        // The song ends at its last slot or at the first negative entry; after that, pattern -1
        // plays.
        if (song_position >= CPattSeq::SONG_LENGTH || entry < 0) {
            song_finished = true;
            reload_requested_ = false;
            p = -1;
        } else {
            p = entry;
        }
    }
    // If cursors_[0] still has events of the bar just ended, it keeps finishing them and the new
    // bar takes cursors_[1].
    cursor_ = cursors_[0].has_event() ? &cursors_[1] : &cursors_[0];
    if (document_) {
        const std::uint32_t generation = document_->edit_generation();
        if (generation != seen_generation_) {
            seen_generation_ = generation;
            reload_requested_ = true;
        }
    }
    if (p != buffer_->pattern || reload_requested_) {
        // Writing to the other buffer keeps the bar an unfinished cursor reads intact. For
        // patterns A, B, A, the third bar finds A still in its buffer and skips the rebuild.
        buffer_ = buffer_ == &buffers_[0] ? &buffers_[1] : &buffers_[0];
        if (buffer_->pattern != p || reload_requested_) {
            if (document_) {
                document_->build_bar(p, *buffer_);
            } else {
                buffer_->clear();
                buffer_->length = EMPTY_BAR_LENGTH;
            }
            buffer_->pattern = p;
            reload_requested_ = false;
        }
    }
    // A bar that never reached its end would stop the sequence.
    if (buffer_->length < 1) buffer_->length = EMPTY_BAR_LENGTH;
    *cursor_ = Cursor{buffer_, 0, 0};
    if (document_) document_->show_playing(song_position, beat_level);
}

void ug_step_sequencer::Locate(std::int64_t host_tick, std::uint32_t t) {
    // Notes sounding before a jump are ended, since their note-offs will not be reached.
    AllNotesOff(t);
    song_position = 0;
    song_finished = false;
    // A negative host tick counts as the song's start.
    std::int64_t remaining = std::max<std::int64_t>(host_tick, 0);
    for (;;) {
        // Both cursors are cleared, so no event of a bar left behind fires after the jump.
        cursors_ = {};
        NextBar();
        const std::int64_t length = buffer_->length;
        if (remaining < length) break;
        // Without a document, outside song mode, or after the song's end, each bar is the same
        // pattern, so the position wraps. For 96-tick bars, tick 250 gives 250 % 96 = 58.
        const bool repeats = !document_ || !document_->song_mode.load(std::memory_order_relaxed) || song_finished;
        if (repeats) {
            // From here on every bar is the same pattern.
            remaining %= length;
            break;
        }
        remaining -= length;
    }
    tick_in_bar = static_cast<std::int32_t>(remaining);
    // Events before the position are passed over; those at it play with the tick.
    std::int32_t at = 0;
    // Deltas count ticks since the previous event. For events at ticks 0, 10 and 20, tick 15 skips
    // the first two, leaving at = 10 and count = 5, so the third fires 5 ticks later.
    while (cursor_->has_event() && at + cursor_->bar->events[static_cast<std::size_t>(cursor_->next)].delta < tick_in_bar) {
        at += cursor_->bar->events[static_cast<std::size_t>(cursor_->next)].delta;
        ++cursor_->next;
    }
    cursor_->count = tick_in_bar - at;
}

// --- Ticks --------------------------------------------------------------------

void ug_step_sequencer::RunTick(std::uint32_t t) {
    SendSystem(t, MIDI_CLOCK);
    // Each tick fires both cursors: the new bar's and any remainder of the previous bar's.
    FireCursor(cursors_[1], t);
    FireCursor(cursors_[0], t);
    // The light goes on at ticks 0, 48 and so on of the bar, and off 12 ticks after each.
    if (tick_in_bar % BEAT_FLASH_PERIOD == 0) SetBeat(BEAT_ON);
    else if (tick_in_bar % BEAT_FLASH_PERIOD == BEAT_FLASH_LENGTH) SetBeat(0);
    // The bar ends after its last tick has played, so tick_in_bar never reaches buffer_->length.
    if (++tick_in_bar >= buffer_->length) NextBar();
}

// Events with delta 0 fire on the same tick. Count restarts at 0 after each event, so for deltas
// 0, 0 and 6, two events fire at once and the third fires 6 ticks later.
void ug_step_sequencer::FireCursor(Cursor& c, std::uint32_t t) {
    // A count past its event (a bar rebuilt under a cursor) plays it at once.
    while (c.has_event() && c.bar->events[static_cast<std::size_t>(c.next)].delta <= c.count) {
        const std::uint32_t message = c.bar->events[static_cast<std::size_t>(c.next)].message;
        ++c.next;
        c.count = 0;
        SendEvent(t, message);
    }
    // An exhausted cursor stops counting; NextBar may give it a new bar.
    if (c.has_event()) ++c.count;
}

void ug_step_sequencer::internal_tick() {
    RunTick(clock);
    // Once Clock Sync is no longer internal, the chain of queued calls ends here.
    if (clock_sync != SYNC_INTERNAL) return;
    // The fallback is 48 ticks a second: 120 beats a minute at 24 ticks a beat.
    const double per_tick = document_ ? document_->samples_per_tick(sample_rate()) : sample_rate() / 48.0;
    const double x = per_tick + carry_;
    // The fraction carries over, so the tick times average exactly per_tick. At 918.75, the steps
    // are 918, 919, 919 and 920, which is 3676 samples for 4 ticks.
    carry_ = x - std::floor(x);
    QueueCall(clock + static_cast<std::uint32_t>(x), &ug_step_sequencer::internal_tick);
}

void ug_step_sequencer::process_host_clock(int, int count) {
    const EngineTimeInfo* info = master->GetTimeInfo(TIME_PPQ_POS_VALID);
    // A position or tempo no host means (not a number, far beyond any song,
    // thousands of beats a minute) counts as a stopped transport.
    const bool playing = info && (info->flags & TRANSPORT_PLAYING) && info->tempo > 0 &&
                         info->tempo <= MAX_HOST_TEMPO && std::isfinite(info->ppqPos) &&
                         std::fabs(info->ppqPos) < MAX_HOST_PPQ;
    if (!playing) {
        if (host_playing_) {
            host_playing_ = false;
            AllNotesOff(clock);
            SendSystem(clock, MIDI_STOP);
        }
        return;
    }
    const bool starting = !host_playing_;
    host_playing_ = true;
    // Position in ticks at the stretch's first sample, and ticks per sample.
    const double per_sample = info->tempo * TICKS_PER_BEAT / (60.0 * sample_rate());
    // ppqPos describes the block's start, and this stretch may begin later in the block.
    const auto into_block = static_cast<double>(static_cast<std::int32_t>(clock - master->block_start));
    const double first = info->ppqPos * TICKS_PER_BEAT + per_sample * into_block;
    // Tick k falls on the first sample at or after its position.
    auto offset_of = [&](std::int64_t k) {
        // With first = 10.5 and 0.001 ticks a sample, tick 11 falls ceil(500 - 1e-6) = 500 samples
        // in.
        return std::ceil((static_cast<double>(k) - first) / per_sample - HOST_TICK_TOLERANCE);
    };
    // Starts at the tick just before the position and steps past any tick that fell before this
    // stretch; first = 10.5 starts at tick 11.
    std::int64_t k = static_cast<std::int64_t>(std::floor(first));
    while (offset_of(k) < 0) ++k;
    if (starting) {
        announce_start_ = true;
        // Forces a Locate on the first tick played after the transport starts.
        expected_host_tick_ = NO_HOST_TICK;
    }
    for (; offset_of(k) < count; ++k) {
        const std::uint32_t t = clock + static_cast<std::uint32_t>(offset_of(k));
        if (k < 0) {
            // Before the song's start (a pre-roll) nothing plays.
            expected_host_tick_ = NO_HOST_TICK;
            continue;
        }
        // Held back through a pre-roll, so Start or Continue goes out with the first tick at or
        // after the song's start.
        if (announce_start_) {
            AnnounceStart(k, t);
            announce_start_ = false;
        }
        // A host loop from tick 383 back to 0 gives k = 0 where 384 was expected, so the sequence
        // relocates.
        if (k != expected_host_tick_) Locate(k, t);
        RunTick(t);
        expected_host_tick_ = k + 1;
    }
}

void ug_step_sequencer::AnnounceStart(std::int64_t host_tick, std::uint32_t t) {
    if (host_tick == 0) {
        SendSystem(t, MIDI_START);
        return;
    }
    // Elsewhere in the song: its position in sixteenth notes, then Continue.
    const auto sixteenths = static_cast<std::uint32_t>(std::min<std::int64_t>(host_tick / 6, 0x3FFF));
    // The low 7 bits go in the second byte and the high 7 in the third; 16 gives F2 10 00.
    SendSystem(t, MIDI_SONG_POSITION | ((sixteenths & 0x7F) << 8) | (((sixteenths >> 7) & 0x7F) << 16));
    SendSystem(t, MIDI_CONTINUE);
}

// --- MIDI ---------------------------------------------------------------------

void ug_step_sequencer::SendEvent(std::uint32_t t, std::uint32_t message) {
    const std::uint32_t status = message & 0xFF;
    // System messages pass unchanged, without a channel.
    if (status >= 0xF0) {
        SendSystem(t, message);
        return;
    }
    // The bar's own channel is replaced by NoteChannel() in every channel message.
    const auto channel = static_cast<std::uint32_t>(NoteChannel());
    const std::uint32_t kind = status & 0xF0;
    const int note = static_cast<int>((message >> 8) & 0x7F);
    const std::uint32_t rest = message & 0xFF0000;
    if (kind == 0x90) {
        // The shift is stored under the untransposed note. If transpose changes while a note
        // sounds, its note-off still ends the note that was started: 60 at +5 starts 65, and the
        // note-off later ends 65.
        held[static_cast<std::size_t>(note)] = transpose;
        message = (0x90 | channel) | (static_cast<std::uint32_t>(clamp_note(note + transpose)) << 8) | rest;
    } else if (kind == 0x80) {
        const std::int32_t shift = held[static_cast<std::size_t>(note)];
        // A note that is not sounding (silenced by Stop or a locate) has
        // nothing to end.
        if (shift == NOT_SOUNDING) return;
        held[static_cast<std::size_t>(note)] = NOT_SOUNDING;
        message = (0x80 | channel) | (static_cast<std::uint32_t>(clamp_note(note + shift)) << 8) | rest;
    } else {
        // Other channel messages keep both data bytes and take the new channel.
        message = (status | channel) | (message & 0xFFFF00);
    }
    midi_out.SendMidi(t, message);
}

void ug_step_sequencer::SendSystem(std::uint32_t t, std::uint32_t message) { midi_out.SendMidi(t, message); }

void ug_step_sequencer::AllNotesOff(std::uint32_t t) {
    const auto channel = static_cast<std::uint32_t>(NoteChannel());
    for (int n = 0; n < 128; ++n) {
        std::int32_t& shift = held[static_cast<std::size_t>(n)];
        if (shift == NOT_SOUNDING) continue;
        // The note-off has a zero third byte.
        midi_out.SendMidi(t, (0x80 | channel) | (static_cast<std::uint32_t>(clamp_note(n + shift)) << 8));
        shift = NOT_SOUNDING;
    }
}

void ug_step_sequencer::ProcessMidi(std::uint32_t t, std::uint32_t message) {
    const std::uint32_t status = message & 0xFF;
    if ((status & 0xF0) == 0x90) {
        // Any note-on, on any channel and in any clock mode, sets the transpose relative to note
        // 60; note 64 gives +4.
        transpose = static_cast<std::int32_t>((message >> 8) & 0x7F) - 60;
        return;
    }
    // Other channel messages are ignored, and system messages count only when synced to MIDI In.
    if (status < 0xF0 || clock_sync != SYNC_MIDI_IN) return;
    switch (status) {
        case MIDI_CLOCK:
            if (external_clock_running) RunTick(t);
            break;
        case MIDI_START:
            external_clock_running = true;
            AllNotesOff(t);
            // Start rewinds the current bar to its first tick and does not rebuild it or return to
            // the song's first entry.
            cursor_->next = 0;
            cursor_->count = 0;
            tick_in_bar = 0;
            SendSystem(t, MIDI_START);
            break;
        case MIDI_CONTINUE:
            // Continue resumes from the present position with nothing reset.
            SendSystem(t, MIDI_CONTINUE);
            external_clock_running = true;
            break;
        case MIDI_STOP:
            external_clock_running = false;
            SendSystem(t, MIDI_STOP);
            AllNotesOff(t);
            break;
        default: break;
    }
}

void ug_step_sequencer::SetBeat(std::int32_t level) {
    // The document is told only when the level changes, not on every tick.
    if (level == beat_level) return;
    beat_level = level;
    if (document_) document_->show_playing(song_position, beat_level);
}

}  // namespace tf
