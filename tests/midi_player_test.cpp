// "MIDI Player" in an engine: every event at the sample its tick gives through
// the tempo (the input's, then the file's tempo changes), timing clocks, Start
// and Stop, looping, and the errors for files it cannot play.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/embedded_file.h"
#include "engine/audio_master.h"
#include "engine/connect_plugs.h"
#include "engine/ug_io_mod.h"
#include "modules/ug_midi_player.h"
#include "tests/engine_test_modules.h"
#include "tests/support/midi_test_support.h"

namespace tf {
namespace {

using testing::Bytes;
using testing::MidiSink;
using test::TempFolder;
using testing::smf;
using testing::TimedMessage;
using testing::TrackBytes;

using testing::Msg;

// The engine uses 512-sample blocks at 44100 Hz, with the player wired to a sink and its tempo at
// "12" (120 bpm) unless a test changes it.
class MidiPlayerTest : public ::testing::Test {
protected:
    MidiPlayerTest() : folder("midiplayer"), f(512) {
        f.master.SetSampleRate(44100.0f);
        player = f.Add<ug_midi_player>(10);
        sink = f.Add<MidiSink>(0);
        ConnectPlugs(player->GetPlug(ug_midi_player::kMidiOut), sink->GetPlug(0));
        Set(ug_midi_player::kTempo, "12");
    }
    // Writes the pin's value as text and sets the IO module's sort order again on each call.
    void Set(int pin, const std::string& text) {
        player->GetPlug(pin)->SetValueFromText(text);
        f.root.GetIoMod()->sort_order = 20;
    }
    // The file is written to the temp folder and its path, as returned by write, becomes the file
    // name before Start.
    void Play(const Bytes& file, int samples) {
        Set(ug_midi_player::kFileName, folder.write("song.mid", file));
        f.Start();
        Render(samples);
    }
    void Render(int samples) {
        while (samples > 0) {
            const int k = std::min(samples, 512);
            f.master.Process(k);
            samples -= k;
        }
    }
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        f.master.DrainErrors([&](const std::string& text) { out.push_back(text); });
        return out;
    }
    // With true as the second argument, note-ons on any channel are returned, as the 0x91 entries
    // in the tick test show, including those with velocity 0.
    std::vector<TimedMessage> Notes() const { return sink->with_status(0x90, true); }

    TempFolder folder;
    testing::EngineFixture f;
    ug_midi_player* player = nullptr;
    MidiSink* sink = nullptr;
};

// Five pins in stored order. The file name pin takes "mid" files and defaults to "popcorn".
TEST_F(MidiPlayerTest, PinsAreDeclaredInStoredOrder) {
    const InterfaceList list = player->GetInterface();
    const char* names[] = {"File Name", "Tempo", "MIDI Out", "Ignore MIDI tempo Changes", "Loop Mode"};
    ASSERT_EQ(list.size(), std::size(names));
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].name, names[i]) << i;
    EXPECT_EQ(list[0].range, "mid");
    EXPECT_EQ(list[0].default_text, "popcorn");
    EXPECT_EQ(list[0].flags, PF_FILENAME);
    EXPECT_EQ(list[1].flags, PF_NON_VOICE_INPUT);
    EXPECT_EQ(list[3].direction, DR_PARAMETER);
}

