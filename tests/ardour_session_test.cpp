// Bundled plug-ins playing inside a real host: Debian's Ardour runs a session
// headless on its silent backend, with the plug-in on a MIDI track (the
// example instrument, notes from a Lua processor) or on an audio bus (an
// effect of the tests' own, sines from a Lua processor), and exports the
// master output. The export is measured: pitch, level, channels and note
// timing must be what the plug-in makes on its own.
// A missing Ardour fails: it is what users load the plug-in into.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "tests/support/ardour_render.h"
#include "tests/support/audio_measure.h"
#include "tests/support/host_process.h"
#include "tests/support/plugin_patches.h"
#include "tests/support/tool_runner.h"

namespace tf {
namespace {

namespace fs = std::filesystem;
using plugin_test::TempFolder;
using test::ArdourRenderRequest;
using test::ArdourRenderResult;
using test::TimedNote;

constexpr int kRate = 48000;

// Ardour neither loads a plug-in nor runs a session with the AddressSanitizer
// runtime preloaded: its scanner hangs on exit and its Lua session hangs
// before saying anything, with Debian's own plug-ins too.
class ArdourSession : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::sanitizer_runtime())
            GTEST_SKIP() << "Ardour hangs with the AddressSanitizer runtime preloaded; the release build runs "
                            "this test";
        ASSERT_TRUE(test::find_ardour_lua_session())
            << "Ardour's luasession not found under /usr/lib/ardour*/ (Debian package ardour; "
               "scripts/setup-deps.sh installs it)";
    }

    TempFolder folder;
};

// Bundles patch text with the tool, as a user does, into a folder of its own
// (the folder Ardour is told to look in).
std::string bundle_with_tool(const std::string& patch_text_file, const TempFolder& folder) {
    const fs::path plugins = fs::path(folder.path()) / "plugins";
    fs::create_directories(plugins);
    const std::string plugin = (plugins / "Bundle.so").string();
    const auto r = test::run_tool("bundle " + test::shell_quote(patch_text_file) + " -o " + test::shell_quote(plugin));
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return plugin;
}

WavAudio render(const ArdourRenderRequest& request, const TempFolder& folder) {
    const ArdourRenderResult result = test::render_in_ardour(request, folder.file("ardour"));
    // Runs beyond the first are Ardour's own crashes, retried.
    ::testing::Test::RecordProperty("ardour_runs", result.runs);
    if (!result.audio) {
        ADD_FAILURE() << "no render from Ardour after " << result.runs << " run(s):\n" << result.log;
        return {};
    }
    EXPECT_EQ(result.audio->channel_count(), 2);
    EXPECT_EQ(result.audio->sample_rate, kRate);
    EXPECT_EQ(result.audio->frames(), static_cast<std::size_t>(std::llround(request.seconds * kRate)));
    return *result.audio;
}

std::size_t at(double seconds) { return static_cast<std::size_t>(std::llround(seconds * kRate)); }

std::span<const float> window(const std::vector<float>& x, double from_seconds, double to_seconds) {
    const std::size_t from = std::min(at(from_seconds), x.size());
    return std::span<const float>(x).subspan(from, std::min(at(to_seconds), x.size()) - from);
}

// The first sample from `from_seconds` on whose magnitude reaches `level`.
double onset_seconds(const std::vector<float>& x, double from_seconds, float level) {
    for (std::size_t i = at(from_seconds); i < x.size(); ++i)
        if (std::fabs(x[i]) >= level) return static_cast<double>(i) / kRate;
    return -1.0;
}

// ---- the example instrument on a MIDI track --------------------------------

TEST_F(ArdourSession, ExampleInstrumentPlaysTheNotesOfAMidiTrackAtTheirTimes) {
    ArdourRenderRequest request;
    request.plugin = bundle_with_tool(std::string(TF_SOURCE_DIR) + "/examples/classic-synth.txt", folder);
    request.plugin_name = "Classic Synth - Tessaform";
    request.instrument = true;
    // C4 E4 G4 C5, 0.4 s each with 0.1 s between them: the gaps show the
    // note-offs arrived too.
    const int keys[] = {60, 64, 67, 72};
    for (int i = 0; i < 4; ++i) request.notes.push_back({keys[i], 100, 0.25 + 0.5 * i, 0.65 + 0.5 * i});
    request.seconds = 2.5;
    const WavAudio audio = render(request, folder);
    if (audio.channel_count() != 2) return;
    const std::vector<float>& left = audio.channels[0];
    const std::vector<float>& right = audio.channels[1];

    // One filter feeds both outputs; the export's dither differs a little.
    std::vector<float> difference(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) difference[i] = left[i] - right[i];
    EXPECT_LT(test::rms(difference), 0.01 * test::rms(left));
    EXPECT_LT(test::peak(left), 1.0);
    EXPECT_LT(test::rms(window(left, 0.0, 0.24)), 1e-3) << "sound before the first note";
    EXPECT_LT(test::rms(window(left, 2.3, 2.5)), 1e-3) << "sound after the last note died away";

    for (const TimedNote& note : request.notes) {
        SCOPED_TRACE(note.key);
        const double hz = 440.0 * std::exp2((note.key - 69) / 12.0);
        const auto held = window(left, note.on_seconds + 0.05, note.off_seconds - 0.05);
        EXPECT_NEAR(test::peak_frequency(held, kRate, 100.0), hz, hz * 0.01);
        const double level = test::rms(held);
        EXPECT_GT(level, 0.01);
        // The note starts at the sample the track sent it at: the envelope
        // has no attack, and the saw's first cycle rises from zero through
        // the filter, which takes a few milliseconds to reach a tenth of the
        // held level. A note delivered at the start or end of the host's
        // block would be up to a block (21 ms) off.
        const double onset = onset_seconds(left, note.on_seconds - 0.02, static_cast<float>(0.1 * level));
        EXPECT_GE(onset, note.on_seconds);
        EXPECT_LE(onset, note.on_seconds + 0.004);
        // Released: quiet before the next note starts.
        EXPECT_LT(test::rms(window(left, note.off_seconds + 0.05, note.off_seconds + 0.095)), 0.05 * level);
    }
}

