// `tessaform render` as a user runs it: the file it streams holds the bytes
// of the same render collected in memory and encoded; a patch whose engine
// does not start and a file that cannot be written fail with 1 and leave no
// WAV behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "host/vst_render.h"
#include "modules/midi_file.h"
#include "modules/wav_file.h"
#include "tests/support/plugin_patches.h"
#include "tests/support/tool_runner.h"

namespace tf {
namespace {

using test::run_command;
using test::run_tool;
using test::shell_quote;

// Example patch and MIDI file from the source tree, shared by all the render tests in this suite.
const std::string kStreamSynthPatch = std::string(TF_SOURCE_DIR) + "/examples/classic-synth.txt";
const std::string kStreamMidi = std::string(TF_SOURCE_DIR) + "/examples/arpeggio.mid";
// Absolute path to a plug-in installed on the system. Tests that need it skip when the file is
// absent.
const std::string kThirdPartySynth = "/usr/lib/vst/Kars-vst.so";

class ToolRenderStream : public ::testing::Test {
protected:
    // Runs once before the suite. It writes one patch with feedback set (loop.dat) and one with
    // default settings (through.dat), then bundles the example synth into synth.so. The tool
    // result is kept so every test can report a failed bundle.
    static void SetUpTestSuite() {
        folder_ = new plugin_test::TempFolder;
        plugin_test::PatchSpec loop;
        loop.feedback = true;
        plugin_test::write_file(folder_->file("loop.dat"), plugin_test::make_patch(loop));
        plugin_test::write_file(folder_->file("through.dat"), plugin_test::make_patch(plugin_test::PatchSpec{}));
        synth_ = folder_->file("synth.so");
        bundled_ = run_tool("bundle " + shell_quote(kStreamSynthPatch) + " -o " + shell_quote(synth_));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // Every test relies on synth.so, so a failed bundle stops each test here with the bundle
    // command's output.
    void SetUp() override { ASSERT_EQ(bundled_.exit_code, 0) << bundled_.output; }

    // Per-test folder, distinct from the suite-wide `folder_` that holds the patches and synth.so.
    std::string file(const std::string& name) const { return folder.file(name); }

    // The tool's file against the same render made in this process and
    // encoded whole.
    void expect_same_bytes_as_in_memory(const std::string& plugin, bool random, bool mixed) {
        // The seeds 5 and 9 on the command line must equal `split_seed` set below, or the two
        // renders split blocks differently and the bytes differ.
        const std::string split = random ? (mixed ? " --split mixed:9" : " --split random:5") : "";
        const std::string wav = file("streamed.wav");
        const auto r = run_tool("render " + shell_quote(plugin) + " --midi " + shell_quote(kStreamMidi) +
                                " --seconds 3 --block 256 -o " + shell_quote(wav) + split);
        ASSERT_EQ(r.exit_code, 0) << r.output;

        // The in-process render repeats the tool's settings: block 256, 3 × 44100 = 132300 frames,
        // the same split flags and seed, and the same MIDI timed at 44100 Hz. Byte equality then
        // shows that streaming to disk writes exactly what whole encoding would.
        auto host = VstHost::load_library(plugin);
        VstRenderSettings s;
        s.block_size = 256;
        s.frames = 3 * 44100;
        s.random_split = random;
        s.mixed_sizes = mixed;
        s.split_seed = mixed ? 9 : 5;
        const PlanarAudio audio =
            render_through_plugin(*host, s, timed_midi_from_file(load_midi_file(kStreamMidi), 44100));
        const std::vector<std::uint8_t> expected = encode_wav_float32(audio, 44100);
        const std::vector<std::uint8_t> streamed = plugin_test::read_file(wav);
        // Comparing sizes first gives a short message on a length mismatch before the whole-buffer
        // comparison.
        ASSERT_EQ(streamed.size(), expected.size());
        EXPECT_TRUE(streamed == expected) << "the streamed file differs from the encoded render";
        // Two identical silent files would also match, so at least one non-zero sample is
        // required.
        bool sounds = false;
        for (const auto& c : audio)
            sounds = sounds || std::any_of(c.begin(), c.end(), [](float v) { return v != 0.0f; });
        EXPECT_TRUE(sounds) << "a silent render proves little";
    }

    plugin_test::TempFolder folder;
    static inline plugin_test::TempFolder* folder_ = nullptr;
    static inline std::string synth_;
    static inline test::ToolResult bundled_;
};

TEST_F(ToolRenderStream, StreamedFileHasTheBytesOfTheRenderEncodedWhole) {
    // Whole blocks, random split sizes, and mixed split sizes, each with its own seed.
    for (const auto& [random, mixed] : {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
        SCOPED_TRACE(random ? (mixed ? "mixed sizes" : "random sizes") : "whole blocks");
        expect_same_bytes_as_in_memory(synth_, random, mixed);
    }
}

TEST_F(ToolRenderStream, AThirdPartyPlugInStreamsTheSameBytesToo) {
    if (!std::filesystem::exists(kThirdPartySynth))
        GTEST_SKIP() << kThirdPartySynth << " is absent (package dpf-plugins-vst)";
    expect_same_bytes_as_in_memory(kThirdPartySynth, true, false);
}

TEST_F(ToolRenderStream, APatchWhoseEngineDoesNotStartFailsAndWritesNothing) {
    const std::string wav = file("loop.wav");
    // The feedback patch fails at engine start with exit 1. Its output names FEEDBACK and the
    // failed start, and no WAV is created.
    auto r = run_tool("render " + shell_quote(folder_->file("loop.dat")) + " --seconds 1 -o " + shell_quote(wav));
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("FEEDBACK"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("the sound engine did not start"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(wav));

    // A file of that name from before stays as it was.
    std::ofstream(wav) << "an earlier render";
    r = run_tool("render " + shell_quote(folder_->file("loop.dat")) + " --seconds 1 -o " + shell_quote(wav));
    EXPECT_EQ(r.exit_code, 1) << r.output;
    std::string kept;
    std::getline(std::ifstream(wav), kept);
    EXPECT_EQ(kept, "an earlier render");

    // The same patch without the loop renders.
    r = run_tool("render " + shell_quote(folder_->file("through.dat")) + " --seconds 0.5 -o " + shell_quote(wav));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(load_wav_file(wav).frames(), 22050u);
}

TEST_F(ToolRenderStream, AFileThatCannotBeWrittenFailsWithOneAndIsNotLeftBehind) {
    const struct {
        const char* what;
        std::string prefix;  // shell commands before the tool's
        std::string out;
        const char* expected;
    } cases[] = {
        {"a folder that does not exist", "", file("no/such/folder/x.wav"), "No such file or directory"},
        {"a full disk", "", "/dev/full", "No space left on device"},
        // The file grows past the size limit in the middle of the render
        // (the limit counts blocks of 512 or 1024 bytes; either lies well
        // inside the 1.4 MB file).
        {"a file size limit", "trap '' XFSZ; ulimit -f 200; ", file("limited.wav"), "File too large"},
    };
    // Each case runs through the shell, so the prefix applies. /dev/full fails every write with
    // "No space left on device". `trap '' XFSZ` ignores the size-limit signal, so the write past
    // `ulimit -f` fails with "File too large" instead of killing the tool.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = run_command(c.prefix + shell_quote(TF_TOOL_PATH) + " render " + shell_quote(synth_) +
                                   " --seconds 4 -o " + shell_quote(c.out));
        EXPECT_EQ(r.exit_code, 1) << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
        // /dev/full is a device that always exists, so only the other cases check that no partial
        // file was left.
        if (c.out != "/dev/full") {
            EXPECT_FALSE(std::filesystem::exists(c.out)) << c.out;
        }
    }
}

TEST_F(ToolRenderStream, QuietIsAnOptionOfItsOwn) {
    const std::string wav = file("quiet.wav");
    // With --quiet a successful render prints nothing at all, and render help lists the option.
    const auto r = run_tool("render " + shell_quote(synth_) + " --seconds 0.1 --quiet -o " + shell_quote(wav));
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_NE(run_tool("render --help").output.find("--quiet"), std::string::npos);
}

}  // namespace
}  // namespace tf
