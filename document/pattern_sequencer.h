#pragma once
// The documents of "Step Sequencer" and "Drum Sequencer": a store of 32
// patterns of up to 32 steps, a song list of 100 pattern numbers and a tempo.
// The editor thread edits them; the engine module builds one bar at a time
// from them on the audio thread (build_bar), reading whatever the pattern
// holds at that moment, and learns of edits and tempo changes through two
// single words (edit_generation, tempo).

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "document/control.h"
#include "document/sequencer_bar.h"
#include "document/sequencer_parameters.h"

namespace tf {

class CPattSeq : public CControl {
public:
    static constexpr int PATTERN_COUNT = 32;
    static constexpr int STEP_LIMIT = 32;
    static constexpr int SONG_LENGTH = 100;
    static constexpr int DEFAULT_STEP_COUNT = 16;
    static constexpr int TICKS_PER_STEP = 6;  // a step is a sixteenth note at 24 ticks per beat
    enum Kind { KIND_STEP = 0, KIND_DRUM = 1 };

    explicit CPattSeq(int kind);
    const ArchiveClass& archive_class() const override;
    void Serialize(CArchive& ar) override;

    // Fills `bar` with pattern p (a pattern outside the store gives an empty
    // bar of one step). Audio thread or editor thread; allocates nothing.
    virtual void build_bar(std::int32_t p, SequencerBar& bar) const = 0;

    // Editor thread. Each tells the engine module that its next bar is to be
    // built afresh.
    void set_current_pattern(std::int32_t p);
    void set_step_count(int pattern, std::int32_t steps);
    void set_song_entry(int index, std::int32_t pattern);
    void set_tempo(float bpm);
    // Any edit of the steps made by a subclass or the panel.
    void touch() { edit_generation_.fetch_add(1, std::memory_order_release); }

    std::int32_t current_pattern() const { return current_pattern_.load(std::memory_order_relaxed); }
    std::int32_t step_count(int pattern) const;
    std::int32_t song_entry(int index) const;
    float tempo() const { return tempo_.load(std::memory_order_relaxed); }
    // Any thread: the engine compares it with the value it saw at its last bar.
    std::uint32_t edit_generation() const { return edit_generation_.load(std::memory_order_acquire); }
    // Samples per tick at 24 ticks per beat, the tempo clamped to 1...300.
    double samples_per_tick(double sample_rate) const;

    // What the engine module shows on the panel: the song entry it plays and
    // its beat level (0 or 100). Written on the audio thread, read by the
    // panel, which tolerates a value one tick old; each change counts one
    // refresh request.
    void show_playing(std::int32_t song_entry_playing, std::int32_t beat_level);
    std::int32_t playing_song_position() const { return playing_song_position_.load(std::memory_order_relaxed); }
    std::int32_t beat_level() const { return beat_level_.load(std::memory_order_relaxed); }
    std::uint32_t refresh_requests() const { return refresh_requests_.load(std::memory_order_relaxed); }

    // Record details kept so that a patch writes back as it was read: a word
    // the reader ignores, and how many song entries the record holds (the
    // whole list unless the patch was written with fewer).
    std::int32_t ignored_word = 0;
    std::int32_t stored_song_length() const { return stored_song_length_; }
    void set_stored_song_length(std::int32_t n) { stored_song_length_ = std::clamp(n, 0, SONG_LENGTH); }

    // The named values the panel edits ("BPM", "Pattern", "Note" ...).
    // Editor thread.
    SequencerParameters& panel_values();
    // The panel's refresh: with song mode on, the edited song position
    // follows the one the engine plays; the values are told when the engine
    // asked for a refresh since the last call. Editor thread.
    void follow_engine();

    std::int32_t song_position = 0;  // the song entry being played or edited (0-99)
    std::int32_t selected_step = 0;  // the step the panel edits
    std::atomic<bool> song_mode{false};  // "Song Mode" when set, else "Patt Mode"
    const int sequencer_kind;

protected:
    // The step data after the pattern store's own part.
    virtual void serialize_patterns(CArchive& ar) = 0;
    static bool valid_pattern(std::int32_t p) { return p >= 0 && p < PATTERN_COUNT; }

    std::array<std::atomic<std::int32_t>, PATTERN_COUNT> step_counts_;

private:
    void serialize_store(CArchive& ar);

    std::atomic<float> tempo_{120.0f};
    std::array<std::atomic<std::int32_t>, SONG_LENGTH> song_;
    std::atomic<std::int32_t> current_pattern_{1};
    std::atomic<std::uint32_t> edit_generation_{0};
    std::atomic<std::int32_t> playing_song_position_{0};
    std::atomic<std::int32_t> beat_level_{0};
    std::atomic<std::uint32_t> refresh_requests_{0};
    std::uint32_t refreshes_seen_ = 0;
    std::unique_ptr<SequencerParameters> panel_values_;
    std::int32_t stored_song_length_ = SONG_LENGTH;
};

// One step of the step sequencer.
struct SeqStep {
    std::int32_t note = 48;  // below 0: a rest
    std::int32_t velocity = 100;
    std::int32_t third = 1;  // stored, not played
    std::int32_t modulation = 0;  // the value of controller 1
    bool slide = false;  // the note sounds on into the next step
};

class CStepSeq2 : public CPattSeq {
public:
    CStepSeq2();
    const ArchiveClass& archive_class() const override;
    void build_bar(std::int32_t p, SequencerBar& bar) const override;

    // Editor thread; an index outside the store throws std::out_of_range.
    const SeqStep& step(int pattern, int index) const;
    void set_step(int pattern, int index, const SeqStep& value);

protected:
    void serialize_patterns(CArchive& ar) override;
    // The older record has no slide flag.
    virtual bool record_has_slide(int archive_version) const { return archive_version >= 23; }

private:
    std::array<std::array<SeqStep, STEP_LIMIT>, PATTERN_COUNT> steps_{};
};

// The older class of the step sequencer: read as it was stored, written back
// as a CStepSeq2 (the class that replaced it).
class CStepSeq : public CStepSeq2 {
protected:
    bool record_has_slide(int) const override { return false; }
};

// One row of the drum sequencer: mask bit k plays instrument k.
struct DrumInstrument {
    const char* short_label;
    const char* name;
    int note;  // 0 for the accent row
};

class CDrumSeq : public CPattSeq {
public:
    static constexpr int INSTRUMENT_COUNT = 17;  // the accent row and 16 instruments
    static constexpr std::int32_t ACCENT = 0x1;
    static constexpr int ACCENT_VELOCITY = 110;
    static constexpr int PLAIN_VELOCITY = 90;
    static const std::array<DrumInstrument, INSTRUMENT_COUNT>& instruments();

    CDrumSeq();
    const ArchiveClass& archive_class() const override;
    void build_bar(std::int32_t p, SequencerBar& bar) const override;

    // Editor thread; an index outside the store throws std::out_of_range.
    std::int32_t mask(int pattern, int index) const;
    void set_mask(int pattern, int index, std::int32_t mask);

    std::int32_t selected_instrument = 1;

protected:
    void serialize_patterns(CArchive& ar) override;

private:
    std::array<std::array<std::int32_t, STEP_LIMIT>, PATTERN_COUNT> masks_{};
};

// The note name the "Note" parameter shows: "C4" for 48, "***" for a rest.
std::string sequencer_note_name(std::int32_t note);

}  // namespace tf
