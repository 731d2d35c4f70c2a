// The example sampler and real WAVE files through a bundled plug-in that is
// copied alone to another folder: the samples come from the plug-in itself,
// at the notes' pitch.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "modules/midi_file.h"
#include "modules/wav_file.h"
#include "skin_test_support.h"
#include "tests/support/audio_measure.h"
#include "tests/support/tool_runner.h"

namespace tf {
namespace {

namespace fs = std::filesystem;
using skin_test::TempFolder;

// Binary mode keeps the text byte for byte, with no newline translation.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Notes of the given length at 960 ticks a second (division 480, 120 BPM).
std::vector<std::uint8_t> notes_file(const std::vector<std::tuple<int, double, double>>& notes) {
    MidiFileWriter writer(480);
    for (const auto& [note, on, off] : notes) {
        // Seconds become ticks by multiplying by 960 and truncating: 1.2 s gives tick 1152. 0x90
        // starts the note at velocity 100 and 0x80 ends it.
        writer.add_message(static_cast<std::uint64_t>(on * 960), 0x90, static_cast<std::uint8_t>(note), 100);
        writer.add_message(static_cast<std::uint64_t>(off * 960), 0x80, static_cast<std::uint8_t>(note), 0);
    }
    return writer.bytes();
}

// Bundles the patch text in its own folder, copies the plug-in alone into
// another, deletes the first, and renders the MIDI from the root folder.
WavAudio render_alone(const TempFolder& folder, const std::string& text, const fs::path& text_folder,
                      const std::vector<std::uint8_t>& midi, const std::string& seconds) {
    // The patch is written beside its samples so that relative sample paths in the text resolve
    // from text_folder at bundle time.
    const fs::path patch = text_folder / "patch.txt";
    {
        std::ofstream out(patch, std::ios::binary);
        out << text;
    }
    const fs::path built = folder.path() / "build" / "Sampler.so";
    fs::create_directories(built.parent_path());
    // A failed bundle only records a failure here; the render that follows then fails as well.
    auto bundled = test::run_tool("bundle " + test::shell_quote(patch.string()) + " -o " +
                                  test::shell_quote(built.string()));
    EXPECT_EQ(bundled.exit_code, 0) << bundled.output;
    const fs::path alone = folder.path() / "alone" / "Sampler.so";
    fs::create_directories(alone.parent_path());
    // Copying the plug-in out and deleting the whole build folder leaves the render no way to
    // reach the original files: the samples must come from inside the plug-in.
    fs::copy_file(built, alone);
    fs::remove_all(built.parent_path());
    folder.write("notes.mid", midi);
    const fs::path wav = folder.path() / "out.wav";
    // Running from / keeps any relative path from resolving against the test's working folder.
    auto rendered = test::run_command("cd / && " + test::shell_quote(TF_TOOL_PATH) + " render " +
                                      test::shell_quote(alone.string()) + " --midi " +
                                      test::shell_quote((folder.path() / "notes.mid").string()) + " --seconds " +
                                      seconds + " -o " + test::shell_quote(wav.string()));
    EXPECT_EQ(rendered.exit_code, 0) << rendered.output;
    // The render can exit with 0 and still print "Can't open" when a sample was looked for on
    // disk, so the output is searched as well.
    EXPECT_EQ(rendered.output.find("Can't open"), std::string::npos) << rendered.output;
    EXPECT_FALSE(fs::exists(alone.parent_path() / "Sampler")) << "a wave file is played from memory, not extracted";
    return load_wav_file(wav.string());
}

// Turns a time range into sample indices by truncation, first channel only: 0.15 s to 0.65 s at
// 44100 Hz spans about 22050 samples. The range must lie inside the audio, or subspan fails.
std::span<const float> window(const WavAudio& audio, double from, double to) {
    const auto a = static_cast<std::size_t>(from * audio.sample_rate);
    const auto b = static_cast<std::size_t>(to * audio.sample_rate);
    return std::span<const float>(audio.channels[0]).subspan(a, b - a);
}

TEST(SamplerExample, NotesPlayTheEmbeddedSampleAtTheirPitch) {
    TempFolder folder;
    // The copy goes under text/samples, where the example's relative sample path points once the
    // patch is written into text.
    fs::create_directories(folder.path() / "text" / "samples");
    fs::copy_file(fs::path(TF_SOURCE_DIR) / "examples" / "samples" / "pluck.wav",
                  folder.path() / "text" / "samples" / "pluck.wav");
    const std::string text = read_text(fs::path(TF_SOURCE_DIR) / "examples" / "sampler.txt");
    // A 440 held 1 s (past the sample's end: its loop sustains it), A 880, then E 659.
    const WavAudio out = render_alone(folder, text, folder.path() / "text",
                                      notes_file({{69, 0.0, 1.2}, {81, 1.5, 2.3}, {76, 2.5, 3.0}}), "3.5");
    ASSERT_EQ(out.channel_count(), 2);
    ASSERT_GE(out.frames(), static_cast<std::size_t>(3.4 * out.sample_rate));
    struct Span {
        double from, to, hz;
    } spans[] = {{0.15, 0.65, 440.0}, {0.75, 1.15, 440.0}, {1.65, 2.25, 880.0}, {2.6, 2.95, 659.26}};
    for (const Span& s : spans) {
        const auto x = window(out, s.from, s.to);
        EXPECT_GT(test::rms(x), 0.01) << s.from;
        // The allowed error is 0.5 % of the pitch, so 440 Hz may read between 437.8 and 442.2 Hz.
        EXPECT_NEAR(test::peak_frequency(x, out.sample_rate, 200.0), s.hz, s.hz * 0.005) << s.from;
    }
    EXPECT_LT(test::peak(window(out, 3.3, 3.45)), 0.001) << "the last note has faded";
    // Both output channels must be identical, sample for sample.
    EXPECT_EQ(out.channels[0], out.channels[1]);
}

TEST(SamplerExample, ARealWaveFileFromDebianPlaysFromThePlugIn) {
    const fs::path sound = "/usr/share/sounds/alsa/Front_Center.wav";
    if (!fs::exists(sound)) GTEST_SKIP() << sound << " is absent (package alsa-utils)";
    const WavAudio original = load_wav_file(sound.string());
    // The file's 48 kHz differs from the 44.1 kHz output, so the pitch check depends on the
    // sampler converting the rate.
    ASSERT_EQ(original.sample_rate, 48000.0);

    TempFolder folder;
    std::string text = read_text(fs::path(TF_SOURCE_DIR) / "examples" / "sampler.txt");
    const std::string file_line = "file \"samples/pluck.wav\"", file_name = "set \"File Name\" pluck";
    // These checks keep the replacements below meaningful: replace at npos would throw rather than
    // fail the test.
    ASSERT_NE(text.find(file_line), std::string::npos);
    ASSERT_NE(text.find(file_name), std::string::npos);
    text.replace(text.find(file_line), file_line.size(), "file \"" + sound.string() + "\"");
    text.replace(text.find(file_name), file_name.size(), "set \"File Name\" front_center");  // any case finds it
    // One A 440 (5 V, the file's own pitch) held past the file's end.
    const WavAudio out = render_alone(folder, text, folder.path(), notes_file({{69, 0.0, 2.0}}), "2.2");
    ASSERT_EQ(out.sample_rate, 44100.0);

    // The level envelope of the output follows the file's, second by second
    // (48 kHz played into 44.1 kHz keeps the file's duration).
    const double step = 0.02;
    const double length = static_cast<double>(original.frames()) / original.sample_rate;
    std::vector<double> a, b;
    // The envelopes are RMS levels over 20 ms windows, taken at the same times in both signals up
    // to the file's length.
    for (double t = 0.0; t + step < length; t += step) {
        a.push_back(test::rms(window(original, t, t + step)));
        b.push_back(test::rms(window(out, t, t + step)));
    }
    double ab = 0, aa = 0, bb = 0;
    const double ma = test::mean(std::vector<float>(a.begin(), a.end()));
    const double mb = test::mean(std::vector<float>(b.begin(), b.end()));
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    // The ratio is the Pearson correlation of the two envelopes, which ignores their overall level
    // and compares only their shape.
    EXPECT_GT(ab / std::sqrt(aa * bb), 0.95) << "the output's envelope is the file's";
    EXPECT_GT(test::rms(window(out, 0.0, length)), 0.01);
    // The note is held past the file's end, so silence after length + 0.05 s means the sample is
    // not looped.
    EXPECT_LT(test::peak(window(out, length + 0.05, 2.0)), 1e-4) << "the file plays once and ends";
}

}  // namespace
}  // namespace tf
