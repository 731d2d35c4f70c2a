// The step and drum sequencers' engine module: where its ticks, notes and
// MIDI clocks fall, measured as sample times and compared with the tick
// arithmetic of each clock (the document's tempo, an incoming MIDI clock, the
// host's song position), and what it plays for patterns, songs, transposes,
// stops, locates and loops.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "document/pattern_sequencer.h"
#include "engine/time_info.h"
#include "module_test_rig.h"
#include "modules/ug_step_sequencer.h"
#include "tests/support/realtime_probe.h"

namespace tf {
namespace {

using testing::ConstSource;
using testing::ModuleRig;
using testing::Recorder;

constexpr int PIN_MIDI_IN = 1;
constexpr int PIN_MIDI_OUT = 3;
constexpr std::int32_t PLAYING = 0x2;

struct Heard {
    std::uint32_t time;
    std::uint32_t message;
    int status() const { return static_cast<int>(message & 0xFF); }
    int note() const { return static_cast<int>((message >> 8) & 0x7F); }
    int velocity() const { return static_cast<int>((message >> 16) & 0x7F); }
};

// A host whose transport the test drives block by block: the position it
// reports is the one at the start of each host block.
struct FakeHost {
    EngineTimeInfo info{};
    static const EngineTimeInfo* answer(void* self, std::int32_t) {
        auto* host = static_cast<FakeHost*>(self);
        return &host->info;
    }
};

class SequencerRig {
public:
    explicit SequencerRig(CPattSeq& document, std::int16_t sync, float rate = 44100.0f, int host_block = 512)
        : rig(rate, host_block), rate_(rate) {
        rig.module->document_module = &document;
        rig.module->clock_sync = sync;
        out = rig.f.Add<Recorder>(0);
        ConnectPlugs(rig.module->GetPlug(PIN_MIDI_OUT), out->GetPlug(1));
        host.info.tempo = 120.0;
        host.info.flags = PLAYING;
        rig.f.master.SetHostTimeSource(&FakeHost::answer, &host);
    }
    // Feeds MIDI into "MIDI In" (call before Start).
    void FeedMidi() {
        source = rig.f.Add<ConstSource>(15);
        ConnectPlugs(source->GetPlug(2), rig.module->GetPlug(PIN_MIDI_IN));
    }
    void Start() { rig.Start(); }

    // Renders n samples in host blocks of `chunk`, the host's position moving
    // with its tempo while its transport plays; `before_block` may change
    // the transport at the start of each block (given the block's first sample).
    void Render(int n, int chunk = 512, const std::function<void(std::uint32_t)>& before_block = {}) {
        while (n > 0) {
            const int k = std::min(n, chunk);
            if (before_block) before_block(rig.f.master.now);
            rig.f.master.Process(k);
            if (host.info.flags & PLAYING) host.info.ppqPos += k * host.info.tempo / (60.0 * rate_);
            n -= k;
        }
    }

    std::vector<Heard> Midi() const {
        std::vector<Heard> heard;
        for (const auto& e : out->seen)
            if (e.type == UET_MIDI) heard.push_back({e.time, static_cast<std::uint32_t>(e.value1)});
        return heard;
    }
    std::vector<std::uint32_t> TimesOf(int status) const {
        std::vector<std::uint32_t> t;
        for (const Heard& h : Midi())
            if (h.status() == status) t.push_back(h.time);
        return t;
    }
    std::vector<Heard> NoteOns() const {
        std::vector<Heard> v;
        for (const Heard& h : Midi())
            if ((h.status() & 0xF0) == 0x90) v.push_back(h);
        return v;
    }

