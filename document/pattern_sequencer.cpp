/*
 * Holds the step and drum sequencer data and turns one pattern at a time into timed MIDI events.
 * CPattSeq keeps the per-pattern step counts, song list, tempo and current pattern in atomics, and
 * every setter ends with touch() so the engine sees a new edit generation and rebuilds its next
 * bar. CStepSeq2 and CDrumSeq add the step records and their build_bar, which places events six
 * ticks per step. The audio thread reports position and beat through show_playing, and the editor
 * picks them up with follow_engine. Serialize writes the control's part, then the store, then the
 * patterns, and reading takes them in the same order.
 */
#include "document/pattern_sequencer.h"

#include <algorithm>
#include <stdexcept>

#include "document/archive.h"
#include "document/module_registry.h"

namespace tf {

namespace {

// MIDI status bytes with the channel bits zero, and the modulation wheel's controller number.
constexpr int NOTE_ON = 0x90;
constexpr int NOTE_OFF = 0x80;
constexpr int CONTROLLER = 0xB0;
constexpr int MODULATION_CONTROLLER = 1;

// Throws for a pattern or step outside 0..31; set_step_count passes index 0 to check the pattern
// alone.
void check_index(int pattern, int index) {
    if (pattern < 0 || pattern >= CPattSeq::PATTERN_COUNT || index < 0 || index >= CPattSeq::STEP_LIMIT)
        throw std::out_of_range("sequencer step " + std::to_string(pattern) + "/" + std::to_string(index));
}

// A stored count of steps: refused when negative; steps past the store's
// limit are read and dropped.
std::int32_t read_step_count(CArchive& ar) {
    // Returned unclamped because the caller must read every stored record to stay aligned with the
    // archive, even past STEP_LIMIT.
    const std::int32_t s = ar.ReadInt();
    if (s < 0) throw CArchiveException(ArchiveError::generic, "negative sequencer step count");
    return s;
}

}  // namespace

// --- Pattern store ------------------------------------------------------------

CPattSeq::CPattSeq(int kind) : sequencer_kind(kind) {
    // Every pattern starts at 16 steps and every song entry at -1, except the first, which plays
    // pattern 1.
    for (auto& c : step_counts_) c.store(DEFAULT_STEP_COUNT, std::memory_order_relaxed);
    for (auto& e : song_) e.store(-1, std::memory_order_relaxed);
    song_[0].store(1, std::memory_order_relaxed);
}

const ArchiveClass& CPattSeq::archive_class() const {
    static const ArchiveClass& cls = archive_class_named("CPattSeq");
    return cls;
}

void CPattSeq::set_current_pattern(std::int32_t p) {
    // -1 is kept as a valid value; anything above the store is pulled to 31, so 40 becomes 31.
    current_pattern_.store(std::clamp(p, -1, PATTERN_COUNT - 1), std::memory_order_relaxed);
    touch();
}

void CPattSeq::set_step_count(int pattern, std::int32_t steps) {
    check_index(pattern, 0);
    // Clamped to 0..32: 40 becomes 32, -3 becomes 0.
    step_counts_[static_cast<std::size_t>(pattern)].store(std::clamp(steps, 0, STEP_LIMIT), std::memory_order_relaxed);
    touch();
}

void CPattSeq::set_song_entry(int index, std::int32_t pattern) {
    if (index < 0 || index >= SONG_LENGTH) throw std::out_of_range("song entry " + std::to_string(index));
    song_[static_cast<std::size_t>(index)].store(pattern, std::memory_order_relaxed);
    // The stored length only grows: writing entry 50 into a song read with 10 entries makes it 51,
    // and entries 10..49 are then written back too.
    stored_song_length_ = std::max(stored_song_length_, index + 1);
    touch();
}

void CPattSeq::set_tempo(float bpm) {
    tempo_.store(bpm, std::memory_order_relaxed);
    touch();
}

std::int32_t CPattSeq::step_count(int pattern) const {
    if (!valid_pattern(pattern)) return 0;
    return step_counts_[static_cast<std::size_t>(pattern)].load(std::memory_order_relaxed);
}

std::int32_t CPattSeq::song_entry(int index) const {
    if (index < 0 || index >= SONG_LENGTH) return -1;
    return song_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
}

void CPattSeq::show_playing(std::int32_t song_entry_playing, std::int32_t beat_level) {
    // exchange stores the new value and returns the old one, so a change is seen in one step; when
    // both values change only one request is counted.
    const bool moved = playing_song_position_.exchange(song_entry_playing, std::memory_order_relaxed) != song_entry_playing;
    const bool beat = beat_level_.exchange(beat_level, std::memory_order_relaxed) != beat_level;
    if (moved || beat) refresh_requests_.fetch_add(1, std::memory_order_relaxed);
}

SequencerParameters& CPattSeq::panel_values() {
    // Made on first use and owned here; follow_engine only notifies it once it exists.
    if (!panel_values_) panel_values_ = std::make_unique<SequencerParameters>(*this);
    return *panel_values_;
}

void CPattSeq::follow_engine() {
    const std::uint32_t requests = refresh_requests();
    // Compared for equality only, so the counter wrapping round does no harm.
    if (requests == refreshes_seen_) return;
    refreshes_seen_ = requests;
    // The engine's position is clamped into 0..99 before it becomes the edited position.
    if (song_mode.load()) song_position = std::clamp(playing_song_position(), 0, SONG_LENGTH - 1);
    if (panel_values_) panel_values_->notify_all(1);
}

double CPattSeq::samples_per_tick(double sample_rate) const {
    // 24 ticks per beat: 120 beats per minute give sample_rate / 48.
    const double bpm = std::clamp(static_cast<double>(tempo()), 1.0, 300.0);
    // Ticks per second are bpm * 24 / 60 = bpm * 0.4; at 60 bpm and 44100 Hz a tick is 44100 / 24
    // = 1837.5 samples.
    return sample_rate / (bpm * 0.4);
}

void CPattSeq::Serialize(CArchive& ar) {
    // Readers must take the three parts in this order.
    CControl::Serialize(ar);
    serialize_store(ar);
    serialize_patterns(ar);
}

void CPattSeq::serialize_store(CArchive& ar) {
    if (ar.IsStoring()) {
        // Record order: the ignored word, tempo, song mode as 0 or 1, the song length, that many
        // entries, then the current pattern.
        ar.WriteInt(ignored_word);
        ar.WriteFloat(tempo());
        ar.WriteInt(song_mode.load() ? 1 : 0);
        ar.WriteInt(stored_song_length_);
        for (int i = 0; i < stored_song_length_; ++i) ar.WriteInt(song_entry(i));
        ar.WriteInt(current_pattern());
        return;
    }
    const int v = ar.archive_version();
    // Records older than version 18 carry 16 leading bytes that are skipped.
    if (v < 18) {
        std::uint8_t skipped[16];
        ar.ReadRaw(skipped, sizeof skipped);
    }
    ignored_word = ar.ReadInt();
    tempo_.store(ar.ReadFloat(), std::memory_order_relaxed);
    song_mode.store(ar.ReadInt() != 0);
    const std::int32_t n = ar.ReadInt();
    if (n < 0) throw CArchiveException(ArchiveError::generic, "negative song length");
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t entry = ar.ReadInt();
        // Entries past 100 are still read to keep the archive aligned, then dropped.
        if (i < SONG_LENGTH) song_[static_cast<std::size_t>(i)].store(entry, std::memory_order_relaxed);
    }
    // A short list leaves the rest of the song as it was made; the list is
    // written back at the length it was read.
    stored_song_length_ = std::min<std::int32_t>(n, SONG_LENGTH);
    // Only records from version 25 hold the current pattern; older ones leave the value the
    // constructor set.
    if (v >= 25) current_pattern_.store(std::min(ar.ReadInt(), PATTERN_COUNT - 1), std::memory_order_relaxed);
    // Loading counts as an edit, so the engine rebuilds from the data just read.
    touch();
}

