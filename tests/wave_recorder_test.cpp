// "Wave Recorder" and "Audio Out": the files they write are read back by
// this test's own parse, by sox and by Python's wave module; the header's
// sizes are right when the time is up and when the engine stops first.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "document/module_registry.h"
#include "modules/ug_soundcard.h"
#include "modules/ug_wave_in.h"
#include "modules/ug_wave_out.h"
#include "tests/module_test_rig.h"
#include "tests/support/audio_measure.h"
#include "tests/support/declaration_check.h"
#include "tests/support/realtime_probe.h"
#include "tests/support/tool_runner.h"
#include "tests/wave_test_files.h"

namespace tf {
namespace {

using testing::ModuleRig;

// Recorder pins.
enum { LEFT, RIGHT, FILE_NAME, FORMAT, TIME_LIMIT, PLAY, REPORT_STATS };
// "Audio Out" pins where they differ.
enum { OUT_MODE = 3, OUT_SAMPLE_TIME = 4, OUT_FORMAT = 7 };

// Reads the whole file as bytes. A missing file yields an empty vector, which ExpectHeader's size
// check then fails.
test::Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian 32-bit value. The top byte is cast before the 24-bit shift because the
// byte promotes to int, and a value of 128 or more would otherwise shift into the sign bit.
std::uint32_t Le32(const test::Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t Le16(const test::Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

// The 44-byte header, field by field, against what the file holds.
void ExpectHeader(const test::Bytes& file, int tag, int channels, int bits, std::uint32_t frames) {
    // Asserted first so that the fixed offsets read below stay inside the file.
    ASSERT_GE(file.size(), 44u);
    // Block size times frames: 22050 mono 16-bit frames give 44100 data bytes, and 11776 stereo
    // float frames give 94208.
    const std::uint32_t data_bytes = frames * static_cast<std::uint32_t>(channels * bits / 8);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    // The RIFF size counts everything after its own 8 bytes. The 4-byte form type, the 24-byte fmt
    // chunk and the 8-byte data header make 36, plus the data.
    EXPECT_EQ(Le32(file, 4), data_bytes + 36);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
    // A 16-byte fmt body has no extension size field, for float as well as for PCM. Tag 1 is
    // integer PCM and tag 3 is IEEE float.
    EXPECT_EQ(Le32(file, 16), 16u);
    EXPECT_EQ(Le16(file, 20), tag);
    EXPECT_EQ(Le16(file, 22), channels);
    EXPECT_EQ(Le32(file, 24), 44100u);
    // Byte rate and block align follow from channels and bits. The rate is fixed at 44100 because
    // every rig here runs at that rate.
    EXPECT_EQ(Le32(file, 28), 44100u * static_cast<std::uint32_t>(channels * bits / 8));
    EXPECT_EQ(Le16(file, 32), channels * bits / 8);
    EXPECT_EQ(Le16(file, 34), bits);
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
    EXPECT_EQ(Le32(file, 40), data_bytes);
    // The file ends with the data: there is no pad byte and no chunk after it.
    EXPECT_EQ(file.size(), 44u + data_bytes);
}

// Asks the shell whether a program is on the PATH. Only the exit code matters; all output is
// discarded.
bool Installed(const char* program) {
    return test::run_command(std::string("command -v ") + program + " >/dev/null 2>&1").exit_code == 0;
}

// Strips trailing newlines, spaces and carriage returns only, so tool output compares against
// plain expected text.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

std::string Soxi(const std::string& option, const std::string& path) {
    // The header is the 44-byte one, whose float "fmt " has no extension
    // size: sox warns about that on a line of its own and reads the file.
    const std::string out = Trim(test::run_command("sox --i " + option + " " + test::shell_quote(path)).output);
    // Only the last line is kept. A one-line answer is returned whole, and a warning printed
    // before the value is dropped.
    const std::size_t line = out.rfind('\n');
    return line == std::string::npos ? out : out.substr(line + 1);
}

// A 0.6-amplitude 440 Hz sine as a function of the frame index. It both feeds the rig and rebuilds
// the expected samples, and at 0.6 it never reaches the 16-bit clamp.
float SineAt(std::uint32_t t) { return static_cast<float>(0.6 * std::sin(2.0 * M_PI * 440.0 * t / 44100.0)); }

class WaveRecorder : public ::testing::Test {
protected:
    // Each test gets its own temporary folder for the files it writes.
    test::TempFolder folder{"tf-wave-recorder"};
};

TEST_F(WaveRecorder, SixteenBitFileHoldsTheTimeLimitAndReadsBackEverywhere) {
    const std::string path = folder.file("take.wav");
    {
        ModuleRig<ug_wave_recorder> rig(44100.0f);
        rig.Feed(LEFT, SineAt);
        rig.Set(RIGHT, "0");  // as a patch feeds a pin without a wire: still mono
        // The name is given without an extension; the recorder appends .wav, which is why the file
        // is read from take.wav.
        rig.Set(FILE_NAME, folder.file("take"));
        rig.Set(FORMAT, "0");
        // 0.5 s at 44100 Hz is 22050 frames.
        rig.Set(TIME_LIMIT, "0.5");
        rig.Start();
        EXPECT_TRUE(rig.module->file_open());
        EXPECT_EQ(rig.module->channels(), 1);
        // Host blocks that do not divide the time: the file still holds exactly 0.5 s.
        for (int i = 0; i < 50 && !rig.f.master.StopRequested(); ++i) rig.f.master.Process(500);
        EXPECT_TRUE(rig.f.master.StopRequested());
        // Complete as soon as the time is up, before the engine is closed.
        EXPECT_FALSE(rig.module->file_open());
        const test::Bytes file = ReadAll(path);
        ExpectHeader(file, 1, 1, 16, 22050);
        for (std::uint32_t t = 0; t < 22050; ++t)
            ASSERT_EQ(static_cast<std::int16_t>(Le16(file, 44 + 2 * t)), std::lrint(SineAt(t) * 32768.0f)) << t;
    }
    // The rig's scope has ended, so the engine is closed before outside tools read the file.
    // Without sox or python3 the rest is skipped, and the checks above have already run.
    if (!Installed("sox")) GTEST_SKIP() << "sox is not installed (scripts/setup-deps.sh installs it)";
    EXPECT_EQ(Soxi("-r", path), "44100");
    EXPECT_EQ(Soxi("-c", path), "1");
    EXPECT_EQ(Soxi("-b", path), "16");
    // For mono, the per-channel sample count -s equals the 22050 frames.
    EXPECT_EQ(Soxi("-s", path), "22050");
    EXPECT_EQ(Soxi("-e", path), "Signed Integer PCM");
    if (!Installed("python3")) GTEST_SKIP() << "python3 is not installed";
    // The script prints channels, sample width in bytes, rate and frame count. It then prints
    // three samples, decoded as little-endian shorts, the last one being frame 22049.
    const std::string script =
        "import wave,struct,sys\n"
        "w=wave.open(sys.argv[1])\n"
        "n=w.getnframes()\n"
        "d=struct.unpack('<%dh'%n,w.readframes(n))\n"
        "print(w.getnchannels(),w.getsampwidth(),w.getframerate(),n,d[25],d[1000],d[22049])\n";
    // The temporary stream is flushed and closed at the end of the statement, before python3 runs.
    std::ofstream(folder.file("read.py")) << script;
    const test::ToolResult read =
        test::run_command("python3 " + test::shell_quote(folder.file("read.py")) + " " + test::shell_quote(path));
    ASSERT_EQ(read.exit_code, 0) << read.output;
    std::ostringstream expected;
    // Built from SineAt the same way as the byte check above, so Python's reading must agree with
    // this test's own parse.
    expected << "1 2 44100 22050 " << std::lrint(SineAt(25) * 32768.0f) << " " << std::lrint(SineAt(1000) * 32768.0f)
             << " " << std::lrint(SineAt(22049) * 32768.0f);
    EXPECT_EQ(Trim(read.output), expected.str());
}

TEST_F(WaveRecorder, StereoFloatFileStoppedEarlyHasItsSizesRight) {
    const std::string path = folder.file("float.wav");
    // A sawtooth with a period of 100 frames, rising from −0.6 to 99 · 0.013 − 0.6 ≈ 0.687. It
    // differs from the left channel, so a swapped or shared channel would show.
    auto right = [](std::uint32_t t) { return static_cast<float>(t % 100) * 0.013f - 0.6f; };
    {
        ModuleRig<ug_wave_recorder> rig(44100.0f);
        rig.Feed(LEFT, SineAt);
        rig.Feed(RIGHT, right);
        // A name that already ends in .wav is used as given, without a second extension.
        rig.Set(FILE_NAME, path);
        rig.Set(FORMAT, "1");
        // The limit is far beyond the 11776 frames processed, so only closing the engine ends this
        // file.
        rig.Set(TIME_LIMIT, "10");
        rig.Start();
        EXPECT_EQ(rig.module->channels(), 2);
        for (int i = 0; i < 23; ++i) rig.f.master.Process(512);  // 11776 frames, within one flush and past it
        EXPECT_FALSE(rig.f.master.StopRequested());
        // Closing the root must still write the sizes for the frames actually recorded.
        rig.f.root.Close();  // the engine stops long before the time limit
    }
    const test::Bytes file = ReadAll(path);
    ExpectHeader(file, 3, 2, 32, 11776);
    // Float samples are compared exactly, so they must be stored unconverted. Frame t's left
    // sample sits at 44 + 8t and its right sample 4 bytes later.
    for (std::uint32_t t = 0; t < 11776; ++t) {
        float l, r;
        std::memcpy(&l, &file[44 + 8 * t], 4);
        std::memcpy(&r, &file[48 + 8 * t], 4);
        ASSERT_EQ(l, SineAt(t)) << t;
        ASSERT_EQ(r, right(t)) << t;
    }
    if (!Installed("sox")) GTEST_SKIP() << "sox is not installed (scripts/setup-deps.sh installs it)";
    EXPECT_EQ(Soxi("-c", path), "2");
    EXPECT_EQ(Soxi("-s", path), "11776");
    EXPECT_EQ(Soxi("-e", path), "Floating Point PCM");
    // sox decodes the samples as written.
    const test::ToolResult stat = test::run_command("sox " + test::shell_quote(path) + " -n remix 2 stat 2>&1");
    std::smatch m;
    const std::regex max_line("Maximum amplitude:\\s+([-0-9.]+)");
    ASSERT_TRUE(std::regex_search(stat.output, m, max_line)) << stat.output;
    EXPECT_NEAR(std::stod(m[1]), right(99), 1e-5);
}

TEST_F(WaveRecorder, SixteenBitSamplesAreClampedJustInsideFullScale) {
    // Six values repeat over the 60 frames: out of range both ways, just under full scale, exactly
    // −1, a plain value, and NaN.
    const float values[] = {1.5f, -1.5f, 0.9995f, -1.0f, 0.25f, std::nanf("")};
    const std::string path = folder.file("clamp.wav");
    {
        ModuleRig<ug_wave_recorder> rig(44100.0f);
        rig.Feed(LEFT, [&](std::uint32_t t) { return values[t % 6]; });
        rig.Set(FILE_NAME, path);
        // No format is set, so the default 16-bit PCM is written.
        rig.Set(TIME_LIMIT, "1");
        rig.Start();
        rig.f.master.Process(60);
        rig.f.root.Close();
    }
    const test::Bytes file = ReadAll(path);
    ExpectHeader(file, 1, 1, 16, 60);
    // ±1.5, 0.9995 (32751.6 when scaled) and −1.0 all clamp to ±32735. 0.25 × 32768 is exactly
    // 8192, and NaN becomes 0.
    const std::int16_t expected[] = {32735, -32735, 32735, -32735, 8192, 0};
    for (int i = 0; i < 60; ++i) ASSERT_EQ(static_cast<std::int16_t>(Le16(file, 44 + 2 * i)), expected[i % 6]) << i;
}

TEST_F(WaveRecorder, RecordingAllocatesNothingWhileItWrites) {
    // The first block runs outside the watch, so whatever is made at the start is not counted. The
    // 100 watched blocks write 51200 mono 16-bit frames, which is 102400 bytes.
    ModuleRig<ug_wave_recorder> rig(44100.0f);
    rig.Feed(LEFT, SineAt);
    rig.Set(FILE_NAME, folder.file("steady"));
    rig.Set(TIME_LIMIT, "5");
    rig.Start();
    rig.f.master.Process(512);
    const test::RealtimeCounts counts = test::watch_realtime([&] {
        for (int i = 0; i < 100; ++i) rig.f.master.Process(512);  // several 16384-byte writes
    });
    EXPECT_TRUE(counts.clean()) << counts.text();
}

// A name inside a folder that does not exist leaves no open file. It also queues one error naming
// the full path with .wav appended.
TEST_F(WaveRecorder, AFileThatCannotBeCreatedIsReported) {
    ModuleRig<ug_wave_recorder> rig(44100.0f);
    rig.Set(FILE_NAME, folder.file("no-such-folder/take"));
    rig.Start();
    EXPECT_FALSE(rig.module->file_open());
    std::vector<std::string> errors;
    rig.f.master.DrainErrors([&](const std::string& t) { errors.push_back(t); });
    EXPECT_EQ(errors, std::vector<std::string>{"ug_wave_recorder : File open error :" +
                                               folder.file("no-such-folder/take.wav")});
}

// With Report Stats on, closing after one second of sound queues exactly one message, with both
// figures given to two decimals.
TEST_F(WaveRecorder, ReportStatsSaysHowFastTheSoundWasRendered) {
    ModuleRig<ug_wave_recorder> rig(44100.0f);
    rig.Set(FILE_NAME, folder.file("stats"));
    rig.Set(REPORT_STATS, "1");
    rig.Set(PLAY, "1");  // there is no system sound player: nothing happens, nothing is said
    rig.Start();
    rig.f.master.Process(44100);
    rig.f.root.Close();
    std::vector<std::string> errors;
    rig.f.master.DrainErrors([&](const std::string& t) { errors.push_back(t); });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(std::regex_match(errors[0], std::regex("ug_wave_recorder : 1\\.0 seconds of sound rendered in "
                                                       "[0-9]+\\.[0-9]{2} s\\.  Efficiency = [0-9]+\\.[0-9]{2}%\n")))
        << errors[0];
}

// Each case gives a mode, whether a file appears and whether the engine asks to stop. File mode
// writes and stops, Speaker does neither, and No Audio stops without writing.
TEST_F(WaveRecorder, AudioOutWritesOnlyInFileModeAndStopsTheEngineUnlessSpeaker) {
    struct Case {
        int mode;
        bool writes;
        bool stops;
    };
    for (const Case c : {Case{ug_wave_out::MODE_FILE, true, true}, Case{ug_wave_out::MODE_SPEAKER, false, false},
                         Case{ug_wave_out::MODE_NO_AUDIO, false, true}}) {
        SCOPED_TRACE(c.mode);
        const std::string path = folder.file("out" + std::to_string(c.mode) + ".wav");
        ModuleRig<ug_wave_out> rig(44100.0f);
        rig.Feed(0, SineAt);
        rig.Set(FILE_NAME, path);
        rig.Set(OUT_MODE, std::to_string(c.mode));
        // 0.1 s is 4410 frames, reached in the ninth 512-frame block, well within the 20-block
        // bound.
        rig.Set(OUT_SAMPLE_TIME, "0.1");
        rig.Set(OUT_FORMAT, "1");
        rig.Start();
        for (int i = 0; i < 20 && !rig.f.master.StopRequested(); ++i) rig.f.master.Process(512);
        EXPECT_EQ(rig.f.master.StopRequested(), c.stops);
        rig.f.root.Close();
        EXPECT_EQ(std::filesystem::exists(path), c.writes);
        // The file is float (tag 3) and mono, and holds exactly the sample time.
        if (c.writes) ExpectHeader(ReadAll(path), 3, 1, 32, 4410);
    }
}

// The name changes after the file was opened. The recorder keeps writing first.wav and queues a
// request to restart instead.
TEST_F(WaveRecorder, ChangingTheFileNameAfterTheStartAsksForARestart) {
    ModuleRig<ug_wave_recorder> rig(44100.0f);
    rig.Set(FILE_NAME, folder.file("first"));
    rig.Start();
    rig.f.master.Process(4096);
    rig.module->GetPlug(FILE_NAME)->SetValueFromText(folder.file("second"));
    rig.f.master.Process(512);
    std::vector<std::string> errors;
    rig.f.master.DrainErrors([&](const std::string& t) { errors.push_back(t); });
    EXPECT_EQ(errors, std::vector<std::string>{"ug_wave_recorder : For change to take effect, Restart sound"});
    EXPECT_EQ(rig.module->path(), folder.file("first.wav"));
}

// --- Declarations ----------------------------------------------------------------

TEST(WaveModules, DeclareTheirPinsInArchiveOrder) {
    // Each tuple is compared in order: pin name, direction, data type, default text, range or list
    // text, and flags.
    test::ExpectDeclarations("Audio In", {{"Gate", DR_IN, PT_AUDIO, "1", "", 1},
                            {"Pitch Shift", DR_IN, PT_AUDIO, "5", "100, 0, 10, 0", 1},
                            {"Left Out", DR_OUT, PT_AUDIO, "0", "", 0},
                            {"Right Out", DR_OUT, PT_AUDIO, "0", "", 0},
                            {"File Name", DR_IN, PT_TEXT, "Wavefile", "wav", 0x10},
                            {"Mode", DR_IN, PT_ENUM, "1", "File,Soundcard In", 0}});
    test::ExpectDeclarations("Wave Player", {{"Gate", DR_IN, PT_AUDIO, "10", "", 1},
                               {"Pitch Shift", DR_IN, PT_AUDIO, "5", "100, 0, 10, 0", 1},
                               {"Left Out", DR_OUT, PT_AUDIO, "0", "", 0},
                               {"Right Out", DR_OUT, PT_AUDIO, "0", "", 0},
                               {"File Name", DR_IN, PT_TEXT, "Wavefile", "wav", 0x10}});
    test::ExpectDeclarations("Audio Out", {{"Left (Mono)", DR_IN, PT_AUDIO, "0", "", 0x200},
                             {"Right", DR_IN, PT_AUDIO, "0", "", 0x200},
                             {"File Name", DR_IN, PT_TEXT, "Wavefile", "wav", 0x10},
                             {"Mode", DR_IN, PT_ENUM, "1", "File,Speaker,No Audio", 0},
                             {"Sample Time", DR_PARAMETER, PT_DOUBLE, "4", "", 0},
                             {"Play Wavefile", DR_PARAMETER, PT_BOOL, "0", "", 0},
                             {"Report Stats", DR_PARAMETER, PT_BOOL, "0", "", 0},
                             {"Format", DR_PARAMETER, PT_ENUM, "0", "16 bit, 32 bit float", 0}});
    test::ExpectDeclarations("Wave Recorder", {{"Left (Mono)", DR_IN, PT_AUDIO, "0", "", 0x200},
                                 {"Right", DR_IN, PT_AUDIO, "0", "", 0x200},
                                 {"File Name", DR_IN, PT_TEXT, "Wavefile", "wav", 0x10},
                                 {"Format", DR_PARAMETER, PT_ENUM, "0", "16 bit, 32 bit float", 0},
                                 {"Time Limit", DR_PARAMETER, PT_DOUBLE, "4", "", 0},
                                 {"Play Wavefile", DR_PARAMETER, PT_BOOL, "0", "", 0},
                                 {"Report Stats", DR_PARAMETER, PT_BOOL, "0", "", 0}});
    // Sound In and Sound Out each declare 12 pins named 1 to 12, all outputs and all inputs
    // respectively. Each Sound Out input carries the same 0x200 flag as the recorder's audio
    // inputs.
    const Module_Info* in = module_registry::instance().lookup("Sound In");
    const Module_Info* out = module_registry::instance().lookup("Sound Out");
    ASSERT_TRUE(in && out && in->dsp_factory && out->dsp_factory);
    ASSERT_EQ(in->declarations.size(), 12u);
    ASSERT_EQ(out->declarations.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(in->declarations[static_cast<std::size_t>(i)].name, std::to_string(i + 1));
        EXPECT_EQ(in->declarations[static_cast<std::size_t>(i)].direction, DR_OUT);
        EXPECT_EQ(out->declarations[static_cast<std::size_t>(i)].direction, DR_IN);
        EXPECT_EQ(out->declarations[static_cast<std::size_t>(i)].flags, 0x200);
    }
    // A DSP unit made by Sound Out's factory must carry the voice boundary flag.
    std::unique_ptr<ug_base> sound_out(out->create_dsp_unit());
    EXPECT_TRUE(sound_out->flags & UGF_VOICE_BOUNDARY);
}

}  // namespace
}  // namespace tf