    ModuleRig<ug_step_sequencer> rig;
    Recorder* out = nullptr;
    ConstSource* source = nullptr;
    FakeHost host;

private:
    float rate_;
};

// The first sample at or after the position of each host tick from `first`
// to `last`, for a transport at `tempo` that was at `start_ppq` on sample 0.
std::vector<std::uint32_t> host_tick_samples(double start_ppq, double tempo, double rate, std::int64_t first,
                                             std::int64_t last) {
    const double per_sample = tempo * 24.0 / (60.0 * rate);
    std::vector<std::uint32_t> t;
    for (std::int64_t k = first; k <= last; ++k)
        t.push_back(static_cast<std::uint32_t>(std::ceil((static_cast<double>(k) - start_ppq * 24.0) / per_sample - 1e-6)));
    return t;
}

void fill_steps(CStepSeq2& doc, int pattern, int count, int note, int velocity = 100) {
    doc.set_step_count(pattern, count);
    for (int i = 0; i < count; ++i) doc.set_step(pattern, i, SeqStep{note, velocity, 1, 0, false});
}

// --- Internal clock -----------------------------------------------------------

TEST(SequencerInternalClock, TicksFallOnTheTruncatedTickArithmetic) {
    CStepSeq2 doc;
    SequencerRig s(doc, ug_step_sequencer::SYNC_INTERNAL);
    s.Start();
    s.Render(4000);
    const auto clocks = s.TimesOf(0xF8);
    ASSERT_GE(clocks.size(), 5u);
    EXPECT_EQ(std::vector<std::uint32_t>(clocks.begin(), clocks.begin() + 5),
              (std::vector<std::uint32_t>{0, 918, 1837, 2756, 3675}));
    // Start goes out once, at the first tick.
    EXPECT_EQ(s.TimesOf(0xFA), std::vector<std::uint32_t>{0});
}

TEST(SequencerInternalClock, SixteenStepsPlayOnAndOffAtTheirTicks) {
    CStepSeq2 doc;
    fill_steps(doc, 1, 16, 48);
    SequencerRig s(doc, ug_step_sequencer::SYNC_INTERNAL, 48000.0f);
    s.Start();
    s.Render(48000 * 2 + 100);  // one bar of four beats at 120 and a little more
    const double per_tick = 48000.0 / 48.0;
    const auto ons = s.TimesOf(0x90);
    const auto offs = s.TimesOf(0x80);
    ASSERT_GE(ons.size(), 17u);
    ASSERT_GE(offs.size(), 16u);
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(ons[static_cast<std::size_t>(i)], static_cast<std::uint32_t>(6 * i * per_tick)) << "step " << i;
        if (i < 16) {
            EXPECT_EQ(offs[static_cast<std::size_t>(i)], static_cast<std::uint32_t>((6 * i + 5) * per_tick));
        }
    }
    EXPECT_EQ(s.NoteOns()[0].note(), 48);
    EXPECT_EQ(s.NoteOns()[0].velocity(), 100);
}

TEST(SequencerInternalClock, ATempoEditReachesTheNextTick) {
    CStepSeq2 doc;
    SequencerRig s(doc, ug_step_sequencer::SYNC_INTERNAL, 48000.0f);
    s.Start();
    s.Render(1000);  // ticks at 0 and 1000 (120 beats per minute)
    doc.set_tempo(60.0f);  // 2000 samples per tick from the tick after the next
    s.Render(6000);
    const auto clocks = s.TimesOf(0xF8);
    ASSERT_GE(clocks.size(), 4u);
    EXPECT_EQ(clocks[1], 1000u);
    EXPECT_EQ(clocks[2], 3000u);
    EXPECT_EQ(clocks[3], 5000u);
}

// --- Host clock ----------------------------------------------------------------

struct HostCase {
    double tempo;
    double start_ppq;
    float rate;
    int host_block;
};

TEST(SequencerHostClock, StepsLandWhereTheHostPositionPutsThem) {
    const HostCase cases[] = {
        {120.0, 8.0, 44100.0f, 512},   // bar 3 of 4/4
        {120.0, 8.0, 48000.0f, 64},
        {97.3, 8.0, 44100.0f, 300},
        {140.0, 8.5, 44100.0f, 512},   // half-way into the bar's first beat: step 2 first
        {120.0, 3.99, 44100.0f, 1000}, // just before the second bar
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tempo " << c.tempo << " from " << c.start_ppq);
        CStepSeq2 doc;
        fill_steps(doc, 1, 16, 48);
        SequencerRig s(doc, ug_step_sequencer::SYNC_HOST, c.rate, c.host_block);
        s.host.info.tempo = c.tempo;
        s.host.info.ppqPos = c.start_ppq;
        s.Start();
        const int frames = static_cast<int>(c.rate * 3);
        s.Render(frames, c.host_block);

        const double per_sample = c.tempo * 24.0 / (60.0 * c.rate);
        const auto first_tick = static_cast<std::int64_t>(std::ceil(c.start_ppq * 24.0 - 1e-9));
        const auto last_tick = static_cast<std::int64_t>(std::floor(c.start_ppq * 24.0 + per_sample * (frames - 1)));
        const auto expected_clocks = host_tick_samples(c.start_ppq, c.tempo, c.rate, first_tick, last_tick);
        EXPECT_EQ(s.TimesOf(0xF8), expected_clocks);

        // A 16-step bar is 96 ticks: step i of the pattern at host tick 96 b + 6 i.
        std::vector<std::uint32_t> expected_ons;
        for (std::int64_t k = first_tick; k <= last_tick; ++k)
            if (k % 6 == 0) expected_ons.push_back(expected_clocks[static_cast<std::size_t>(k - first_tick)]);
        EXPECT_EQ(s.TimesOf(0x90), expected_ons);
    }
}

TEST(SequencerHostClock, StartingInsideTheSongSendsItsPositionAndContinue) {
    CStepSeq2 doc;
    SequencerRig s(doc, ug_step_sequencer::SYNC_HOST);
    s.host.info.ppqPos = 8.0;  // bar 3: 32 sixteenth notes in
    s.Start();
    s.Render(1024);
    const auto heard = s.Midi();
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard[0].message, 0xF2u | (32u << 8));
    EXPECT_EQ(heard[1].message, 0xFBu);
    EXPECT_EQ(heard[2].message, 0xF8u);
    EXPECT_EQ(heard[0].time, 0u);
    EXPECT_TRUE(s.TimesOf(0xFA).empty());
}

