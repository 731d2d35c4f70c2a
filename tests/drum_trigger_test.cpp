// "Drum Trigger" in a built graph: the modules each drum sound feeds form a
// voice of their own; a drum note gives a trigger low for 3 samples, then
// high until 3 samples after its note-off but at least 20 ms, a velocity that
// ramps to velocity / 127, and the hi-hat notes set the decay output.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "modules/ug_drum_trigger.h"
#include "tests/graph_test_support.h"
#include "tests/support/midi_test_support.h"
#include "tests/support/realtime_probe.h"

namespace tf {
namespace {

using testing::Msg;

// Keeps every change of its input with its sample.
class ChangeProbe : public ug_base {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ChangeProbe>(); }
    // Declares one audio input, "In", whose buffer pointer is stored in `in`; the trigger outputs
    // are wired to it.
    void ListInterface(InterfaceList& list) override {
        list.emplace_back(nullptr, "In", DR_IN, PT_AUDIO, "0", "", 0, "", &in);
    }
    void Open() override {
        // The process function is chosen before ug_base::Open runs.
        SetProcessFunction(&ChangeProbe::process_watch);
        ug_base::Open();
    }
    // Records only changes, each stamped with its absolute sample (`clock` plus its offset in the
    // block). Because `last` starts at 0, a steady 0 input records nothing, so an empty list means
    // the output never moved.
    void process_watch(int offset, int count) {
        for (int i = 0; i < count; ++i)
            if (in[offset + i] != last) {
                last = in[offset + i];
                changes.emplace_back(clock + static_cast<std::uint32_t>(i), last);
            }
    }
    float* in = nullptr;
    float last = 0.0f;
    // Pairs of (absolute sample, new value), in the order they happened.
    std::vector<std::pair<std::uint32_t, float>> changes;
};

using Changes = std::vector<std::pair<std::uint32_t, float>>;

class DrumTriggerTest : public graph_test::DocFixture {
protected:
    // Builds a "Drums" container holding the trigger and three probes wired to "Kick Trig", "Hi
    // Hat Decay" and "User1 Trig". That order makes Seen(0), Seen(1) and Seen(2) those outputs.
    // The User1 note defaults to "62"; one test passes "36".
    void Make(const char* user1_note = "62") {
        master.SetSampleRate(44100.0f);
        graph_test::dsp_type<ChangeProbe>("test:change probe");
        box = add_container("Drums");
        drums = add("Drum Trigger", "Drums", box);
        pin(drums, "User1 Note #").value_text = user1_note;
        for (const char* name : {"Kick Trig", "Hi Hat Decay", "User1 Trig"}) {
            CUG* probe = add("test:change probe", name, box);
            wire(pin(drums, name), pin(probe, "In"));
            probes.push_back(probe);
        }
        build();
        ASSERT_NE(graph, nullptr);
        container = unit<ug_container>(box);
        trigger = unit<ug_drum_trigger>(drums);
        ASSERT_NE(trigger, nullptr);
        master.Start(graph.get());
        master.SetEngineRunning(true);
        started = true;
    }
    // Delivers MIDI straight to the trigger's plug 0, at an absolute sample time rather than a
    // block offset.
    void Send(std::uint32_t time, std::uint32_t message) { trigger->AddMidiEvent(time, message, trigger->GetPlug(0)); }
    // Renders in blocks of at most 256 samples, so events fall inside blocks. For example, going
    // from 0 to 1000 runs blocks of 256, 256, 256 and 232.
    void RenderTo(std::uint32_t until) {
        while (master.now < until) master.Process(static_cast<int>(std::min<std::uint32_t>(until - master.now, 256)));
    }
    const Changes& Seen(int probe) { return unit<ChangeProbe>(probes.at(static_cast<std::size_t>(probe)))->changes; }

