// "MIDI Recorder": the file it writes, byte by byte for the header and the
// delta times, and read back by an independent reader (python3-mido) with the
// same events at the same ticks; a player's song recorded whole.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio_master.h"
#include "engine/connect_plugs.h"
#include "engine/ug_io_mod.h"
#include "modules/midi_recording_file.h"
#include "modules/ug_midi_player.h"
#include "modules/ug_midi_recorder.h"
#include "tests/engine_test_modules.h"
#include "tests/support/host_process.h"
#include "tests/support/midi_test_support.h"

namespace tf {
namespace {

using testing::Bytes;
using test::TempFolder;

using testing::Msg;

// A file that cannot be opened reads as no bytes, so a missing recording shows up as a failed
// comparison.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class MidiRecorderTest : public ::testing::Test {
protected:
    // At 44100 Hz one millisecond of the recorder's time base is 44.1 samples, the figure that
    // every expected tick below comes from.
    MidiRecorderTest() : folder("midirecorder"), f(512) {
        f.master.SetSampleRate(44100.0f);
        recorder = f.Add<ug_midi_recorder>(0);
    }
    // The name has no extension; the recorder writes path plus ".mid", which Finish reads back.
    // The I/O module gets sort order 20, so the values set from text reach the recorder at 0
    // first.
    void Start(const std::string& name = "take") {
        path = (folder / name).string();
        recorder->GetPlug(ug_midi_recorder::kFileName)->SetValueFromText(path);
        f.root.GetIoMod()->sort_order = 20;
        f.Start();
    }
    // Places an event straight on the recorder's MIDI In plug at an absolute sample time, with no
    // upstream module.
    void Send(std::uint32_t time, std::uint32_t message) {
        recorder->AddMidiEvent(time, message, recorder->GetPlug(ug_midi_recorder::kMidiIn));
    }
    // The last block takes the remainder: 20000 samples are 39 blocks of 512 and one of 32.
    void Render(int samples) {
        for (; samples > 0; samples -= 512) f.master.Process(std::min(samples, 512));
    }
    // Closes the engine, which completes the file, and returns its bytes.
    Bytes Finish() {
        f.root.Close();
        return ReadFile(path + ".mid");
    }

    TempFolder folder;
    testing::EngineFixture f;
    ug_midi_recorder* recorder = nullptr;
    std::string path;
};

TEST_F(MidiRecorderTest, PinsAreDeclaredInStoredOrder) {
    const InterfaceList list = recorder->GetInterface();
    const char* names[] = {"File Name", "MIDI In", "Channel"};
    ASSERT_EQ(list.size(), std::size(names));
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].name, names[i]) << i;
    EXPECT_EQ(list[0].default_text, "tessafo");
    EXPECT_EQ(list[0].range, "mid");
    EXPECT_EQ(list[2].flags, 3);
}

TEST_F(MidiRecorderTest, WritesMillisecondDeltasOnTheFirstChannelAfterAMillisecondHeader) {
    Start();
    Send(4410, Msg(0x93, 60, 100));    // 0.1 s
    Send(13230, Msg(0x93, 60, 0));     // 0.3 s: a note-on of velocity 0 is written as a note-off
    Send(13230, 0xF8);                 // clocks are not recorded
    Send(13230, Msg(0xC5, 7));         // one data byte
    Render(20000);
    const Bytes file = Finish();
    // Division 0xE728 is a SMPTE time base of 25 frames per second at 40 ticks per frame, so 1000
    // ticks per second. The deltas are 100 ms (0x64) and then 200 ms, the variable-length 0x81
    // 0x48 (1 × 128 + 72). Status bytes for channels 3 and 5 are written on channel 0, each event
    // repeats its status byte, and the track length of 16 is 4 + 5 + 3 + 4 bytes.
    const Bytes expected = {'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 0, 0, 1, 0xE7, 0x28, 0, 0,
                            'M', 'T', 'r', 'k', 0, 0, 0, 16,
                            0x64, 0x90, 60, 100,
                            0x81, 0x48, 0x80, 60, 0,
                            0x00, 0xC0, 7,
                            0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(file, expected);
}

// Only the destructor can finish this file. Sixteen bytes of header chunk and eight bytes of track
// chunk header come before the data, so bytes 24 to 27 hold the delta and the note, 28 to 30 the
// end-of-track event, and 31 its zero length.
TEST(MidiRecordingFile, AFileDroppedWithoutCloseIsCompleted) {
    TempFolder folder("midirecfile");
    const std::string path = (folder / "dropped.mid").string();
    {
        MidiRecordingFile file;
        ASSERT_TRUE(file.Create(path));
        ASSERT_TRUE(file.Append(5, 0x90, 60, 1));
    }
    const Bytes bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 24u + 8u);
    EXPECT_EQ(bytes[23], 8);  // the track length: the note and the end of the track
    EXPECT_EQ(bytes[31], 0x00);
    EXPECT_EQ(bytes[29], 0xFF);
}