TEST(SequencerHostClock, APositionInsideTheBarStartsAtItsStep) {
    CStepSeq2 doc;
    doc.set_step_count(1, 16);
    for (int i = 0; i < 16; ++i) doc.set_step(1, i, SeqStep{40 + i, 100, 1, 0, false});
    SequencerRig s(doc, ug_step_sequencer::SYNC_HOST);
    s.host.info.ppqPos = 8.0 + 2.5;  // bar 3, beat 3 and a half: step 10
    s.Start();
    s.Render(4410);
    const auto ons = s.NoteOns();
    ASSERT_FALSE(ons.empty());
    EXPECT_EQ(ons[0].time, 0u);
    EXPECT_EQ(ons[0].note(), 50);
}

TEST(SequencerHostClock, ATempoChangeMovesTheFollowingTicks) {
    CStepSeq2 doc;
    fill_steps(doc, 1, 16, 48);
    SequencerRig s(doc, ug_step_sequencer::SYNC_HOST);
    s.host.info.ppqPos = 8.0;
    s.Start();
    const std::uint32_t change_at = 10240;  // a block boundary
    s.Render(30720, 512, [&](std::uint32_t at) {
        if (at == change_at) s.host.info.tempo = 90.0;
    });
    // Before the change ticks come from 120, after it from 90 counted from
    // the position the host had reached.
    const double ppq_at_change = 8.0 + change_at * 120.0 / (60.0 * 44100.0);
    std::vector<std::uint32_t> expected;
    const auto last_before = static_cast<std::int64_t>(std::ceil(ppq_at_change * 24.0 - 1e-9)) - 1;
    for (std::uint32_t t : host_tick_samples(8.0, 120.0, 44100.0, 192, last_before)) expected.push_back(t);
    const double per_sample_after = 90.0 * 24.0 / (60.0 * 44100.0);
    const auto last_after =
        static_cast<std::int64_t>(std::floor(ppq_at_change * 24.0 + per_sample_after * (30720 - change_at - 1)));
    for (std::uint32_t t : host_tick_samples(ppq_at_change, 90.0, 44100.0, last_before + 1, last_after))
        expected.push_back(t + change_at);
    EXPECT_EQ(s.TimesOf(0xF8), expected);
}