    CContainer* box = nullptr;
    CUG* drums = nullptr;
    std::vector<CUG*> probes;
    ug_container* container = nullptr;
    ug_drum_trigger* trigger = nullptr;
};

TEST_F(DrumTriggerTest, EachFedSoundGetsAVoiceOfItsOwn) {
    Make();
    // Kick, hi-hat and User1 are fed: voices 1 to 3 besides voice 0.
    ASSERT_EQ(container->voices.size(), 4u);
    // sound_voice takes a sound index, not a note number; sound 1 is fed by no probe and so has no
    // voice.
    EXPECT_EQ(trigger->sound_voice(0), 1);
    EXPECT_EQ(trigger->sound_voice(2), 2);
    EXPECT_EQ(trigger->sound_voice(11), 3);
    EXPECT_EQ(trigger->sound_voice(1), -1);
    for (int v = 1; v <= 3; ++v) {
        const auto& mods = container->voices[static_cast<std::size_t>(v)]->modules;
        EXPECT_NE(std::find(mods.begin(), mods.end(), unit(probes[static_cast<std::size_t>(v - 1)])), mods.end()) << v;
    }
    // 20 ms at 44100 Hz is 0.02 × 44100 = 882 samples.
    EXPECT_EQ(trigger->min_trigger_samples(), 882);
}

TEST_F(DrumTriggerTest, AShortNoteGivesATwentyMillisecondPulseAfterThreeLowSamples) {
    Make();
    Send(1000, Msg(0x99, 36, 127));  // 36 plays the kick
    Send(1100, Msg(0x89, 36, 0));
    RenderTo(4000);
    // The pulse goes high 3 samples after the note-on, at 1003. The minimum length counts from the
    // note-on, giving 1000 + 882 = 1882, which is later than 1100 + 3 = 1103.
    EXPECT_EQ(Seen(0), (Changes{{1003, 1.0f}, {1882, 0.0f}}));
}

TEST_F(DrumTriggerTest, ALongNoteEndsThreeSamplesAfterItsNoteOff) {
    Make();
    // Note 35 on channel 1 also reaches the kick output.
    Send(1000, Msg(0x90, 35, 100));
    Send(3000, Msg(0x90, 35, 0));  // a note-on of velocity 0 ends it
    RenderTo(5000);
    // The pulse ends at the note-off plus 3 (3003), since that is past 1000 + 882.
    EXPECT_EQ(Seen(0), (Changes{{1003, 1.0f}, {3003, 0.0f}}));
}

TEST_F(DrumTriggerTest, ARetriggerIsNotCutShortByTheFirstNotesEnd) {
    Make();
    Send(1000, Msg(0x99, 36, 127));
    Send(1220, Msg(0x99, 36, 127));  // 5 ms later
    Send(1230, Msg(0x89, 36, 0));
    RenderTo(4000);
    // The second hit drops the trigger at 1220 and raises it at 1223. The end becomes 1220 + 882 =
    // 2102, not the first note's end and not 1230 + 3.
    EXPECT_EQ(Seen(0), (Changes{{1003, 1.0f}, {1220, 0.0f}, {1223, 1.0f}, {2102, 0.0f}}));
}

TEST_F(DrumTriggerTest, HiHatNotesSetTheDecayOutput) {
    Make();
    Send(500, Msg(0x99, 44, 90));   // pedal
    Send(1500, Msg(0x99, 46, 90));  // open
    Send(2500, Msg(0x99, 42, 90));  // closed
    RenderTo(4000);
    // Decay values change on the note's own sample, with no 3-sample delay.
    EXPECT_EQ(Seen(1), (Changes{{500, 0.35f}, {1500, 0.5f}, {2500, 0.25f}}));
}

TEST_F(DrumTriggerTest, AUserNoteTakesPrecedenceOverItsGeneralMidiSound) {
    Make("36");
    Send(1000, Msg(0x99, 36, 127));
    Send(1001, Msg(0x99, 60, 127));  // no sound for 60
    RenderTo(3000);
    // With User1 on note 36, the kick output never moves.
    EXPECT_TRUE(Seen(0).empty());
    ASSERT_FALSE(Seen(2).empty());
    EXPECT_EQ(Seen(2).front(), (std::pair<std::uint32_t, float>{1003, 1.0f}));
}

TEST_F(DrumTriggerTest, PlayingNeitherAllocatesNorLocks) {
    Make();
    // Reserving the probes' lists keeps their own emplace_back from allocating inside the watched
    // region.
    for (auto& probe : probes) unit<ChangeProbe>(probe)->changes.reserve(10000);
    Send(100, Msg(0x99, 36, 127));
    Send(150, Msg(0x99, 44, 127));
    RenderTo(2000);  // both voices have played once
    test::RealtimeCounts counts;
    for (std::uint32_t t = 2000; t < 200000; t += 1000) {
        counts += test::watch_realtime([&] {
            // Alternates kick (36) and pedal hi-hat (44) each 1000 samples, over 198 rounds.
            Send(t + 10, Msg(0x99, (t / 1000) % 2 ? 36 : 44, 100));
            Send(t + 500, Msg(0x89, 36, 0));
            RenderTo(t + 1000);
        });
    }
    EXPECT_TRUE(counts.clean()) << counts.text();
    EXPECT_GT(Seen(0).size(), 100u);
}

TEST(DrumTriggerNotes, NoteCodesFollowTheGeneralMidiDrumMap) {
    ug_drum_trigger drums;
    // Each pair is a note and its expected code; 58 maps to -1, meaning no sound.
    const std::pair<int, int> cases[] = {{36, 35}, {40, 38}, {41, 45}, {43, 45}, {44, 42}, {46, 42}, {48, 47},
                                         {57, 49}, {62, 0},  {64, 1},  {70, 2},  {37, 3},  {50, 50}, {58, -1}};
    for (auto [note, code] : cases) EXPECT_EQ(drums.NoteCode(note), code) << note;
}

}  // namespace
}  // namespace tf