// Division 96 at 120 bpm and 44100 Hz: 229.6875 samples a tick, exactly.
TEST_F(MidiPlayerTest, EachNoteArrivesAtTheSampleOfItsTick) {
    TrackBytes a, b;
    // Deltas put track a at ticks 0, 1, 96 and 1000. Track b's running-status event lands at tick
    // 4, its meta text at 5 (not sent) and note 41 at 7.
    a.event(0, {0x90, 60, 100}).event(1, {0x80, 60, 0}).event(95, {0x90, 62, 100}).event(904, {0x90, 64, 1}).end();
    b.event(1, {0x91, 40, 9}).event(3, {40, 0}).event(1, {0xFF, 0x01, 1, 'x'}).event(2, {0x91, 41, 9}).end();
    Play(smf(96, {a, b}), 300000);
    EXPECT_DOUBLE_EQ(player->samples_per_tick(), 229.6875);
    // Each time is the tick times 229.6875, floored: tick 4 gives 918.75 → 918, tick 7 gives
    // 1607.81 → 1607, and tick 1000 gives 229687.5 → 229687.
    const std::vector<TimedMessage> expected = {{0, Msg(0x90, 60, 100)},        {229, Msg(0x91, 40, 9)},
                                                {918, Msg(0x91, 40, 0)},        {1607, Msg(0x91, 41, 9)},
                                                {22050, Msg(0x90, 62, 100)},    {229687, Msg(0x90, 64, 1)}};
    EXPECT_EQ(Notes(), expected);
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// At 240 bpm, 96 ticks take 44100 * 60 / 240 = 11025 samples. The tempo change at tick 96 makes
// the next 96 ticks take 44100.
TEST_F(MidiPlayerTest, TempoChangesTakeEffectAtTheirTick) {
    TrackBytes conductor, notes;
    conductor.tempo(0, 250000).tempo(96, 1000000).end();  // 240 bpm, then 60 bpm after one quarter
    notes.event(96, {0x90, 60, 1}).event(96, {0x90, 61, 1}).end();
    Play(smf(96, {conductor, notes}), 100000);
    const auto notes_seen = Notes();
    ASSERT_EQ(notes_seen.size(), 2u);
    EXPECT_EQ(notes_seen[0].time, 11025u);          // a quarter at 240 bpm
    EXPECT_EQ(notes_seen[1].time, 11025u + 44100u);  // then a quarter at 60 bpm
}

// The file's 240 bpm is ignored. The input's 60 bpm puts tick 96 at 44100.
TEST_F(MidiPlayerTest, IgnoringTempoChangesKeepsTheInputsTempo) {
    Set(ug_midi_player::kIgnoreTempo, "1");
    Set(ug_midi_player::kTempo, "6");  // 60 bpm
    TrackBytes t;
    t.tempo(0, 250000).event(96, {0x90, 60, 1}).end();
    Play(smf(96, {t}), 100000);
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].time, 44100u);
}

// The tempo comes from a wired ConstSource, so a change reaches the player during playback.
TEST(MidiPlayerTempoInput, AChangeTakesEffectFromTheNextStep) {
    TempFolder folder("midiplayertempo");
    testing::EngineFixture f(512);
    f.master.SetSampleRate(44100.0f);
    auto* tempo = f.Add<testing::ConstSource>(30);
    auto* player = f.Add<ug_midi_player>(10);
    auto* sink = f.Add<MidiSink>(0);
    ConnectPlugs(tempo->GetPlug(0), player->GetPlug(ug_midi_player::kTempo));
    ConnectPlugs(player->GetPlug(ug_midi_player::kMidiOut), sink->GetPlug(0));
    tempo->value = 1.2f;  // 120 bpm
    TrackBytes t;
    t.event(0, {0x90, 60, 1}).event(96, {0x90, 61, 1}).event(96, {0x90, 62, 1}).end();
    player->GetPlug(ug_midi_player::kFileName)->SetValueFromText(folder.write("song.mid", smf(96, {t})));
    f.root.GetIoMod()->sort_order = 20;
    f.Start();
    // One 22051-sample call runs just past the second note at sample 22050.
    f.master.Process(22051);  // the second note has just played
    tempo->SetValue(0.6f);     // 60 bpm from the next step on
    for (int n = 0; n < 100000; n += 500) f.master.Process(500);
    const auto notes = sink->with_status(0x90, true);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[1].time, 22050u);
    // The step after the second note (a timing clock 4 ticks on) was queued
    // at the old tempo, 918.75 samples on; the remaining 92 ticks take
    // 459.375 samples each, and the three quarters of a sample carry over.
    EXPECT_EQ(notes[2].time, 22050u + 918u + 42263u);
}