TEST(SequencerHostClock, AStoppedTransportSilencesAndHoldsTheSequence) {
    CStepSeq2 doc;
    fill_steps(doc, 1, 16, 48);
    doc.set_step(1, 0, SeqStep{48, 100, 1, 0, true});  // a slide: still sounding at the stop
    SequencerRig s(doc, ug_step_sequencer::SYNC_HOST);
    s.host.info.ppqPos = 0.0;
    s.host.info.flags = 0;
    s.Start();
    s.Render(2048);
    EXPECT_TRUE(s.Midi().empty()) << "nothing plays before the transport starts";

    s.host.info.flags = PLAYING;
    s.Render(2048);  // ticks 0 to 2 from sample 2048
    EXPECT_EQ(s.TimesOf(0xFA), std::vector<std::uint32_t>{2048});
    EXPECT_EQ(s.TimesOf(0x90), std::vector<std::uint32_t>{2048});

    s.host.info.flags = 0;
    s.Render(4096);
    // The stop ends the sounding note and sends Stop at the first stopped sample.
    EXPECT_EQ(s.TimesOf(0xFC), std::vector<std::uint32_t>{4096});
    EXPECT_EQ(s.TimesOf(0x80), std::vector<std::uint32_t>{4096});
    for (std::uint32_t t : s.TimesOf(0xF8)) EXPECT_LT(t, 4096u);
}

TEST(SequencerHostClock, NonsenseFromTheHostIsAStoppedTransport) {
    struct Bad {
        const char* what;
        double tempo;
        double ppq;
    };
    for (const Bad& bad : {Bad{"no tempo", 0.0, 8.0}, Bad{"a runaway tempo", 1e9, 8.0},
                           Bad{"no position", 120.0, std::nan("")}, Bad{"a position past any song", 120.0, 1e300}}) {
        SCOPED_TRACE(bad.what);
        CStepSeq2 doc;
        SequencerRig s(doc, ug_step_sequencer::SYNC_HOST);
        s.host.info.tempo = bad.tempo;
        s.host.info.ppqPos = bad.ppq;
        s.Start();
        s.Render(4096);
        EXPECT_TRUE(s.Midi().empty());
    }
}

TEST(SequencerHostClock, ALoopOfTheHostCycleStartsTheBarAgain) {
    CStepSeq2 doc;
    doc.set_step_count(1, 16);
    for (int i = 0; i < 16; ++i) doc.set_step(1, i, SeqStep{40 + i, 100, 1, 0, false});
    SequencerRig s(doc, ug_step_sequencer::SYNC_HOST, 48000.0f, 500);
    s.host.info.ppqPos = 8.0;
    s.Start();
    // Every 24000 samples (one beat at 120) the host jumps back to ppq 8: the
    // cycle holds one beat, so steps 0 to 3 repeat.
    s.Render(72000, 500, [&](std::uint32_t at) {
        if (at > 0 && at % 24000 == 0) s.host.info.ppqPos = 8.0;
    });
    std::vector<std::uint32_t> expected_times;
    std::vector<int> expected_notes;
    for (int loop = 0; loop < 3; ++loop)
        for (int step = 0; step < 4; ++step) {
            expected_times.push_back(static_cast<std::uint32_t>(24000 * loop + 6000 * step));
            expected_notes.push_back(40 + step);
        }
    std::vector<std::uint32_t> times;
    std::vector<int> notes;
    for (const Heard& h : s.NoteOns()) {
        times.push_back(h.time);
        notes.push_back(h.note());
    }
    EXPECT_EQ(times, expected_times);
    EXPECT_EQ(notes, expected_notes);
    // Every note begun is ended: the last step's note-off at its tick, the
    // others at theirs, none left sounding after a jump.
    EXPECT_EQ(s.TimesOf(0x80).size(), 12u);
}

TEST(SequencerHostClock, ASongLocatesToTheEntryThePositionFallsIn) {
    CStepSeq2 doc;
    fill_steps(doc, 2, 4, 60);  // 24 ticks: one beat
    fill_steps(doc, 3, 8, 70);  // 48 ticks
    doc.set_song_entry(1, 2);
    doc.set_song_entry(2, 3);
    doc.set_song_entry(3, -1);
    doc.song_mode = true;
    SequencerRig s(doc, ug_step_sequencer::SYNC_HOST, 48000.0f);
    s.host.info.ppqPos = 1.5;  // tick 36: 12 ticks into entry 2 (pattern 3)
    s.Start();
    s.Render(1000);
    const auto ons = s.NoteOns();
    ASSERT_FALSE(ons.empty());
    EXPECT_EQ(ons[0].time, 0u);
    EXPECT_EQ(ons[0].note(), 70);
    EXPECT_EQ(s.rig.module->song_position, 2);
}

// --- MIDI clock in ---------------------------------------------------------------

