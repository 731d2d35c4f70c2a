// Controller automation through the plug-in, as a user meets it with the
// render tool: controller messages from the host move a bound slider at their
// sample, and a slider the host automates sends its controller out of the
// plug-in, which --midi-out writes to a file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "modules/midi_file.h"
#include "modules/wav_file.h"
#include "skin_test_support.h"
#include "tests/support/tool_runner.h"

namespace tf {
namespace {

namespace fs = std::filesystem;
using skin_test::TempFolder;

// MIDI in -> "MIDI Automator" -> MIDI out; a "Volume" slider on controller 7
// whose value is the plug-in's left output.
constexpr const char* automation_patch = R"(tessaform-patch 95610
header {
  plugin_id "TfCc"
  plugin_flags 3
}
root root "Container" {
  pin "Spare" {
    partner root_edge."Spare"
  }
  pin "Polyphony"
  pin "MIDI Automation"
  pin "Show Controls"
  container main "Container" {
    title "Automation"
    pin "Spare" {
      direction in
      type midi
      partner edge."MIDI In"
    }
    pin "Polyphony"
    pin "MIDI Automation"
    pin "Show Controls"
    pin "Spare" {
      direction out
      partner edge."Left"
    }
    pin "Spare" {
      direction out
      type midi
      partner edge."MIDI Out"
    }
    pin "Spare" {
      partner edge."Spare"
    }
    module volume "Slider" {
      class Ctl_Slider
      title "Volume"
      pin "Channel"
      pin "MIDI In"
      pin "MIDI Out"
      pin "MIDI Controller ID" value "7"
      pin "Ignore Program Change"
      pin "MIDI NRPN"
      pin "Signal Out"
      pin "Lo Value"
      pin "Hi Value"
      pin "Appearance"
      pin "Show Readout"
      pin "Show Title On Panel"
    }
    module automator "MIDI Automator" {
      pin "Channel"
      pin "MIDI In"
      pin "MIDI Out"
      pin "Hidden Output"
      pin "Send All On Patch Change"
    }
    module edge "IO Mod" {
      pin "Spare" {
        name "MIDI In"
        direction out
        type midi
        partner main.@0
      }
      pin "Spare" {
        name "Left"
        direction in
        partner main.@4
      }
      pin "Spare" {
        name "MIDI Out"
        direction in
        type midi
        partner main.@5
      }
      pin "Spare" {
        partner main.@6
      }
    }
    wire edge."MIDI In" -> automator."MIDI In"
    wire automator."MIDI Out" -> edge."MIDI Out"
    wire volume."Signal Out" -> edge."Left"
  }
  module root_edge "IO Mod" {
    pin "Spare" {
      partner root."Spare"
    }
  }
}
)";

TEST(ControllerPlugin, ControllersMoveTheSliderAndHostEditsGoOut) {
    TempFolder folder;
    folder.write_text("automation.txt", automation_patch);
    // Controller 7 = 64 at 0.5 s (tick 480 of 960 a second).
    MidiFileWriter writer(480);
    writer.add_message(480, 0xB0, 7, 64);
    writer.set_end_tick(960);
    folder.write("cc.mid", writer.bytes());

    const std::string out = (folder.path() / "out.wav").string();
    const std::string sent = (folder.path() / "sent.mid").string();
    auto r = test::run_tool("render " + test::shell_quote((folder.path() / "automation.txt").string()) + " --midi " +
                            test::shell_quote((folder.path() / "cc.mid").string()) + " --seconds 1.5 --set 0=1@1.0" +
                            " --midi-out " + test::shell_quote(sent) + " -o " + test::shell_quote(out));
    ASSERT_EQ(r.exit_code, 0) << r.output;

    const WavAudio audio = load_wav_file(out);
    ASSERT_GE(audio.frames(), 66150u);
    const std::vector<float>& left = audio.channels[0];
    const float x = 8192.0f / 16256.0f;  // controller 7 = 64
    EXPECT_FLOAT_EQ(left[22049], 0.0f) << "before the controller";
    EXPECT_GT(left[22050], 0.0f) << "the glide starts at the controller's sample";
    EXPECT_NEAR(left[22050 + 1400], x, 1e-5f) << "and lands on the controller's value after 1/32 s";
    EXPECT_NEAR(left[44100 + 1400], 1.0f, 1e-5f) << "the host's edit at 1 s";

    // The edit went out as controller 7 (and its fine part, 39) at 1 s; the
    // controller that came in did not go out again.
    std::ifstream in(sent, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const MidiFile file = read_midi_file(bytes);
    std::vector<std::pair<double, std::uint32_t>> messages;
    for (const MidiFileEvent& e : file.events) messages.push_back({e.seconds, e.packed()});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].second, 0xB0u | 7u << 8 | 127u << 16);
    EXPECT_EQ(messages[1].second, 0xB0u | 39u << 8);
    EXPECT_NEAR(messages[0].first, 1.0, 1.0 / 1920.0) << "at the edit's sample, to the nearest tick";
}

}  // namespace
}  // namespace tf