// --- Step sequencer -----------------------------------------------------------

CStepSeq2::CStepSeq2() : CPattSeq(KIND_STEP) {}

const ArchiveClass& CStepSeq2::archive_class() const {
    static const ArchiveClass& cls = archive_class_named("CStepSeq2");
    return cls;
}

const SeqStep& CStepSeq2::step(int pattern, int index) const {
    check_index(pattern, index);
    return steps_[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(index)];
}

void CStepSeq2::set_step(int pattern, int index, const SeqStep& value) {
    check_index(pattern, index);
    steps_[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(index)] = value;
    touch();
}

void CStepSeq2::build_bar(std::int32_t p, SequencerBar& bar) const {
    bar.clear();
    // A pattern outside the store gives one empty step rather than a bar of length zero.
    if (p < 0 || !valid_pattern(p)) {
        bar.length = TICKS_PER_STEP;
        return;
    }
    const int n = step_count(p);
    if (n < 1) {
        // A bar of no length would never end: it lasts one empty step instead.
        bar.length = TICKS_PER_STEP;
        return;
    }
    const auto& steps = steps_[static_cast<std::size_t>(p)];
    // Starting at -1 makes the first step send its modulation unless that is -1; later steps send
    // it only when it changes.
    std::int32_t previous_modulation = -1;
    const SeqStep* sliding = nullptr;  // a slide step whose note still sounds
    // Step i starts at tick 6*i. A plain note ends on its step's last tick (t + 5). A slide note
    // keeps sounding: a following step with the same note ties to it and sends no note-on; a
    // different note sends its note-on, then the old note-off at the same tick; a rest ends it at
    // its own start. Example: 48 slide then 50 plain gives on 48 at 0, on 50 at 6, off 48 at 6,
    // off 50 at 11.
    for (int i = 0; i < n; ++i) {
        const SeqStep& s = steps[static_cast<std::size_t>(i)];
        const std::int32_t t = TICKS_PER_STEP * i;
        if (s.modulation != previous_modulation) {
            bar.add(t, pack_midi(CONTROLLER, MODULATION_CONTROLLER, s.modulation));
            previous_modulation = s.modulation;
        }
        if (s.note >= 0) {
            // Only the note number decides a tie; the velocity is not compared.
            const bool tied = sliding && sliding->note == s.note;
            if (!tied) bar.add(t, pack_midi(NOTE_ON, s.note, s.velocity));
            if (sliding && !tied) bar.add(t, pack_midi(NOTE_OFF, sliding->note, sliding->velocity));
            sliding = nullptr;
            if (s.slide) sliding = &s;
            else bar.add(t + TICKS_PER_STEP - 1, pack_midi(NOTE_OFF, s.note, s.velocity));
        } else if (sliding) {
            bar.add(t, pack_midi(NOTE_OFF, sliding->note, sliding->velocity));
            sliding = nullptr;
        }
    }
    bar.length = TICKS_PER_STEP * n;
    // A slide still sounding after the last step ends one tick past the bar, which grows by one:
    // 16 steps give a note-off at tick 97 and a length of 97.
    if (sliding) {
        bar.add(bar.length + 1, pack_midi(NOTE_OFF, sliding->note, sliding->velocity));
        bar.length += 1;
    }
}

