// The example drum kit through the plug-in: each General MIDI drum note plays
// its own drum voice, every hit starts at its note's sample (the same small
// latency for all), and drums never cut each other short.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "modules/midi_file.h"
#include "modules/wav_file.h"
#include "skin_test_support.h"
#include "tests/support/tool_runner.h"

namespace tf {
namespace {

namespace fs = std::filesystem;
using skin_test::TempFolder;

constexpr int kick = 36, snare = 38, closed_hat = 42;
constexpr double rate = 44100.0;

struct Hit {
    int note;
    double seconds;
};

// Renders the example kit with the hits (channel 10, 1/16 s long notes).
std::vector<float> render_hits(const TempFolder& folder, const std::string& name, const std::vector<Hit>& hits) {
    MidiFileWriter writer(480);  // 960 ticks a second at 120 BPM
    for (const Hit& h : hits) {
        const auto tick = static_cast<std::uint64_t>(std::llround(h.seconds * 960));
        writer.add_message(tick, 0x99, static_cast<std::uint8_t>(h.note), 100);
        writer.add_message(tick + 60, 0x89, static_cast<std::uint8_t>(h.note), 0);
    }
    folder.write(name + ".mid", writer.bytes());
    const std::string wav = (folder.path() / (name + ".wav")).string();
    auto r = test::run_tool("render " + test::shell_quote(std::string(TF_SOURCE_DIR) + "/examples/drum-kit.txt") +
                            " --midi " + test::shell_quote((folder.path() / (name + ".mid")).string()) +
                            " --seconds 2 -o " + test::shell_quote(wav));
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const WavAudio audio = load_wav_file(wav);
    EXPECT_EQ(audio.sample_rate, rate);
    return audio.channels.empty() ? std::vector<float>{} : audio.channels[0];
}

// The first sample at or after `from` that is not silent: a drum voice is
// exactly 0 until it starts.
long onset_after(const std::vector<float>& x, long from) {
    for (long i = std::max(from, 0L); i < static_cast<long>(x.size()); ++i)
        if (x[static_cast<std::size_t>(i)] != 0.0f) return i;
    return -1;
}

long sample_of(double seconds) { return std::lround(seconds * rate); }

TEST(DrumKitExample, EveryHitStartsAtItsNotesSampleWithTheSameLatency) {
    TempFolder folder;
    for (int note : {kick, snare, closed_hat}) {
        SCOPED_TRACE(note);
        // Times that fall between blocks and within them.
        const std::vector<Hit> hits = {{note, 0.1}, {note, 0.4137}, {note, 0.75}, {note, 1.2003}};
        const std::vector<float> out = render_hits(folder, "hits" + std::to_string(note), hits);
        ASSERT_GT(out.size(), static_cast<std::size_t>(sample_of(1.9)));
        EXPECT_EQ(onset_after(out, 0), onset_after(out, sample_of(0.1)) ) << "silence before the first note";
        long latency = -1;
        for (const Hit& h : hits) {
            // The previous hit has died away just before this one.
            const long at = sample_of(std::llround(h.seconds * 960) / 960.0);
            for (long i = at - 200; i < at; ++i) ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0f) << i;
            const long onset = onset_after(out, at);
            ASSERT_GE(onset, at);
            if (latency < 0) latency = onset - at;
            EXPECT_EQ(onset - at, latency) << "hit at " << h.seconds << " s";
        }
        EXPECT_LE(latency, 8);
    }
}

TEST(DrumKitExample, DrumsPlayInVoicesOfTheirOwn) {
    TempFolder folder;
    // A kick rings while a snare and a hi-hat strike: the mix is the sum of
    // the drums alone, sample for sample, so no drum took another's voice.
    const std::vector<float> kick_alone = render_hits(folder, "kick", {{kick, 0.1}});
    const std::vector<float> others = render_hits(folder, "others", {{snare, 0.15}, {closed_hat, 0.2}});
    const std::vector<float> mix = render_hits(folder, "mix", {{kick, 0.1}, {snare, 0.15}, {closed_hat, 0.2}});
    ASSERT_EQ(mix.size(), kick_alone.size());
    ASSERT_EQ(mix.size(), others.size());
    double largest_difference = 0.0, kick_level_after_snare = 0.0;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        largest_difference = std::max(largest_difference, std::fabs(double(mix[i]) - kick_alone[i] - others[i]));
        if (i > static_cast<std::size_t>(sample_of(0.16)) && i < static_cast<std::size_t>(sample_of(0.3)))
            kick_level_after_snare = std::max(kick_level_after_snare, std::fabs(double(kick_alone[i])));
    }
    EXPECT_GT(kick_level_after_snare, 0.01) << "the kick still rings while the others strike";
    EXPECT_LT(largest_difference, 1e-5);
}

}  // namespace
}  // namespace tf
