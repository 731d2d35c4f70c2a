#pragma once
// The engine module of "Step Sequencer" and "Drum Sequencer". It plays the
// bars its document builds, tick by tick at 24 ticks per beat, sends MIDI
// timing clock with every tick, and transposes the step sequencer's notes by
// incoming notes. Its clock is one of three ("Clock Sync"):
// - "Internal": ticks are queued calls at the document's tempo, with a
//   fractional carry so that the tempo stays exact;
// - "MIDI In": every timing clock on "MIDI In" runs a tick, between Start
//   (or Continue) and Stop;
// - "Host": ticks fall where the host's song position (ppqPos, asked for each
//   stretch) crosses a multiple of 1/24 quarter note, while its transport
//   plays; a jump of the position (a locate or a loop of the host's cycle)
//   moves the pattern or song to the bar and tick that the new position gives.
//   A transport that starts sends Start (at the song's start) or Song
//   Position Pointer and Continue; one that stops ends the notes and sends Stop.
// Audio thread only, apart from the document's edits it reads (see CPattSeq).

#include <array>
#include <cstdint>
#include <string>

#include "document/pattern_sequencer.h"
#include "document/sequencer_bar.h"
#include "modules/ug_control.h"

namespace tf {

class ug_step_sequencer : public ug_control {
public:
    enum ClockSync : std::int16_t { SYNC_INTERNAL = 0, SYNC_MIDI_IN = 1, SYNC_HOST = 2 };
    static constexpr std::int32_t NOT_SOUNDING = 9999;
    static constexpr int TICKS_PER_BEAT = 24;

    ug_step_sequencer();
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_step_sequencer>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    void HandleEvent(ug_event* e) override;

    // ug_control: a program change or an edit reloads the bar at its end.
    void reload(int program, bool smooth) override;
    bool set_normalised(float) override { return false; }
    std::string value_text() const override { return {}; }
    float normalised() const override { return 0.0f; }

    // Plays one tick at engine time t. Audio thread.
    void RunTick(std::uint32_t t);

    std::int16_t clock_sync = SYNC_INTERNAL;
    // State the tests and the panel look at.
    std::int32_t song_position = 0;
    bool song_finished = false;
    std::int32_t beat_level = 0;
    bool external_clock_running = false;
    std::int32_t tick_in_bar = 0;
    std::int32_t transpose = 0;
    std::array<std::int32_t, 128> held{};
    const SequencerBar& current_bar() const { return *buffer_; }

private:
    struct Cursor {
        const SequencerBar* bar = nullptr;
        int next = 0;
        std::int32_t count = 0;
        bool has_event() const { return bar && next < bar->count; }
    };

    void NextBar();
    // Puts the sequence at host tick `host_tick` counted from the song's start.
    void Locate(std::int64_t host_tick, std::uint32_t t);
    // The transport started at host tick `host_tick`: Start from the song's
    // start, else Song Position Pointer and Continue.
    void AnnounceStart(std::int64_t host_tick, std::uint32_t t);
    void FireCursor(Cursor& c, std::uint32_t t);
    void SendEvent(std::uint32_t t, std::uint32_t message);
    void SendSystem(std::uint32_t t, std::uint32_t message);
    void AllNotesOff(std::uint32_t t);
    void ProcessMidi(std::uint32_t t, std::uint32_t message);
    void SetBeat(std::int32_t level);
    std::int32_t NoteChannel() const { return midi_in.channel < 0 ? 0 : midi_in.channel; }
    void internal_tick();
    void process_host_clock(int offset, int count);

    CPattSeq* document_ = nullptr;
    std::array<SequencerBar, 2> buffers_{};
    SequencerBar* buffer_ = &buffers_[0];
    std::array<Cursor, 2> cursors_{};
    Cursor* cursor_ = &cursors_[0];
    bool reload_requested_ = false;
    std::uint32_t seen_generation_ = 0;
    double carry_ = 0.0;
    // Host clock: whether the transport played at the last stretch, and the
    // host tick that follows the last one played (a different one is a jump).
    bool host_playing_ = false;
    bool announce_start_ = false;
    std::int64_t expected_host_tick_ = -1;
};

}  // namespace tf