// Only the step_count(p) steps in use are written, five ints each, so a count of zero writes no
// records.
void CStepSeq2::serialize_patterns(CArchive& ar) {
    if (ar.IsStoring()) {
        for (int p = 0; p < PATTERN_COUNT; ++p) {
            const std::int32_t s = step_count(p);
            ar.WriteInt(s);
            for (int i = 0; i < s; ++i) {
                const SeqStep& x = steps_[static_cast<std::size_t>(p)][static_cast<std::size_t>(i)];
                ar.WriteInt(x.note);
                ar.WriteInt(x.velocity);
                ar.WriteInt(x.modulation);
                ar.WriteInt(x.third);
                ar.WriteInt(x.slide ? 1 : 0);
            }
        }
        return;
    }
    const int v = ar.archive_version();
    for (int p = 0; p < PATTERN_COUNT; ++p) {
        const std::int32_t s = read_step_count(ar);
        // The count kept is clamped to 32, yet all s records are read; those past 32 are dropped
        // below.
        step_counts_[static_cast<std::size_t>(p)].store(std::min(s, STEP_LIMIT), std::memory_order_relaxed);
        for (std::int32_t i = 0; i < s; ++i) {
            SeqStep x;
            x.note = ar.ReadInt();
            x.velocity = ar.ReadInt();
            x.modulation = ar.ReadInt();
            x.third = ar.ReadInt();
            // Fields the record lacks keep SeqStep's defaults, so a step from an older record has
            // no slide.
            if (record_has_slide(v)) x.slide = ar.ReadInt() != 0;
            // Version 14 records carry one more int, read and thrown away.
            if (v == 14) ar.ReadInt();
            if (i < STEP_LIMIT) steps_[static_cast<std::size_t>(p)][static_cast<std::size_t>(i)] = x;
        }
    }
    touch();
}