TEST(SequencerMidiClock, PlaysOnlyBetweenStartAndStopOneTickPerClock) {
    CStepSeq2 doc;
    fill_steps(doc, 1, 16, 48);
    SequencerRig s(doc, ug_step_sequencer::SYNC_MIDI_IN);
    s.FeedMidi();
    s.Start();
    s.source->midi_out.SendMidi(100, 0xF8);  // before Start: ignored
    s.Render(512);
    EXPECT_EQ(s.TimesOf(0x90).size(), 0u);

    s.source->midi_out.SendMidi(600, 0xFA);
    for (std::uint32_t i = 0; i < 13; ++i) s.source->midi_out.SendMidi(700 + 37 * i, 0xF8);
    s.Render(1024);
    // Each clock in is a tick out; steps 0, 1 and 2 at clocks 0, 6 and 12.
    std::vector<std::uint32_t> clocks_in;
    for (std::uint32_t i = 0; i < 13; ++i) clocks_in.push_back(700 + 37 * i);
    EXPECT_EQ(s.TimesOf(0xF8), clocks_in);
    EXPECT_EQ(s.TimesOf(0xFA), std::vector<std::uint32_t>{600});
    EXPECT_EQ(s.TimesOf(0x90), (std::vector<std::uint32_t>{700, 700 + 37 * 6, 700 + 37 * 12}));

    s.source->midi_out.SendMidi(1600, 0xFC);  // step 2's note still sounds
    s.source->midi_out.SendMidi(1700, 0xF8);  // stopped: no tick
    s.Render(512);
    EXPECT_EQ(s.TimesOf(0xFC), std::vector<std::uint32_t>{1600});
    EXPECT_EQ(s.TimesOf(0x80).back(), 1600u);
    EXPECT_EQ(s.TimesOf(0xF8).size(), 13u);
}

// --- What is played ---------------------------------------------------------------

TEST(SequencerPlayback, AnIncomingNoteTransposesLaterNotesAndEndsSoundingOnesAtTheirPitch) {
    CStepSeq2 doc;
    doc.set_step_count(1, 16);
    for (int i = 0; i < 16; ++i) doc.set_step(1, i, SeqStep{48, 100, 1, 0, i == 0});  // step 0 slides to step 1
    doc.set_step(1, 1, SeqStep{50, 100, 1, 0, false});
    SequencerRig s(doc, ug_step_sequencer::SYNC_INTERNAL, 48000.0f);
    s.FeedMidi();
    s.Start();
    s.source->midi_out.SendMidi(3000, 0x90 | (64 << 8) | (90 << 16));  // after step 0 starts, before step 1
    s.Render(12500);
    const auto heard = s.Midi();
    std::vector<std::pair<int, int>> notes;  // (status, note) of the notes
    for (const Heard& h : heard)
        if ((h.status() & 0xE0) == 0x80) notes.emplace_back(h.status(), h.note());
    ASSERT_GE(notes.size(), 4u);
    EXPECT_EQ(notes[0], std::make_pair(0x90, 48));  // step 0, before the transpose
    EXPECT_EQ(notes[1], std::make_pair(0x90, 54));  // step 1: 50 + 4
    EXPECT_EQ(notes[2], std::make_pair(0x80, 48));  // step 0's slide ends at its own pitch
    EXPECT_EQ(notes[3], std::make_pair(0x80, 54));
}

TEST(SequencerPlayback, NotesGoOutOnTheChannelOfTheChannelPin) {
    CStepSeq2 doc;
    fill_steps(doc, 1, 16, 48);
    SequencerRig s(doc, ug_step_sequencer::SYNC_INTERNAL);
    s.rig.module->midi_in.channel = 9;
    s.Start();
    s.Render(6000);
    const auto ons = s.NoteOns();
    ASSERT_FALSE(ons.empty());
    EXPECT_EQ(ons[0].status(), 0x99);
    EXPECT_EQ(s.TimesOf(0xF8).front(), 0u) << "system messages keep their status";
}