// Tempos between the limits pass unchanged: 4000000 µs is 15 bpm, and 392156 µs is about 153 bpm.
// 100000 µs (600 bpm) is held at 300, and 60000000 µs (1 bpm) at 10.
TEST_F(MidiPlayerTest, FileTemposAreHeldBetweenTenAndThreeHundredBeatsPerMinute) {
    const struct {
        std::uint32_t usec;
        double bpm;
    } cases[] = {{500000, 120}, {4000000, 15}, {100000, 300}, {60000000, 10}, {392156, 60e6 / 392156}};
    for (const auto& c : cases) {
        player->SetTempoMicroseconds(c.usec);
        // The division is 0 until a file is loaded; one tick is then a quarter.
        EXPECT_NEAR(player->samples_per_tick(), 44100.0 * 60.0 / c.bpm, 1e-9) << c.usec;
    }
}

// 96 / 24 = 4 ticks per clock, so a clock comes every 918.75 samples: clock 3 falls at 2756.25 →
// 2756. At time 0 the clock comes first, then the note, then Start. 30000 samples give 33 clocks,
// long after the song's 8 ticks.
TEST_F(MidiPlayerTest, ClocksComeEveryDivisionOverTwentyFourTicksAndStartFollowsTickZero) {
    TrackBytes t;
    t.event(0, {0x90, 60, 1}).event(8, {0x80, 60, 0}).end();
    Play(smf(96, {t}), 30000);
    EXPECT_EQ(player->ticks_per_clock(), 4);
    ASSERT_GE(sink->received.size(), 3u);
    EXPECT_EQ(sink->received[0], (TimedMessage{0, 0xF8}));
    EXPECT_EQ(sink->received[1], (TimedMessage{0, Msg(0x90, 60, 1)}));
    EXPECT_EQ(sink->received[2], (TimedMessage{0, 0xFA}));
    const auto clocks = sink->with_status(0xF8);
    for (std::size_t i = 0; i < clocks.size(); ++i)
        EXPECT_EQ(clocks[i].time, static_cast<std::uint32_t>(std::floor(i * 4 * 229.6875))) << i;
    EXPECT_GT(clocks.size(), 30u);  // clocks go on after the song
}

// Stop comes with the note-off at 22050, and the engine stop is due half a second later, at 44100.
// After 44099 samples it is not yet requested, and two more samples cross it. A further second
// adds no second Stop.
TEST_F(MidiPlayerTest, TheEndSendsStopOnceAndAsksTheEngineToStopHalfASecondLater) {
    TrackBytes t;
    t.event(0, {0x90, 60, 1}).event(96, {0x80, 60, 0}).end();
    Play(smf(96, {t}), 22050 + 22049);
    const auto stops = sink->with_status(0xFC);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].time, 22050u);
    EXPECT_FALSE(f.master.StopRequested());
    Render(2);
    EXPECT_TRUE(f.master.StopRequested());
    Render(44100);
    EXPECT_EQ(sink->with_status(0xFC).size(), 1u);
}

TEST_F(MidiPlayerTest, LoopModePlaysTheSongAgainWithoutADoubleClock) {
    Set(ug_midi_player::kLoopMode, "1");
    TrackBytes t;
    // end(48) places the end of track 48 ticks after the note-off, so the loop repeats every 96
    // ticks.
    t.event(0, {0x90, 60, 1}).event(48, {0x80, 60, 0}).end(48);  // the song lasts 96 ticks: 22050 samples
    // Rendering three song lengths plus 10 samples catches note-ons at 0, 22050, 44100 and 66150.
    Play(smf(96, {t}), 22050 * 3 + 10);
    const auto notes = Notes();
    ASSERT_EQ(notes.size(), 4u);
    for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(notes[i].time, 22050u * i) << i;
    EXPECT_TRUE(sink->with_status(0xFC).empty());
    EXPECT_FALSE(f.master.StopRequested());
    const auto clocks = sink->with_status(0xF8);
    // Strictly rising clock times mean no two clocks share the sample where the song restarts.
    for (std::size_t i = 1; i < clocks.size(); ++i) EXPECT_GT(clocks[i].time, clocks[i - 1].time) << i;
}

