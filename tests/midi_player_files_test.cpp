// "MIDI Player" on real songs: Debian's openttd-openmsx package carries
// format 1 files with several tracks, running status, meta events and tempo
// changes. Each note-on must arrive at the sample an independent reader
// (python3-mido) gives for it through the file's tempo map.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/audio_master.h"
#include "engine/connect_plugs.h"
#include "engine/ug_io_mod.h"
#include "modules/ug_midi_player.h"
#include "tests/engine_test_modules.h"
#include "tests/support/host_process.h"
#include "tests/support/midi_test_support.h"

namespace tf {
namespace {

namespace fs = std::filesystem;

// Tests skip when this folder is absent or holds no .mid files.
const char* const kSongFolder = "/usr/share/games/openttd/baseset/openmsx";
// Debian's interpreter, where python3-mido is installed (not a user's own Python).
const char* const kPython = "/usr/bin/python3";
// The same rate drives the engine and turns the reader's seconds into samples.
constexpr float kRate = 44100.0f;

// Lists the .mid file names, sorted so test names stay stable. The error_code makes a missing
// folder yield no entries instead of throwing, and an empty list gets one empty name, which the
// test turns into a skip.
std::vector<std::string> SongNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kSongFolder, ec))
        if (entry.path().extension() == ".mid") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    if (names.empty()) names.push_back("");  // one case that skips
    return names;
}

// (channel, note, velocity): the samples of that note-on, in order.
using NoteTimes = std::map<std::tuple<int, int, int>, std::vector<std::int64_t>>;

// Exit code 3 means mido is missing. Iterating a MidiFile gives each message's delta in seconds
// through the tempo map, and these are summed. Note-ons with velocity 0 are left out. The last
// line, "end", gives the song's total length.
const char* const kReader = R"(import sys
try:
    import mido
except ImportError:
    sys.exit(3)
t = 0.0
for m in mido.MidiFile(sys.argv[1]):
    t += m.time
    if m.type == 'note_on' and m.velocity > 0:
        print('%.9f %d %d %d' % (t, m.channel, m.note, m.velocity))
print('end %.9f' % t)
)";

class MidiPlayerSongs : public ::testing::TestWithParam<std::string> {};

TEST_P(MidiPlayerSongs, EveryNoteOnArrivesAtTheSampleOfItsTickThroughTheTempoMap) {
    if (GetParam().empty()) GTEST_SKIP() << "no songs in " << kSongFolder << " (package openttd-openmsx)";
    if (!fs::exists(kPython)) GTEST_SKIP() << "no " << kPython;
    const std::string song = (fs::path(kSongFolder) / GetParam()).string();
    test::TempFolder folder("midisongs");
    const auto script = folder / "note_times.py";
    {
        std::FILE* out = std::fopen(script.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs(kReader, out);
        std::fclose(out);
    }
    // Both paths are wrapped in single quotes for the shell.
    const test::CommandResult r = test::run_shell(std::string(kPython) + " '" + script.string() + "' '" + song + "'");
    if (r.exit_code == 3) GTEST_SKIP() << "python3-mido is not installed";
    ASSERT_EQ(r.exit_code, 0) << r.output;

    NoteTimes expected;
    std::size_t expected_count = 0;
    double last_second = 0.0;
    std::istringstream lines(r.output);
    // Each line starts with a time or with "end". A time is floored to a sample: 1.5 s gives
    // 66150.
    for (std::string word; lines >> word;) {
        if (word == "end") {
            lines >> last_second;
            break;
        }
        const double sec = std::stod(word);
        int channel = 0, note = 0, velocity = 0;
        lines >> channel >> note >> velocity;
        // Times are grouped by (channel, note, velocity) and kept in file order, so repeats of the
        // same note line up by index.
        expected[{channel, note, velocity}].push_back(static_cast<std::int64_t>(std::floor(sec * kRate)));
        ++expected_count;
    }
    // This guards against a reader run that printed almost nothing. The first 500 characters of
    // its output are shown.
    ASSERT_GT(expected_count, 100u) << r.output.substr(0, 500);

    // Tempo "12" starts at 120 bpm, which mido also assumes until a file's first tempo change.
    testing::EngineFixture f(512);
    f.master.SetSampleRate(kRate);
    auto* player = f.Add<ug_midi_player>(10);
    auto* sink = f.Add<testing::MidiSink>(0);
    ConnectPlugs(player->GetPlug(ug_midi_player::kMidiOut), sink->GetPlug(0));
    player->GetPlug(ug_midi_player::kFileName)->SetValueFromText(song);
    player->GetPlug(ug_midi_player::kTempo)->SetValueFromText("12");
    f.root.GetIoMod()->sort_order = 20;
    f.Start();
    // Renders one second past the reader's end: 90.5 s gives 91.5 * 44100 = 4035150 samples, or
    // 7882 blocks.
    for (int left = static_cast<int>((last_second + 1.0) * kRate); left > 0; left -= 512) f.master.Process(512);

    NoteTimes played;
    std::size_t played_count = 0;
    // The status is in the low byte, the note in the next and the velocity in the third.
    // Zero-velocity note-ons are dropped to match the reader.
    for (const auto& m : sink->received) {
        const int status = static_cast<int>(m.message & 0xFF);
        const int velocity = static_cast<int>((m.message >> 16) & 0x7F);
        if ((status & 0xF0) != 0x90 || velocity == 0) continue;
        played[{status & 0x0F, static_cast<int>((m.message >> 8) & 0x7F), velocity}].push_back(m.time);
        ++played_count;
    }
    EXPECT_EQ(played_count, expected_count);
    // Every mismatch is counted, but only the first five are reported.
    int off = 0;
    for (const auto& [key, times] : expected) {
        // operator[] inserts an empty list for a key that never played, so the size check then
        // fails for it.
        const auto& got = played[key];
        ASSERT_EQ(got.size(), times.size()) << "channel " << std::get<0>(key) << " note " << std::get<1>(key);
        for (std::size_t i = 0; i < times.size(); ++i) {
            // The player truncates its running sample count; the reader's
            // seconds carry rounding of their own: one sample either way.
            if (std::llabs(got[i] - times[i]) > 1 && ++off <= 5)
                ADD_FAILURE() << "note " << std::get<1>(key) << " #" << i << ": sample " << got[i] << ", expected "
                              << times[i];
        }
    }
    EXPECT_EQ(off, 0);
    // Each song sends exactly one Start (0xFA) and one Stop (0xFC).
    EXPECT_EQ(sink->with_status(0xFA).size(), 1u);
    EXPECT_EQ(sink->with_status(0xFC).size(), 1u);
}

// Cases are named by file stem, with each non-alphanumeric character turned into '_'. The skipping
// case is named "none".
INSTANTIATE_TEST_SUITE_P(Openmsx, MidiPlayerSongs, ::testing::ValuesIn(SongNames()), [](const auto& info) {
    std::string name = info.param.empty() ? "none" : fs::path(info.param).stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

}  // namespace
}  // namespace tf