// --- Drum sequencer -----------------------------------------------------------

const std::array<DrumInstrument, CDrumSeq::INSTRUMENT_COUNT>& CDrumSeq::instruments() {
    // Row k answers mask bit k; row 0 is the accent and its note is never sent.
    static const std::array<DrumInstrument, INSTRUMENT_COUNT> table{{
        {"AC", "Accent", 0},      {"BD", "Kick", 35},       {"SD", "Elec Snare", 38}, {"LT", "Low tom", 45},
        {"MT", "Mid tom", 47},    {"HT", "Hi tom", 50},     {"RS", "Rim shot", 37},   {"CP", "Clap", 39},
        {"CB", "Cow Bell", 56},   {"CR", "Crash", 49},      {"RD", "Ride", 51},       {"CH", "Closed HH", 42},
        {"OH", "Open HH", 46},    {"HC", "High Conga", 62}, {"LC", "Low Conga", 64},  {"TB", "Tamb", 54},
        {"CL", "Claves", 75},
    }};
    return table;
}

CDrumSeq::CDrumSeq() : CPattSeq(KIND_DRUM) {
    // A plain rock beat in sixteenths: kick on 1 and 3, kick and snare on 2
    // and 4, the open hi-hat on every off-beat eighth.
    static constexpr std::array<std::int32_t, DEFAULT_STEP_COUNT> beat{0x2, 0, 0x1000, 0, 0x6, 0, 0x1000, 0,
                                                                      0x2, 0, 0x1000, 0, 0x6, 0, 0x1000, 0};
    // All 32 patterns get the beat in their first 16 steps; the rest stay zero. Example: 0x6 sets
    // bits 1 and 2, kick and snare; 0x1000 sets bit 12, the open hi-hat.
    for (auto& pattern : masks_) std::copy(beat.begin(), beat.end(), pattern.begin());
    selected_instrument = 1;
}

const ArchiveClass& CDrumSeq::archive_class() const {
    static const ArchiveClass& cls = archive_class_named("CDrumSeq");
    return cls;
}

std::int32_t CDrumSeq::mask(int pattern, int index) const {
    check_index(pattern, index);
    return masks_[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(index)];
}

void CDrumSeq::set_mask(int pattern, int index, std::int32_t mask) {
    check_index(pattern, index);
    masks_[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(index)] = mask;
    touch();
}