// A song of zero length is not repeated even in loop mode. It plays once and ends with Stop.
TEST_F(MidiPlayerTest, ASongOfNoLengthInLoopModePlaysOnce) {
    Set(ug_midi_player::kLoopMode, "1");
    TrackBytes t;
    t.event(0, {0x90, 60, 1}).end();
    Play(smf(96, {t}), 2000);
    EXPECT_EQ(Notes().size(), 1u);
    EXPECT_EQ(sink->with_status(0xFC).size(), 1u);
}

// A missing file gives one error naming its path and no messages at all, not even clocks, and it
// leaves the engine running.
TEST_F(MidiPlayerTest, AMissingFileIsReportedAndThePlayerStaysSilent) {
    Set(ug_midi_player::kFileName, (folder / "absent").string());
    f.Start();
    Render(5000);
    EXPECT_TRUE(sink->received.empty());
    EXPECT_FALSE(f.master.StopRequested());
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Cannot Find/Load this file.  Check your Audio Preferences MIDI path setting: " +
                             (folder / "absent").string()),
              std::string::npos);
}

// A file starting with a RIFF header instead of an MThd header gives one error and a request to
// stop the engine.
TEST_F(MidiPlayerTest, AFileThatIsNotAMidiFileStopsTheEngine) {
    Play({'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E', 0, 0}, 5000);
    EXPECT_TRUE(sink->received.empty());
    EXPECT_TRUE(f.master.StopRequested());
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("This is NOT a Standard MIDI File"), std::string::npos);
}

TEST_F(MidiPlayerTest, AnUnknownChunkIsReportedAndSkipped) {
    TrackBytes t;
    t.event(0, {0x90, 60, 1}).end();
    // Format 0, division 96 and no tracks gives the 14-byte header alone. A JUNK chunk of length 1
    // follows, then a track chunk copied from after a second file's 14-byte header.
    Bytes file = smf(0, 1, 96, {});
    file.insert(file.end(), {'J', 'U', 'N', 'K', 0, 0, 0, 1, 0});
    const Bytes track = smf(0, 1, 96, {t});
    file.insert(file.end(), track.begin() + 14, track.end());
    Play(file, 1000);
    EXPECT_EQ(Notes().size(), 1u);
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("We've hit (and skipped over) an UNKNOWN CHUNK\n"), std::string::npos);
}

// The file is removed after Start, and both notes, the second at tick 960 (220500 samples), still
// play within 230000 samples.
TEST_F(MidiPlayerTest, TheFileIsReadAtOpenSoPlayingNeedsNoFile) {
    TrackBytes t;
    t.event(0, {0x90, 60, 1}).event(960, {0x90, 61, 1}).end();
    Set(ug_midi_player::kFileName, folder.write("gone.mid", smf(96, {t})));
    f.Start();
    std::filesystem::remove(folder / "gone.mid");
    Render(230000);
    EXPECT_EQ(Notes().size(), 2u);
}

TEST_F(MidiPlayerTest, AnEmbeddedFileIsPlayedByItsName) {
    TrackBytes t;
    t.event(0, {0x90, 72, 5}).end();
    FileLibrary library;
    std::vector<std::unique_ptr<imbedded_file>> files;
    files.push_back(std::make_unique<imbedded_file>("tune.mid", smf(96, {t})));
    library.adopt_embedded_files(std::move(files));
    f.master.SetFileLibrary(&library);
    // The name "tune", given without an extension, finds the embedded "tune.mid" in the library
    // set on the engine.
    Set(ug_midi_player::kFileName, "tune");
    f.Start();
    Render(1000);
    EXPECT_EQ(Notes(), (std::vector<TimedMessage>{{0, Msg(0x90, 72, 5)}}));
}

}  // namespace
}  // namespace tf
