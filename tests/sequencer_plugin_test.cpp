// The step-sequencer example played as a plug-in by the project's own host,
// which reports its transport through audioMasterGetTime: the notes and MIDI
// clocks the plug-in sends, and the gate on its right output, land on the
// samples that the host's ppqPos gives; and `tessaform render --tempo
// --start-ppq` does the same from the command line.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/patch_text.h"
#include "document/tessaform_doc.h"
#include "host/vst_host.h"
#include "host/vst_render.h"
#include "modules/wav_file.h"
#include "tests/support/plugin_patches.h"
#include "tests/support/tool_runner.h"

namespace tf {
namespace {

const std::string example_path = std::string(TF_SOURCE_DIR) + "/examples/step-sequencer.txt";

std::vector<std::uint8_t> example_patch() {
    std::ifstream in(example_path);
    std::stringstream s;
    s << in.rdbuf();
    return compile_patch_text(s.str())->write();
}

// The example's pattern 1: the steps that start a note (not rests, not the
// step a slide ties into).
bool step_plays(int step) { return step != 3 && step != 11; }

// The first sample at or after host tick k, for a transport at `start_ppq`
// on sample 0 moving at `tempo`.
std::int64_t tick_sample(std::int64_t k, double start_ppq, double tempo, double rate) {
    const double per_sample = tempo * 24.0 / (60.0 * rate);
    return static_cast<std::int64_t>(std::ceil((static_cast<double>(k) - start_ppq * 24.0) / per_sample - 1e-6));
}

constexpr std::int64_t midi_to_cv_gate_delay = 3;

std::vector<std::int64_t> shifted(std::vector<std::int64_t> times, std::int64_t by) {
    for (auto& t : times) t += by;
    return times;
}

// Samples where a channel goes from 0 (or below) to above 1 volt.
std::vector<std::int64_t> rising_edges(const std::vector<float>& channel) {
    std::vector<std::int64_t> edges;
    bool high = false;
    for (std::size_t i = 0; i < channel.size(); ++i) {
        const bool now = channel[i] > 0.1f;
        if (now && !high) edges.push_back(static_cast<std::int64_t>(i));
        high = now;
    }
    return edges;
}

class SequencerPlugin : public ::testing::Test {
protected:
    std::unique_ptr<VstHost> open() {
        plugin_test::set_entry_origin(plugin_test::write_data_file_origin(folder, "steps", example_patch()));
        return VstHost::from_entry(plugin_test::test_entry, "steps");
    }
    plugin_test::TempFolder folder;
};

TEST_F(SequencerPlugin, FromBarThreeAt120NotesClocksAndGatesLandOnTheHostPosition) {
    auto host = open();
    host->transport().tempo = 120.0;
    host->transport().start_ppq = 8.0;  // bar 3
    VstRenderSettings settings;
    settings.frames = 44100 * 3;
    const PlanarAudio out = render_through_plugin(*host, settings, {});
    ASSERT_EQ(out.size(), 2u);

    std::vector<std::int64_t> clocks;
    std::vector<std::int64_t> note_ons;
    for (const auto& m : host->received_midi()) {
        if (m.bytes[0] == 0xF8) clocks.push_back(m.sample);
        if (m.bytes[0] == 0x90) note_ons.push_back(m.sample);
    }
    std::vector<std::int64_t> expected_clocks;
    std::vector<std::int64_t> expected_ons;
    for (std::int64_t k = 192; tick_sample(k, 8.0, 120.0, 44100.0) < settings.frames; ++k) {
        const std::int64_t t = tick_sample(k, 8.0, 120.0, 44100.0);
        expected_clocks.push_back(t);
        if (k % 6 == 0 && step_plays(static_cast<int>((k % 96) / 6))) expected_ons.push_back(t);
    }
    EXPECT_EQ(clocks, expected_clocks);
    EXPECT_EQ(note_ons, expected_ons);
    // The gate on the right output opens where each note starts, three
    // samples on (the "Midi to CV" raises its gate three samples after the
    // note, so that a retriggered voice shows it drop); a slide into another
    // note starts it again, the one voice being taken over.
    EXPECT_EQ(rising_edges(out[1]), shifted(expected_ons, midi_to_cv_gate_delay));
    EXPECT_EQ(expected_ons.front(), 0);
    EXPECT_EQ(expected_ons[1], 5513);  // step 1 at 5512.5 samples
}

TEST_F(SequencerPlugin, ATempoChangeBetweenHostBlocksBendsTheTicks) {
    auto host = open();
    host->transport().tempo = 120.0;
    host->start(44100.0, 256);
    std::vector<float> left(256), right(256);
    float* outs[2] = {left.data(), right.data()};
    const int blocks = 400;
    for (int b = 0; b < blocks; ++b) {
        if (b == 200) host->transport().tempo = 150.0;
        host->process(nullptr, outs, 256);
    }
    host->stop();
    // Up to sample 51200 the position moves at 120, from there at 150.
    const double change_ppq = 51200.0 * 2.0 / 44100.0;
    std::vector<std::int64_t> expected;
    for (std::int64_t k = 0;; ++k) {
        const double ppq = static_cast<double>(k) / 24.0;
        std::int64_t t = 0;
        if (ppq < change_ppq) t = tick_sample(k, 0.0, 120.0, 44100.0);
        else t = 51200 + tick_sample(k, change_ppq, 150.0, 44100.0);
        if (t >= 256 * blocks) break;
        expected.push_back(t);
    }
    std::vector<std::int64_t> clocks;
    for (const auto& m : host->received_midi())
        if (m.bytes[0] == 0xF8) clocks.push_back(m.sample);
    EXPECT_EQ(clocks, expected);
}

TEST(SequencerRenderTool, TempoAndStartPositionReachTheSequencer) {
    plugin_test::TempFolder folder;
    const std::string dat = folder.file("steps.dat");
    plugin_test::write_file(dat, example_patch());
    const std::string wav = folder.file("steps.wav");
    const auto r = test::run_tool("render " + test::shell_quote(dat) + " --tempo 90 --start-ppq 10.5 --seconds 2 -o " +
                                  test::shell_quote(wav));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const WavAudio a = load_wav_file(wav);
    ASSERT_EQ(a.channel_count(), 2);
    // ppq 10.5 is bar 3, beat 3 and a half: tick 252, step 10 of the bar.
    std::vector<std::int64_t> expected;
    for (std::int64_t k = 252; tick_sample(k, 10.5, 90.0, 44100.0) < static_cast<std::int64_t>(a.frames()); ++k)
        if (k % 6 == 0 && step_plays(static_cast<int>((k % 96) / 6))) expected.push_back(tick_sample(k, 10.5, 90.0, 44100.0));
    EXPECT_EQ(rising_edges(a.channels[1]), shifted(expected, midi_to_cv_gate_delay));

    const auto bad = test::run_tool("render " + test::shell_quote(dat) + " --tempo 0 -o x.wav");
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.output.find("--tempo must lie between"), std::string::npos) << bad.output;
    const auto bad_ppq = test::run_tool("render " + test::shell_quote(dat) + " --start-ppq x -o x.wav");
    EXPECT_NE(bad_ppq.output.find("--start-ppq expects a number"), std::string::npos) << bad_ppq.output;
}

}  // namespace
}  // namespace tf
