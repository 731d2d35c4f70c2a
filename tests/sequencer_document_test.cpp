// The sequencers' pattern store: the bars it builds from steps and drum
// masks, its archive record across versions, and its patch text.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "document/container.h"
#include "document/patch_text.h"
#include "document/pattern_sequencer.h"
#include "document/tessaform_doc.h"
#include "document_test_support.h"

namespace tf {
namespace {

// (absolute tick, status, note, velocity) of each event of a bar.
using BarEvent = std::tuple<int, int, int, int>;

// Turns a bar's delta-timed events into absolute ticks, taking the status from the low byte, the
// note from bits 8 to 14 and the velocity from bits 16 to 22.
std::vector<BarEvent> events_of(const SequencerBar& bar) {
    std::vector<BarEvent> out;
    int tick = 0;
    for (int i = 0; i < bar.count; ++i) {
        const SequencerEvent& e = bar.events[static_cast<std::size_t>(i)];
        // Each delta counts from the event before, so the running sum is the event's tick.
        tick += e.delta;
        out.emplace_back(tick, static_cast<int>(e.message & 0xFF), static_cast<int>((e.message >> 8) & 0x7F),
                         static_cast<int>((e.message >> 16) & 0x7F));
    }
    return out;
}

// Drops the modulation controller events (status 0xB0) so cases compare notes alone.
std::vector<BarEvent> notes_of(const SequencerBar& bar) {
    std::vector<BarEvent> out;
    for (const BarEvent& e : events_of(bar))
        if (std::get<1>(e) != 0xB0) out.push_back(e);
    return out;
}

// --- Bars -----------------------------------------------------------------------

TEST(SequencerBars, SixteenPlainStepsGiveOnsAndOffsOverFourBeats) {
    CStepSeq2 seq;
    SequencerBar bar;
    seq.build_bar(1, bar);
    // 16 steps of 6 ticks each make 96, four beats of 24.
    EXPECT_EQ(bar.length, 96);
    const auto events = events_of(bar);
    // One modulation message plus a note-on and a note-off for each of the 16 steps.
    ASSERT_EQ(events.size(), 33u);
    EXPECT_EQ(events[0], BarEvent(0, 0xB0, 1, 0)) << "the first step sets the modulation";
    for (int i = 0; i < 16; ++i) {
        // Step i starts at tick 6 i and ends one tick before the next step: step 3 plays from 18
        // to 23.
        EXPECT_EQ(events[static_cast<std::size_t>(1 + 2 * i)], BarEvent(6 * i, 0x90, 48, 100));
        EXPECT_EQ(events[static_cast<std::size_t>(2 + 2 * i)], BarEvent(6 * i + 5, 0x80, 48, 100));
    }
}

struct SlideCase {
    const char* name;
    std::vector<SeqStep> steps;
    int length;
    std::vector<BarEvent> notes;
};

// In order: a slide into the same note keeps one note sounding and ends it with the last step's
// velocity; a slide into another note starts the new one before ending the old; a rest (note -1)
// ends the slide at its own tick; a slide on the last step holds to tick 13, and the bar grows
// from 12 to 13 to fit it.
TEST(SequencerBars, SlidesTieRestsEndAndTheLastSlideLengthensTheBar) {
    const SeqStep rest{-1, 100, 1, 0, false};
    const std::vector<SlideCase> cases{
        {"same note slides on", {{60, 100, 1, 0, true}, {60, 90, 1, 0, false}}, 12,
         {{0, 0x90, 60, 100}, {11, 0x80, 60, 90}}},
        {"another note takes over", {{60, 100, 1, 0, true}, {62, 90, 1, 0, false}}, 12,
         {{0, 0x90, 60, 100}, {6, 0x90, 62, 90}, {6, 0x80, 60, 100}, {11, 0x80, 62, 90}}},
        {"a rest ends the slide", {{60, 100, 1, 0, true}, rest, {64, 80, 1, 0, false}}, 18,
         {{0, 0x90, 60, 100}, {6, 0x80, 60, 100}, {12, 0x90, 64, 80}, {17, 0x80, 64, 80}}},
        {"the last step slides", {{60, 100, 1, 0, false}, {62, 100, 1, 0, true}}, 13,
         {{0, 0x90, 60, 100}, {5, 0x80, 60, 100}, {6, 0x90, 62, 100}, {13, 0x80, 62, 100}}},
    };
    for (const SlideCase& c : cases) {
        SCOPED_TRACE(c.name);
        CStepSeq2 seq;
        seq.set_step_count(3, static_cast<int>(c.steps.size()));
        for (std::size_t i = 0; i < c.steps.size(); ++i) seq.set_step(3, static_cast<int>(i), c.steps[i]);
        SequencerBar bar;
        seq.build_bar(3, bar);
        EXPECT_EQ(bar.length, c.length);
        EXPECT_EQ(notes_of(bar), c.notes);
    }
}

// All three steps are rests, so only modulation is heard: value 5 once at tick 0, and 9 at step
// 2's tick 12.
TEST(SequencerBars, ModulationIsSentOnlyWhenItChanges) {
    CStepSeq2 seq;
    seq.set_step_count(0, 3);
    seq.set_step(0, 0, SeqStep{-1, 100, 1, 5, false});
    seq.set_step(0, 1, SeqStep{-1, 100, 1, 5, false});
    seq.set_step(0, 2, SeqStep{-1, 100, 1, 9, false});
    SequencerBar bar;
    seq.build_bar(0, bar);
    EXPECT_EQ(events_of(bar), (std::vector<BarEvent>{{0, 0xB0, 1, 5}, {12, 0xB0, 1, 9}}));
}

TEST(SequencerBars, DataOutsideMidiIsHeldToItsEnds) {
    CStepSeq2 seq;
    seq.set_step_count(0, 1);
    seq.set_step(0, 0, SeqStep{300, 200, 1, -4, false});
    SequencerBar bar;
    seq.build_bar(0, bar);
    // Note 300 and velocity 200 are held to 127, modulation -4 to 0.
    EXPECT_EQ(events_of(bar), (std::vector<BarEvent>{{0, 0xB0, 1, 0}, {0, 0x90, 127, 127}, {5, 0x80, 127, 127}}));
}

// An empty pattern (4, set to zero steps) and patterns outside 0 to 31 give a bar with no events
// that still lasts one step of 6 ticks.
TEST(SequencerBars, EmptyAndMissingPatternsLastOneStep) {
    CStepSeq2 steps;
    CDrumSeq drums;
    steps.set_step_count(4, 0);
    drums.set_step_count(4, 0);
    for (CPattSeq* seq : std::vector<CPattSeq*>{&steps, &drums})
        for (std::int32_t p : {-1, 4, 32, 99}) {
            SequencerBar bar;
            // build_bar must start from an empty bar rather than append to this one.
            bar.add(0, 0x90);  // left over from an earlier bar
            seq->build_bar(p, bar);
            EXPECT_EQ(bar.count, 0) << "kind " << seq->sequencer_kind << " pattern " << p;
            EXPECT_EQ(bar.length, 6) << "kind " << seq->sequencer_kind << " pattern " << p;
        }
}

TEST(SequencerBars, DrumMasksPlayTheirInstrumentsWithAccent) {
    CDrumSeq seq;
    seq.set_step_count(2, 2);
    // 0x7 is what the patch text spells AC+BD+SD: two notes, 35 and 38, both at the accented
    // velocity 110.
    seq.set_mask(2, 0, 0x7);
    seq.set_mask(2, 1, 0x10000 | 0x20000);  // claves, and a bit no instrument answers
    SequencerBar bar;
    seq.build_bar(2, bar);
    EXPECT_EQ(bar.length, 12);
    // Each drum note lasts one tick; step 1 sounds note 75 at the plain velocity 90, the
    // unanswered bit adding nothing.
    EXPECT_EQ(events_of(bar), (std::vector<BarEvent>{{0, 0x90, 35, 110},
                                                      {0, 0x90, 38, 110},
                                                      {1, 0x80, 35, 110},
                                                      {1, 0x80, 38, 110},
                                                      {6, 0x90, 75, 90},
                                                      {7, 0x80, 75, 90}}));
}

// A new drum pattern plays note 35 on every beat, note 38 on beats 2 and 4, and note 46 on the
// eighth between each pair of beats.
TEST(SequencerBars, ANewDrumPatternIsTheRockBeat) {
    CDrumSeq seq;
    SequencerBar bar;
    seq.build_bar(1, bar);
    EXPECT_EQ(bar.length, 96);
    std::vector<std::pair<int, int>> ons;
    for (const BarEvent& e : events_of(bar))
        if (std::get<1>(e) == 0x90) ons.emplace_back(std::get<0>(e), std::get<2>(e));
    EXPECT_EQ(ons, (std::vector<std::pair<int, int>>{{0, 35}, {12, 46}, {24, 35}, {24, 38}, {36, 46},
                                                     {48, 35}, {60, 46}, {72, 35}, {72, 38}, {84, 46}}));
}

TEST(SequencerStore, DefaultsTextsAndLimits) {
    CStepSeq2 seq;
    // Defaults: pattern 1 is current, the song holds pattern 1 then ends at -1, and every pattern
    // up to 31 has 16 steps.
    EXPECT_EQ(seq.current_pattern(), 1);
    EXPECT_EQ(seq.song_entry(0), 1);
    EXPECT_EQ(seq.song_entry(1), -1);
    EXPECT_EQ(seq.step_count(31), 16);
    EXPECT_FLOAT_EQ(seq.tempo(), 120.0f);
    // At 120 beats and 24 ticks a beat, 44100 * 60 / (120 * 24) = 918.75 samples per tick.
    EXPECT_DOUBLE_EQ(seq.samples_per_tick(44100.0), 918.75);
    seq.set_tempo(1000.0f);
    // 48000 * 60 / (300 * 24) = 400.
    EXPECT_DOUBLE_EQ(seq.samples_per_tick(48000.0), 400.0) << "the tempo is held to 300";
    seq.set_current_pattern(45);
    // Patterns run from 0 to 31, so 45 is held to 31, while pattern 32 in set_step and step 32 in
    // step throw out_of_range.
    EXPECT_EQ(seq.current_pattern(), 31);
    EXPECT_THROW(seq.set_step(32, 0, SeqStep{}), std::out_of_range);
    EXPECT_THROW(seq.step(0, 32), std::out_of_range);
    // The octave is the note divided by 12: 48 is C4, 61 is 5 * 12 + 1, C#5; -1, a rest, prints as
    // ***.
    EXPECT_EQ(sequencer_note_name(48), "C4");
    EXPECT_EQ(sequencer_note_name(61), "C#5");
    EXPECT_EQ(sequencer_note_name(-1), "***");
    EXPECT_EQ(CDrumSeq::instruments()[12].name, std::string("Open HH"));
    const std::uint32_t before = seq.edit_generation();
    seq.set_step(0, 0, SeqStep{});
    EXPECT_NE(seq.edit_generation(), before) << "an edit asks the engine for a new bar";
}

// --- Panel values ---------------------------------------------------------------

struct CountingWatcher : ParamWatcher {
    // Counts value_changed calls from the watched parameter.
    int changes = 0;
    void value_changed() override { ++changes; }
};

TEST(SequencerPanelValues, EditTheSelectedStepOfTheCurrentPattern) {
    CStepSeq2 seq;
    SequencerParameters& v = seq.panel_values();
    // Both helpers go through the text form of a named value, as a panel would.
    auto value = [&](const char* name) { return v.find(name)->value_text(); };
    auto set = [&](const char* name, const std::string& text) { v.find(name)->set_value_text(text); };
    EXPECT_EQ(value("BPM"), "120.0");
    EXPECT_EQ(value("Pattern"), "1");
    EXPECT_EQ(value("StepCount"), "16");
    EXPECT_EQ(value("Note"), "C4");
    EXPECT_EQ(value("Mode"), "0");
    EXPECT_EQ(v.find("Mode")->enum_list(), "Patt Mode,Song Mode");
    EXPECT_EQ(value("Beat"), "0");
    EXPECT_TRUE(v.find("Beat")->is_output());

    CountingWatcher note_watcher;
    note_watcher.watch(v.find("Note"));
    // Taken after watch so any notification from watching itself is not counted.
    const int before = note_watcher.changes;
    set("Pattern", "4");
    set("StepNum", "5");
    EXPECT_GT(note_watcher.changes, before) << "the note shown follows the selection";
    set("Note", "D#5");
    set("Velocity", "200");
    set("Modulation", "12");
    set("Slide", "1");
    const SeqStep& step = seq.step(4, 5);
    // D#5 is 5 * 12 + 3 = 63; velocity 200 is held to 127.
    EXPECT_EQ(step.note, 63);
    EXPECT_EQ(step.velocity, 127);
    EXPECT_EQ(step.modulation, 12);
    EXPECT_TRUE(step.slide);
    EXPECT_EQ(seq.step(1, 5).note, 48) << "other patterns keep their steps";
    set("Note", "***");
    EXPECT_EQ(seq.step(4, 5).note, -1);
    EXPECT_EQ(value("Note"), "***");
    set("Note", "H2");  // no such note: nothing changes
    // Text that parses as no note leaves the step as it was.
    EXPECT_EQ(seq.step(4, 5).note, -1);
    set("StepCount", "40");
    // 40 steps is held to the 32 a pattern can hold.
    EXPECT_EQ(seq.step_count(4), 32);
    set("BPM", "99.96");
    // The shown tempo has one decimal, while the stored value keeps 99.96, as the check after the
    // refused text shows.
    EXPECT_EQ(value("BPM"), "100.0");
    set("BPM", "fast");
    EXPECT_FLOAT_EQ(seq.tempo(), 99.96f);
    set("Mode", "1");
    // Mode 1 is Song Mode, the second entry of the enum list.
    EXPECT_TRUE(seq.song_mode.load());
    set("Beat", "1");
    EXPECT_EQ(value("Beat"), "0") << "the beat is the engine's";
}

TEST(SequencerPanelValues, TheRefreshFollowsTheEngineInSongMode) {
    CStepSeq2 seq;
    SequencerParameters& v = seq.panel_values();
    CountingWatcher beat;
    beat.watch(v.find("Beat"));
    const int before = beat.changes;
    seq.song_mode = true;
    seq.show_playing(3, 100);  // the engine, on the audio thread
    // follow_engine takes what show_playing stored: song position 3 and a new Beat, notified once.
    seq.follow_engine();
    EXPECT_EQ(seq.song_position, 3);
    EXPECT_EQ(v.find("Beat")->value_text(), "1");
    EXPECT_EQ(beat.changes, before + 1);
    seq.follow_engine();  // nothing new
    EXPECT_EQ(beat.changes, before + 1);
}

TEST(SequencerPanelValues, NoteNames) {
    // G10 is 10 * 12 + 7 = 127, a plain number is taken as the note, and - and *** both mean a
    // rest.
    const std::vector<std::pair<std::string, std::int32_t>> good{
        {"C0", 0}, {"C4", 48}, {"C#5", 61}, {"G10", 127}, {"60", 60}, {"-", -1}, {"***", -1}};
    for (const auto& [text, note] : good) {
        std::int32_t n = 0;
        EXPECT_TRUE(parse_sequencer_note(text, n)) << text;
        EXPECT_EQ(n, note) << text;
    }
    // Refused: no text, no octave, an unknown letter, a negative octave, a number past 127, G#10
    // which would be 128, and a sharp with no octave.
    for (const char* bad : {"", "C", "X4", "C-1", "200", "G#10", "C#"}) {
        std::int32_t n = 0;
        EXPECT_FALSE(parse_sequencer_note(bad, n)) << bad;
    }
}

// --- Archive --------------------------------------------------------------------

// A step-sequencer record at archive version v: one pattern (pattern 0) of
// two steps, the others empty.
test::Record step_record(int v, int stored_steps = 2, const std::string& class_name = "CStepSeq2") {
    // The slide field exists only in CStepSeq2 records from version 23 on.
    const bool has_slide = class_name == "CStepSeq2" && v >= 23;
    return test::record(class_name, [=](CArchive& ar) {
        test::write_cug(ar, v, {"Step Sequencer", 44}, {});
        // Versions after 18 store the control's values, with one more int after 83; versions from
        // 61 add a text, and those before 18 carry 16 bytes the reader skips.
        if (v > 18) {  // the control's values
            if (v > 83) ar.WriteInt(0);
            ar.WriteInt(1);
            ar.WriteDouble(0.0);
        }
        test::write_rect(ar, 0, 0, 10, 10);
        if (v >= 61) ar.WriteText("");
        if (v < 18) {
            const std::uint8_t skipped[16] = {};
            ar.WriteRaw(skipped, sizeof skipped);
        }
        // After the ignored int: tempo 97.5, song mode on, three song entries (4, 5, -1), and from
        // version 25 the current pattern 6.
        ar.WriteInt(7);  // ignored
        ar.WriteFloat(97.5f);
        ar.WriteInt(1);  // song mode
        ar.WriteInt(3);
        for (int e : {4, 5, -1}) ar.WriteInt(e);
        if (v >= 25) ar.WriteInt(6);
        // Every pattern is stored, each as a step count then its steps; pattern 0 gets
        // stored_steps of them, the rest none.
        for (int p = 0; p < CPattSeq::PATTERN_COUNT; ++p) {
            const int s = p == 0 ? stored_steps : 0;
            ar.WriteInt(s);
            for (int i = 0; i < s; ++i) {
                // Step i's note is 60 + i, so step 1 reads 61 and step 31 reads 91.
                ar.WriteInt(60 + i);  // note
                ar.WriteInt(90);      // velocity
                ar.WriteInt(3);       // modulation
                ar.WriteInt(2);       // third
                if (has_slide) ar.WriteInt(1);
                // Version 14 stores an extra int per step that the reader must skip to stay
                // aligned.
                if (v == 14) ar.WriteInt(12345);
            }
        }
    });
}

// Loads one step-sequencer record wrapped in a container at version v and returns the root's first
// child; the throw keeps a failed load from dereferencing nothing, and the reference dynamic_cast
// throws std::bad_cast on any other class.
const CStepSeq2& loaded_step_sequencer(CTessaformDocVST& doc, int v, int stored_steps = 2) {
    auto result = doc.load(test::document_bytes(v, test::container_record(v, {step_record(v, stored_steps)})));
    EXPECT_TRUE(result.ok) << result.error;
    if (!doc.root() || doc.root()->children.empty()) throw std::runtime_error("no module read");
    return dynamic_cast<const CStepSeq2&>(*doc.root()->children[0]);
}

TEST(SequencerArchive, RecordsReadAtEveryVersion) {
    // 14 and 17 take the skipped-bytes path, 24 has slides but no current pattern, 25 adds the
    // current pattern, and 95610 has every field.
    for (int v : {14, 17, 24, 25, 95610}) {
        SCOPED_TRACE(v);
        CTessaformDocVST doc;
        const CStepSeq2& seq = loaded_step_sequencer(doc, v);
        EXPECT_FLOAT_EQ(seq.tempo(), 97.5f);
        EXPECT_TRUE(seq.song_mode.load());
        EXPECT_EQ(seq.song_entry(0), 4);
        EXPECT_EQ(seq.song_entry(1), 5);
        EXPECT_EQ(seq.song_entry(2), -1);
        // Song entries past those stored read -1.
        EXPECT_EQ(seq.song_entry(3), -1);
        EXPECT_EQ(seq.current_pattern(), v >= 25 ? 6 : 1);
        EXPECT_EQ(seq.step_count(0), 2);
        // A stored count of 0 is kept, not replaced by the 16-step default.
        EXPECT_EQ(seq.step_count(1), 0);
        EXPECT_EQ(seq.step(0, 1).note, 61);
        EXPECT_EQ(seq.step(0, 1).velocity, 90);
        EXPECT_EQ(seq.step(0, 1).modulation, 3);
        EXPECT_EQ(seq.step(0, 1).third, 2);
        EXPECT_EQ(seq.step(0, 1).slide, v >= 23);
    }
}

TEST(SequencerArchive, TheOlderClassLoadsAsTheNewOneAndIsWrittenSo) {
    const int v = 95610;
    CTessaformDocVST doc;
    // The record is written under the old class name, which step_record stores without slides.
    ASSERT_TRUE(doc.load(test::document_bytes(v, test::container_record(v, {step_record(v, 2, "CStepSeq")}))).ok);
    const auto* seq = dynamic_cast<const CStepSeq2*>(doc.root()->children.at(0).get());
    ASSERT_NE(seq, nullptr);
    // The loaded object reports CStepSeq2 as its archive class, so it is written back under the
    // new name.
    EXPECT_EQ(seq->archive_class().name, "CStepSeq2");
    EXPECT_EQ(seq->song_entry(1), 5);
    EXPECT_EQ(seq->step(0, 1).note, 61);
    EXPECT_FALSE(seq->step(0, 1).slide);
    // Written back, it reads as the new class with the same steps.
    CTessaformDocVST again;
    ASSERT_TRUE(again.load(doc.write()).ok);
    const auto* back = dynamic_cast<const CStepSeq2*>(again.root()->children.at(0).get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->step(0, 1).modulation, 3);
    EXPECT_EQ(back->step_count(0), 2);
}

TEST(SequencerArchive, OverlongPatternsAreCutAndTheRecordStillEndsInPlace) {
    CTessaformDocVST doc;
    // 40 steps are stored; only 32 are kept, yet the remaining 8 must still be read for the record
    // to end in place and the load to succeed.
    const CStepSeq2& seq = loaded_step_sequencer(doc, 95610, 40);
    EXPECT_EQ(seq.step_count(0), 32);
    EXPECT_EQ(seq.step(0, 31).note, 60 + 31);
}

TEST(SequencerArchive, NegativeCountsAreRefused) {
    const int v = 95610;
    // A drum record in the current layout, up to a step count of -5 for pattern 0.
    auto bad = test::record("CDrumSeq", [=](CArchive& ar) {
        test::write_cug(ar, v, {"Drum Sequencer", 46}, {});
        ar.WriteInt(0);
        ar.WriteInt(1);
        ar.WriteDouble(0.0);
        test::write_rect(ar, 0, 0, 10, 10);
        ar.WriteText("");
        ar.WriteInt(0);
        ar.WriteFloat(120.0f);
        // Song mode off, no song entries, current pattern 1.
        ar.WriteInt(0);
        ar.WriteInt(0);
        ar.WriteInt(1);
        ar.WriteInt(-5);  // pattern 0's step count
    });
    CTessaformDocVST doc;
    EXPECT_FALSE(doc.load(test::document_bytes(v, test::container_record(v, {bad}))).ok);
}

// --- Patch text -----------------------------------------------------------------

const char* const sequencer_text = R"(tessaform-patch 95610
root root "Container" {
  module steps "Step Sequencer" {
    class CStepSeq2
    sequencer {
      tempo 133.25
      mode song
      current 2
      song 1 2 2 -1 3
      pattern 2 4 48/100 -1/100 50/90/64 52/100/0/1/slide
    }
  }
  module drums "Drum Sequencer" {
    class CDrumSeq
    sequencer {
      pattern 0 4 AC+BD+SD - CH 0x20000+CL
    }
  }
}
)";

// First child of the root of type T, or null when there is none.
template <class T>
const T* find_child(const CTessaformDocVST& doc) {
    for (const auto& c : doc.root()->children)
        if (auto* t = dynamic_cast<const T*>(c.get())) return t;
    return nullptr;
}

// Step fields are note/velocity/modulation/third and an optional slide; drum steps join instrument
// names and raw hex bits with +, and - means no instruments.
TEST(SequencerPatchText, PatternsReadAndWriteBackExactly) {
    const auto doc = compile_patch_text(sequencer_text);
    const auto* steps = find_child<CStepSeq2>(*doc);
    const auto* drums = find_child<CDrumSeq>(*doc);
    ASSERT_TRUE(steps && drums);
    EXPECT_FLOAT_EQ(steps->tempo(), 133.25f);
    EXPECT_TRUE(steps->song_mode.load());
    EXPECT_EQ(steps->current_pattern(), 2);
    // The song line lists entries in order, -1 included, so entry 4 is 3 and entry 5, past the
    // list, is -1.
    EXPECT_EQ(steps->song_entry(4), 3);
    EXPECT_EQ(steps->song_entry(5), -1);
    EXPECT_EQ(steps->step_count(2), 4);
    EXPECT_EQ(steps->step(2, 1).note, -1);
    EXPECT_EQ(steps->step(2, 2).modulation, 64);
    EXPECT_TRUE(steps->step(2, 3).slide);
    EXPECT_EQ(drums->mask(0, 0), 0x7);
    EXPECT_EQ(drums->mask(0, 1), 0);
    EXPECT_EQ(drums->mask(0, 2), 0x800);
    // 0x20000+CL reads as 0x30000, so CL is bit 16, the claves bit of the drum mask test.
    EXPECT_EQ(drums->mask(0, 3), 0x30000);

    // Written, read back and printed again, nothing changes.
    const std::vector<std::uint8_t> bytes = doc->write();
    CTessaformDocVST loaded;
    ASSERT_TRUE(loaded.load(bytes).ok);
    const std::string text = dump_patch_text(loaded);
    EXPECT_NE(text.find("pattern 2 4 48/100 -1/100 50/90/64 52/100/0/1/slide"), std::string::npos) << text;
    // Printed back, named instruments come first and unnamed bits follow in hex, so the drum step
    // reads CL+0x20000.
    EXPECT_NE(text.find("pattern 0 4 AC+BD+SD - CH CL+0x20000"), std::string::npos) << text;
    // Compiling the printed text gives the same bytes as the first write.
    EXPECT_EQ(compile_patch_text(text)->write(), bytes);
}

TEST(SequencerPatchText, MistakesNameTheirLine) {
    // In order: a step count unlike the steps listed, a pattern past 31, a step with no velocity,
    // a fifth field other than slide, an unknown mode, and an unknown setting.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"pattern 2 3 48/100", "lists 1 steps, not 3"},
        {"pattern 40 1 48/100", "patterns are numbered"},
        {"pattern 1 1 48", "a step is"},
        {"pattern 1 1 48/100/0/1/glide", "'slide' or nothing"},
        {"mode loop", "mode is"},
        {"speed 3", "unknown sequencer setting"},
    };
    for (const auto& [line, message] : cases) {
        const std::string text = std::string("tessaform-patch 95610\nroot root \"Container\" {\n"
                                             "  module steps \"Step Sequencer\" {\n    class CStepSeq2\n"
                                             "    sequencer {\n      ") +
                                 line + "\n    }\n  }\n}\n";
        try {
            compile_patch_text(text);
            // Reached only when compile_patch_text threw nothing.
            ADD_FAILURE() << line << " was accepted";
        } catch (const PatchTextError& e) {
            EXPECT_EQ(e.line(), 6) << line;
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    const std::string drums = "tessaform-patch 95610\nroot root \"Container\" {\n  module d \"Drum Sequencer\" {\n"
                              "    class CDrumSeq\n    sequencer {\n      pattern 1 1 BD+XX\n    }\n  }\n}\n";
    // XX names no drum instrument.
    EXPECT_THROW(compile_patch_text(drums), PatchTextError);
    const std::string plain = "tessaform-patch 95610\nroot root \"Container\" {\n  module a \"Float Adder\" {\n"
                              "    sequencer {\n    }\n  }\n}\n";
    // A sequencer block is refused in a module that is not a sequencer.
    EXPECT_THROW(compile_patch_text(plain), PatchTextError);
}

}  // namespace
}  // namespace tf