// The folder does not exist, so creating the file fails during Start. The error names the full
// path with ".mid" and the engine asks to stop; the event and render that follow show that a
// recorder without a file still accepts input and processes.
TEST_F(MidiRecorderTest, AFileThatCannotBeMadeIsReportedAndStopsTheEngine) {
    Start("no such folder/take");
    EXPECT_TRUE(f.master.StopRequested());
    std::vector<std::string> errors;
    f.master.DrainErrors([&](const std::string& text) { errors.push_back(text); });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("File open error : " + path + ".mid"), std::string::npos);
    Send(10, Msg(0x90, 60, 1));
    Render(100);  // nothing to write to: nothing happens
}

// Runs mido on a file; returns "tick type channel data..." lines, or "" when mido is missing.
std::string ReadWithMido(const std::string& file, const TempFolder& folder) {
    // The script adds up mido's per-message delta ticks on the first track and prints each
    // non-meta message's absolute tick and bytes in decimal.
    const auto script = folder / "dump.py";
    std::ofstream(script) << R"(import sys
try:
    import mido
except ImportError:
    sys.exit(3)
m = mido.MidiFile(sys.argv[1])
t = 0
for msg in m.tracks[0]:
    t += msg.time
    if not msg.is_meta:
        print(t, ' '.join(str(b) for b in msg.bytes()))
)";
    // Both paths are wrapped in single quotes so that spaces in them survive the shell.
    const test::CommandResult r = test::run_shell("/usr/bin/python3 '" + script.string() + "' '" + file + "'");
    // The script exits with 3 when mido cannot be imported, and the shell returns 127 when python3
    // is absent; both cases skip the test instead of failing it.
    if (r.exit_code == 3 || r.exit_code == 127) return "";
    EXPECT_EQ(r.exit_code, 0) << r.output;
    // An empty listing becomes "(nothing)", so a file with no events fails the comparison instead
    // of being read as a skip.
    return r.output.empty() ? "(nothing)" : r.output;
}

TEST_F(MidiRecorderTest, MidoReadsBackTheSameEventsAtTheSameTicks) {
    Start();
    struct Event {
        std::uint32_t time;
        std::uint32_t message;
        const char* line;
    };
    // Ticks are sample times divided by 44.1 and truncated: 44144 samples are 1000.99 ms and give
    // tick 1000, while 44145 are 1001.02 ms and give tick 1001. Every status byte comes back on
    // channel 0.
    const Event events[] = {
        {0, Msg(0x90, 60, 100), "0 144 60 100"},
        {441, Msg(0xB2, 7, 99), "10 176 7 99"},
        {44100, Msg(0xE0, 0, 64), "1000 224 0 64"},
        {44144, Msg(0xD1, 33), "1000 208 33"},
        {44145, Msg(0x80, 60, 64), "1001 128 60 64"},
        {44100 * 30, Msg(0xA0, 61, 5), "30000 160 61 5"},
    };
    std::string expected;
    for (const Event& e : events) {
        Send(e.time, e.message);
        expected += std::string(e.line) + "\n";
    }
    // Renders ten samples past the last event, so its block is processed before Finish closes the
    // file.
    Render(44100 * 30 + 10);
    Finish();
    const std::string read = ReadWithMido(path + ".mid", folder);
    if (read.empty()) GTEST_SKIP() << "python3-mido is not installed";
    EXPECT_EQ(read, expected);
}