TEST(SequencerPlayback, ASongPlaysFromItsSecondEntryThenAnEmptyBarThenTheCurrentPattern) {
    CStepSeq2 doc;
    fill_steps(doc, 1, 2, 61);  // 12 ticks
    fill_steps(doc, 2, 2, 62);
    doc.set_song_entry(0, 1);
    doc.set_song_entry(1, 2);
    doc.set_song_entry(2, -1);
    doc.song_mode = true;
    SequencerRig s(doc, ug_step_sequencer::SYNC_INTERNAL, 48000.0f);
    s.Start();
    s.Render(1000 * 40);  // 40 ticks
    // Pattern 2 (ticks 0 and 6), an empty bar (ticks 12 to 17), then pattern 1
    // (the current one) from tick 18 on: 18, 24, 30, 36.
    std::vector<std::pair<std::uint32_t, int>> got;
    for (const Heard& h : s.NoteOns()) got.emplace_back(h.time, h.note());
    EXPECT_EQ(got, (std::vector<std::pair<std::uint32_t, int>>{
                       {0, 62}, {6000, 62}, {18000, 61}, {24000, 61}, {30000, 61}, {36000, 61}}));
    EXPECT_TRUE(s.rig.module->song_finished);
}

TEST(SequencerPlayback, DrumStepsPlayTheirInstrumentsWithTheAccent) {
    CDrumSeq doc;
    doc.set_step_count(1, 4);
    doc.set_mask(1, 0, 0x7);
    doc.set_mask(1, 1, 0);
    doc.set_mask(1, 2, 0x800);
    doc.set_mask(1, 3, 0);
    SequencerRig s(doc, ug_step_sequencer::SYNC_INTERNAL, 48000.0f);
    s.Start();
    s.Render(1000 * 20);
    std::vector<std::tuple<std::uint32_t, int, int, int>> got;
    for (const Heard& h : s.Midi())
        if ((h.status() & 0xE0) == 0x80) got.emplace_back(h.time, h.status(), h.note(), h.velocity());
    const std::vector<std::tuple<std::uint32_t, int, int, int>> expected{
        {0, 0x90, 35, 110},     {0, 0x90, 38, 110},    {1000, 0x80, 35, 110}, {1000, 0x80, 38, 110},
        {12000, 0x90, 42, 90},  {13000, 0x80, 42, 90},
    };
    ASSERT_GE(got.size(), expected.size());
    EXPECT_EQ(std::vector(got.begin(), got.begin() + 6), expected);
}

TEST(SequencerPlayback, AnEditTakesEffectAtTheNextBar) {
    CStepSeq2 doc;
    fill_steps(doc, 1, 2, 60);  // 12 ticks a bar
    SequencerRig s(doc, ug_step_sequencer::SYNC_INTERNAL, 48000.0f);
    s.Start();
    s.Render(3000);  // inside the first bar
    doc.set_step(1, 1, SeqStep{65, 100, 1, 0, false});
    s.Render(20000);
    std::vector<std::pair<std::uint32_t, int>> got;
    for (const Heard& h : s.NoteOns()) got.emplace_back(h.time, h.note());
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[1], std::make_pair(std::uint32_t{6000}, 60)) << "the bar playing keeps its notes";
    EXPECT_EQ(got[3], std::make_pair(std::uint32_t{18000}, 65));
}

// --- Audio thread ----------------------------------------------------------------

TEST(SequencerRealtime, PlayingLocatingAndReloadingNeitherAllocateNorLock) {
    CStepSeq2 doc;
    fill_steps(doc, 1, 16, 48);
    fill_steps(doc, 2, 32, 50);
    for (int i = 0; i < 20; ++i) doc.set_song_entry(i, 1 + i % 2);
    doc.song_mode = true;
    SequencerRig s(doc, ug_step_sequencer::SYNC_HOST, 48000.0f, 256);
    s.host.info.ppqPos = 8.0;
    s.Start();
    // The recorder keeps what it hears; room for it is made beforehand.
    s.out->seen.reserve(100000);
    s.out->midi.reserve(100000);
    s.out->calls.reserve(100000);
    s.out->samples.reserve(400000);
    s.Render(2560, 256);  // warm-up
    const test::RealtimeCounts counts = test::watch_realtime([&] {
        s.Render(192000, 256, [&](std::uint32_t at) {
            if (at % 48000 == 0) s.host.info.ppqPos = 8.0 + (at / 48000) * 7.25;  // locates in the song
            if (at % 24064 == 0) doc.touch();  // an edit: the next bar is built afresh
            if (at == 96000) s.host.info.tempo = 77.0;
        });
    });
    EXPECT_TRUE(counts.clean()) << counts.text();
    EXPECT_GT(s.TimesOf(0x90).size(), 20u) << "the sequence played";
}

}  // namespace
}  // namespace tf