void CDrumSeq::build_bar(std::int32_t p, SequencerBar& bar) const {
    bar.clear();
    // step_count gives 0 for a pattern outside the store, so it may be read before the range
    // check.
    const int n = step_count(p);
    if (p < 0 || !valid_pattern(p) || n < 1) {
        bar.length = TICKS_PER_STEP;
        return;
    }
    const auto& table = instruments();
    for (int i = 0; i < n; ++i) {
        const std::int32_t m = masks_[static_cast<std::size_t>(p)][static_cast<std::size_t>(i)];
        const std::int32_t t = TICKS_PER_STEP * i;
        // Bit 0 raises every note of the step to velocity 110; otherwise each plays at 90.
        const int velocity = (m & ACCENT) ? ACCENT_VELOCITY : PLAIN_VELOCITY;
        // Mask bits past the last instrument name no note and play nothing.
        for (int k = 1; k < INSTRUMENT_COUNT; ++k)
            if (m & (1 << k)) bar.add(t, pack_midi(NOTE_ON, table[static_cast<std::size_t>(k)].note, velocity));
        // The note-offs come one tick later, after every note-on of the step. Example: mask 0x6 at
        // step 4 sends on 35 and on 38 at tick 24, then off 35 and off 38 at tick 25.
        for (int k = 1; k < INSTRUMENT_COUNT; ++k)
            if (m & (1 << k)) bar.add(t + 1, pack_midi(NOTE_OFF, table[static_cast<std::size_t>(k)].note, velocity));
    }
    bar.length = TICKS_PER_STEP * n;
}

void CDrumSeq::serialize_patterns(CArchive& ar) {
    if (ar.IsStoring()) {
        for (int p = 0; p < PATTERN_COUNT; ++p) {
            const std::int32_t s = step_count(p);
            ar.WriteInt(s);
            // One int per step in use.
            for (int i = 0; i < s; ++i) ar.WriteInt(masks_[static_cast<std::size_t>(p)][static_cast<std::size_t>(i)]);
        }
        return;
    }
    for (int p = 0; p < PATTERN_COUNT; ++p) {
        const std::int32_t s = read_step_count(ar);
        // Same reading rule as the step sequencer: counts clamp to 32 but every stored mask is
        // read.
        step_counts_[static_cast<std::size_t>(p)].store(std::min(s, STEP_LIMIT), std::memory_order_relaxed);
        for (std::int32_t i = 0; i < s; ++i) {
            const std::int32_t m = ar.ReadInt();
            if (i < STEP_LIMIT) masks_[static_cast<std::size_t>(p)][static_cast<std::size_t>(i)] = m;
        }
    }
    touch();
}

// --- Texts --------------------------------------------------------------------

std::string sequencer_note_name(std::int32_t note) {
    static constexpr const char* names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Any negative note is a rest.
    if (note < 0) return "***";
    // The octave is note / 12: 48 gives C4, 61 gives C#5.
    return std::string(names[note % 12]) + std::to_string(note / 12);
}

// --- Bindings -----------------------------------------------------------------

namespace {

// Binds the archive class names at static initialisation. CStepSeq does not override
// archive_class, so a record read as CStepSeq is written back under CStepSeq2.
[[maybe_unused]] const bool classes_bound =
    bind_document_classes<CStepSeq2, CDrumSeq, CStepSeq>({"CStepSeq2", "CDrumSeq", "CStepSeq"});

template <class T>
std::unique_ptr<CDocOb> make_as(const Module_Info&) {
    // The module info is not used; each module of the type gets a default-built document.
    return std::make_unique<T>();
}

// Runs at static initialisation. Each bind comes before && all, so the second factory is bound
// even if the first bind fails; the result is true only when both succeed.
[[maybe_unused]] const bool pattern_sequencer_factories_bound = [] {
    module_registry& registry = module_registry::instance();
    bool all = registry.bind_document_factory("Step Sequencer", make_as<CStepSeq2>);
    all = registry.bind_document_factory("Drum Sequencer", make_as<CDrumSeq>) && all;
    return all;
}();

}  // namespace

}  // namespace tf