// ---- an effect on an audio bus ---------------------------------------------

// A crossover: the left channel through a low-pass, the right channel through
// a high-pass, both at 880 Hz (6 V) and without resonance.
constexpr const char* kCrossoverPatch = R"(tessaform-patch 95610
header {
  plugin_id "TfXo"
}
root root "Container" {
  title "Root"
  pin "Spare" {
    partner root_edge."Spare"
  }
  pin "Polyphony"
  pin "MIDI Automation"
  pin "Show Controls"
  container main "Container" {
    title "Crossover"
    pin "Spare" {
      direction in
      partner edge.@0
    }
    pin "Polyphony"
    pin "MIDI Automation"
    pin "Show Controls"
    pin "Spare" {
      direction in
      partner edge.@1
    }
    pin "Spare" {
      direction out
      partner edge.@2
    }
    pin "Spare" {
      direction out
      partner edge.@3
    }
    pin "Spare" {
      partner edge.@4
    }
    module low "SV Filter" {
      title "Low"
      pin "Signal"
      pin "Pitch" value "6"
      pin "Resonance" value "0"
      pin "Low Pass"
      pin "Hi Pass"
      pin "Band Pass"
      pin "Band Reject"
      pin "Freq Scale"
    }
    module high "SV Filter" {
      title "High"
      pin "Signal"
      pin "Pitch" value "6"
      pin "Resonance" value "0"
      pin "Low Pass"
      pin "Hi Pass"
      pin "Band Pass"
      pin "Band Reject"
      pin "Freq Scale"
    }
    module edge "IO Mod" {
      rect 20 20 120 80
      pin "Spare" {
        name "Left In"
        direction out
        partner main.@0
      }
      pin "Spare" {
        name "Right In"
        direction out
        partner main.@4
      }
      pin "Spare" {
        name "Left Out"
        direction in
        partner main.@5
      }
      pin "Spare" {
        name "Right Out"
        direction in
        partner main.@6
      }
      pin "Spare" {
        partner main.@7
      }
    }
    wire edge."Left In" -> low."Signal"
    wire edge."Right In" -> high."Signal"
    wire low."Low Pass" -> edge."Left Out"
    wire high."Hi Pass" -> edge."Right Out"
  }
  module root_edge "IO Mod" {
    rect 20 20 120 80
    pin "Spare" {
      partner root."Spare"
    }
  }
}
)";

TEST_F(ArdourSession, EffectOnAnAudioBusFiltersEachChannel) {
    const std::string text = folder.file("crossover.txt");
    std::ofstream(text) << kCrossoverPatch;
    ArdourRenderRequest request;
    request.plugin = bundle_with_tool(text, folder);
    request.plugin_name = "Crossover - Tessaform";
    // Two octaves below and two above the crossover, into both channels.
    const double low_hz = 220.0, high_hz = 3520.0;
    request.tone_hz = {low_hz, high_hz};
    request.tone_amplitude = 0.2;
    request.seconds = 1.0;
    const WavAudio audio = render(request, folder);
    if (audio.channel_count() != 2) return;

    const double input_db = test::to_db(request.tone_amplitude);
    struct Expect {
        const char* channel;
        double pass_hz, stop_hz;
    } const expects[] = {{"left: low-pass", low_hz, high_hz}, {"right: high-pass", high_hz, low_hz}};
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(expects[c].channel);
        // After the filters settled.
        const auto steady = window(audio.channels[c], 0.25, 0.25 + 16384.0 / kRate);
        const auto spectrum = test::magnitude_spectrum(steady);
        const auto level = [&](double hz) { return test::level_at_db(spectrum, 16384, kRate, hz, 20.0); };
        // Two octaves from the corner of a damped two-pole filter: half a
        // decibel down in the pass band, about 24 dB in the stop band.
        EXPECT_NEAR(level(expects[c].pass_hz), input_db - 0.5, 1.0);
        EXPECT_LT(level(expects[c].stop_hz), input_db - 18.0);
        EXPECT_GT(level(expects[c].stop_hz), input_db - 32.0);
    }
}

}  // namespace
}  // namespace tf