// The recorder's millisecond file played back: its time base holds whatever
// the tempo says, so each note comes back at its millisecond.
TEST(MidiRecorderChain, ARecordingPlaysBackAtItsOwnTimes) {
    TempFolder folder("midiplayback");
    const std::string take = (folder / "take").string();
    // The last time, 132307 samples, is 3000.16 ms; it is recorded as 3000 ms and comes back at
    // sample 132300, which the floor below expects.
    const std::uint32_t times[] = {0, 441, 4410, 44100, 44100 * 3 + 7};
    {
        testing::EngineFixture f(512);
        f.master.SetSampleRate(44100.0f);
        auto* recorder = f.Add<ug_midi_recorder>(0);
        recorder->GetPlug(ug_midi_recorder::kFileName)->SetValueFromText(take);
        f.root.GetIoMod()->sort_order = 20;
        f.Start();
        // Plug 1 is MIDI In in the recorder's pin order.
        for (std::uint32_t t : times) recorder->AddMidiEvent(t, Msg(0x90, 60, 100), recorder->GetPlug(1));
        for (int n = 0; n < 44100 * 4; n += 512) f.master.Process(512);
        f.root.Close();
    }
    testing::EngineFixture f(512);
    f.master.SetSampleRate(44100.0f);
    auto* player = f.Add<ug_midi_player>(10);
    auto* sink = f.Add<testing::MidiSink>(0);
    ConnectPlugs(player->GetPlug(ug_midi_player::kMidiOut), sink->GetPlug(0));
    player->GetPlug(ug_midi_player::kFileName)->SetValueFromText(take + ".mid");
    player->GetPlug(ug_midi_player::kTempo)->SetValueFromText("7");  // no tempo applies to a time base
    f.root.GetIoMod()->sort_order = 20;
    f.Start();
    for (int n = 0; n < 44100 * 4; n += 512) f.master.Process(512);
    const auto notes = sink->with_status(0x90);
    ASSERT_EQ(notes.size(), std::size(times));
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // This is the integer millisecond as the recorder truncated it; floor(ms × 44.1) is the
        // sample the player should emit, within one sample.
        const std::uint32_t ms = times[i] * 10u / 441u;  // what the file holds
        EXPECT_NEAR(static_cast<double>(notes[i].time), std::floor(ms * 44.1), 1.0) << i;
    }
}

TEST(MidiRecorderChain, APlayersSongIsRecordedWhole) {
    TempFolder folder("midichain");
    testing::TrackBytes t;
    // 200 note-ons, 24 ticks apart at a division of 96, with no note-offs; the last one sits at
    // tick 4776, which is 24875 ms and falls inside the 26 seconds rendered.
    for (int i = 0; i < 200; ++i) t.event(i == 0 ? 0 : 24, {0x90, static_cast<std::uint8_t>(40 + i % 40), 90});
    t.end();
    const std::string song = folder.write("song.mid", testing::smf(96, {t}));
    const std::string take = (folder / "take").string();
    {
        testing::EngineFixture f(256);
        // At 48000 Hz a 125 ms step is exactly 6000 samples, so no millisecond rounding enters the
        // expected ticks.
        f.master.SetSampleRate(48000.0f);
        auto* player = f.Add<ug_midi_player>(10);
        auto* recorder = f.Add<ug_midi_recorder>(0);
        ConnectPlugs(player->GetPlug(ug_midi_player::kMidiOut), recorder->GetPlug(ug_midi_recorder::kMidiIn));
        player->GetPlug(ug_midi_player::kFileName)->SetValueFromText(song);
        player->GetPlug(ug_midi_player::kTempo)->SetValueFromText("12");
        recorder->GetPlug(ug_midi_recorder::kFileName)->SetValueFromText(take);
        f.root.GetIoMod()->sort_order = 20;
        f.Start();
        for (int n = 0; n < 48000 * 26; n += 256) f.master.Process(256);
        f.root.Close();
    }
    const std::string read = ReadWithMido(take + ".mid", folder);
    if (read.empty()) GTEST_SKIP() << "python3-mido is not installed";
    // A sixteenth (24 ticks of 96) at 120 bpm is 125 ms: note i at tick 125 i.
    std::string expected;
    for (int i = 0; i < 200; ++i) expected += std::to_string(125 * i) + " 144 " + std::to_string(40 + i % 40) + " 90\n";
    EXPECT_EQ(read, expected);
}

}  // namespace
}  // namespace tf
