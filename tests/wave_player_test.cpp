// "Wave Player" and "Audio In" measured: pitch from "Pitch Shift", files at
// other rates, "smpl" loops while the gate is held, retriggering at the
// gate's edge, stereo, 8-bit levels, refused files and their messages, files
// the patch carries, and no allocation while playing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/file_library.h"
#include "engine/voice_builder.h"
#include "modules/ug_midi_to_cv.h"
#include "modules/ug_wave_in.h"
#include "tests/module_test_rig.h"
#include "tests/support/audio_measure.h"
#include "tests/support/realtime_probe.h"
#include "tests/wave_test_files.h"

namespace tf {
namespace {

using testing::ModuleRig;
using Pin = ug_wave_in::PinIndex;

// Collects every text that the master's DrainErrors passes to the callback, in call order. Tests
// compare the whole vector, so an extra or repeated message fails as surely as a wrong one, and an
// empty vector means no text was passed.
std::vector<std::string> DrainErrors(TfAudioMaster& master) {
    std::vector<std::string> texts;
    master.DrainErrors([&](const std::string& t) { texts.push_back(t); });
    return texts;
}

// Copies the half-open range [from, to) of x and needs from <= to <= x.size(). For example,
// Slice(out, 2000, out.size() - 100) drops the first 2000 samples and the last 100.
std::vector<float> Slice(const std::vector<float>& x, std::size_t from, std::size_t to) {
    return {x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(to)};
}

// Largest absolute difference between neighbouring samples, taken in double; an empty or
// one-sample span gives 0. The loop test uses it to find clicks: a jump at the loop seam would be
// a bigger step than any in the file itself.
double PeakStep(std::span<const float> x) {
    double p = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i) p = std::max(p, std::fabs(static_cast<double>(x[i]) - x[i - 1]));
    return p;
}

// The rig applies no declared defaults: give the inputs a test leaves
// unconnected the values a patch's unconnected pins have ("Gate" 10 V,
// "Pitch Shift" 5 V).
template <class Module>
void SetDefaults(ModuleRig<Module>& rig, bool gate = true, bool pitch = true) {
    // Pass false for a pin the test drives itself with Set or Feed.
    if (gate) rig.Set(Pin::PN_GATE, "10");
    if (pitch) rig.Set(Pin::PN_PITCH, "5");
}

class WavePlayer : public ::testing::Test {
protected:
    // Each test writes its WAVE files into this folder and opens them from there by path.
    test::TempFolder folder{"tf-wave-player"};
};

// The cases show the mapping: 5 V plays the file's own pitch, and each volt up or down is one
// octave up or down.
struct PitchCase {
    double file_rate;
    double pitch_volts;
    double expected_hz;
};

TEST_F(WavePlayer, PlaysAtThePitchPitchShiftSetsWhateverTheFileRate) {
    // The 48000 Hz and 22050 Hz files still hold a 440 Hz sine and must play at 440 Hz in a 44100
    // Hz engine, so the player steps through the file at the file's rate and not the engine's.
    const PitchCase cases[] = {{44100, 5, 440}, {44100, 6, 880}, {44100, 4, 220}, {48000, 5, 440}, {22050, 5, 440}};
    for (const PitchCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.file_rate << " Hz file at " << c.pitch_volts << " V");
        const auto rate = static_cast<std::uint32_t>(c.file_rate);
        // Two seconds (rate * 2 frames) of a 440 Hz sine at the file's own rate, as mono 16-bit
        // PCM with format tag 1.
        const std::string path = folder.write(
            "sine.wav",
            test::wave_file(test::fmt_payload(1, 1, rate, 16), test::pcm16(test::sine(440, c.file_rate, rate * 2))));
        ModuleRig<ug_wave_player> rig(44100.0f);
        rig.Record(Pin::PN_LEFT);
        rig.Set(Pin::PN_FILE_NAME, path);
        rig.Set(Pin::PN_PITCH, std::to_string(c.pitch_volts));
        SetDefaults(rig, true, false);
        rig.Start();
        EXPECT_TRUE(rig.module->file_loaded());
        const std::vector<float> out = rig.Render(44100 / 2);
        // Skips the first 2000 samples and the last 100, then checks the pitch two ways: zero
        // crossings within 0.2% and the spectral peak within 1%.
        const std::vector<float> steady = Slice(out, 2000, out.size() - 100);
        EXPECT_NEAR(test::zero_crossing_frequency(steady, 44100.0), c.expected_hz, c.expected_hz * 0.002);
        EXPECT_NEAR(test::peak_frequency(steady, 44100.0), c.expected_hz, c.expected_hz * 0.01);
        // Half the file's level: a 0.8 sine plays at 0.4.
        EXPECT_NEAR(test::peak(steady), 0.4, 0.01);
        EXPECT_TRUE(DrainErrors(rig.f.master).empty());
    }
}

TEST_F(WavePlayer, RunningPitchFollowsEverySample) {
    const std::string path = folder.write(
        "sine.wav", test::wave_file(test::fmt_payload(1, 1, 44100, 16), test::pcm16(test::sine(440, 44100, 88200))));
    ModuleRig<ug_wave_player> rig(44100.0f);
    rig.Record(Pin::PN_LEFT);
    rig.Set(Pin::PN_FILE_NAME, path);
    // Fed sample values, not volts as text: 0.5 must give 440 Hz and 0.6 must give 880 Hz, and the
    // switch happens at sample 11025. Both measured slices below keep a margin on either side of
    // that sample.
    rig.Feed(Pin::PN_PITCH, [](std::uint32_t t) { return t < 11025 ? 0.5f : 0.6f; });
    SetDefaults(rig, true, false);
    rig.Start();
    const std::vector<float> out = rig.Render(22050);
    EXPECT_NEAR(test::zero_crossing_frequency(Slice(out, 1000, 11000), 44100.0), 440.0, 1.0);
    EXPECT_NEAR(test::zero_crossing_frequency(Slice(out, 12000, 22000), 44100.0), 880.0, 2.0);
}

TEST_F(WavePlayer, LoopRepeatsExactlyItsFramesWhileTheGateIsHeldWithoutAClick) {
    // The loop's 700 frames hold five cycles under one cycle of a level
    // swell: the signal repeats every 700 frames and at no shorter distance,
    // and crosses the seam as smoothly as anywhere else.
    constexpr int loop_start = 1000;
    constexpr int loop_frames = 700;
    constexpr int frames = 3000;
    std::vector<float> x(frames);
    for (int i = 0; i < frames; ++i) {
        // The phase is zero at loop_start and makes one turn per 700 frames. sin(5 * phase) gives
        // five cycles inside the loop and cos(phase) one swell, so frame 1000 and frame 1700 hold
        // the same value.
        const double phase = 2.0 * M_PI * (i - loop_start) / loop_frames;
        x[static_cast<std::size_t>(i)] = static_cast<float>(0.8 * std::sin(5 * phase) * (0.6 + 0.3 * std::cos(phase)));
    }
    const test::Bytes smpl = test::smpl_payload(loop_start, loop_start + loop_frames);
    const std::string path =
        folder.write("loop.wav", test::wave_file(test::fmt_payload(1, 1, 44100, 16), test::pcm16(x), &smpl));
    ModuleRig<ug_wave_player> rig(44100.0f);
    rig.Record(Pin::PN_LEFT);
    rig.Set(Pin::PN_FILE_NAME, path);
    // Gate falls at 30000; the held slice below (5000 to 29000) lies wholly inside the high gate.
    constexpr std::uint32_t gate_falls = 30000;
    rig.Feed(Pin::PN_GATE, [](std::uint32_t t) { return t < gate_falls ? 1.0f : 0.0f; });
    SetDefaults(rig, false, true);
    rig.Start();
    // ASSERT, because without a loop every later check would measure something else.
    ASSERT_TRUE(rig.module->layout().loops());
    const std::vector<float> out = rig.Render(50000);

    // Long past the file's 3000 frames the loop still sounds, repeating every 700 samples.
    const std::vector<float> held = Slice(out, 5000, 29000);
    double repeat_error = 0.0, shorter_error = 0.0;
    // Each sample is compared with the one 700 frames later, which must match within 1e-4. It is
    // also compared with the one 140 frames later, which is one inner cycle on: there the swell
    // has changed the level, so that difference must exceed 0.05.
    for (std::size_t i = 0; i + loop_frames < held.size(); ++i) {
        repeat_error = std::max(repeat_error, std::fabs(double(held[i + loop_frames]) - held[i]));
        shorter_error = std::max(shorter_error, std::fabs(double(held[i + loop_frames / 5]) - held[i]));
    }
    EXPECT_LT(repeat_error, 1e-4);
    EXPECT_GT(shorter_error, 0.05);
    EXPECT_GT(test::rms(held), 0.1);
    // No click: the largest step while looping is the file's own largest step (at half level).
    EXPECT_LE(PeakStep(held), 0.5 * PeakStep(x) * 1.02);

    // Once the gate falls the rest of the file plays out and then it is silent.
    EXPECT_GT(test::rms(Slice(out, gate_falls, gate_falls + 500)), 0.1);
    // After the fall the rest of the file, at most 3000 frames, plays out; the 3 * 4096 samples of
    // margin cover it before silence is required.
    EXPECT_EQ(test::peak(Slice(out, gate_falls + 3 * 4096, out.size())), 0.0);
    EXPECT_FALSE(rig.module->playing());
}

TEST_F(WavePlayer, LoopPointsOutsideTheDataPlayTheFileOnce) {
    // The loop end, 99999, lies far past the 3000 frames of data, so the layout reports no loop.
    const test::Bytes smpl = test::smpl_payload(100, 99999);
    const std::string path = folder.write(
        "noloop.wav",
        test::wave_file(test::fmt_payload(1, 1, 44100, 16), test::pcm16(test::sine(440, 44100, 3000)), &smpl));
    ModuleRig<ug_wave_player> rig(44100.0f);
    rig.Record(Pin::PN_LEFT);
    rig.Set(Pin::PN_FILE_NAME, path);
    SetDefaults(rig, true, true);
    rig.Start();
    EXPECT_FALSE(rig.module->layout().loops());
    const std::vector<float> out = rig.Render(20000);
    EXPECT_GT(test::rms(Slice(out, 0, 2900)), 0.2);
    // Starts 10 samples after the file's last frame.
    EXPECT_EQ(test::peak(Slice(out, 3010, out.size())), 0.0);
    EXPECT_TRUE(DrainErrors(rig.f.master).empty());
}

TEST_F(WavePlayer, GateRisingEdgeRestartsFromTheFirstFrameAtThatSample) {
    std::vector<float> x(6000);
    // A chirp whose phase grows with i squared, so no stretch repeats; the 0.05 offset keeps even
    // its first frame distinguishable from silence. The file is written as 32-bit float (format
    // tag 3).
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(0.9 * std::sin(0.0007 * double(i * i)) + 0.05);
    const std::string path =
        folder.write("chirp.wav", test::wave_file(test::fmt_payload(3, 1, 44100, 32), test::float32(x)));
    ModuleRig<ug_wave_player> rig(44100.0f);
    rig.Record(Pin::PN_LEFT);
    rig.Set(Pin::PN_FILE_NAME, path);
    // Rising edges at 1000 and 7003. 7003 is not a multiple of 100, the second argument given to
    // Render.
    rig.Feed(Pin::PN_GATE, [](std::uint32_t t) { return (t >= 1000 && t < 5000) || t >= 7003 ? 0.5f : 0.0f; });
    SetDefaults(rig, false, true);
    rig.Start();
    const std::vector<float> out = rig.Render(9000, 100);
    EXPECT_EQ(test::peak(Slice(out, 0, 1000)), 0.0);
    for (std::size_t m = 0; m < 1500; ++m) {
        // Sample 1000 + m must equal half of file frame m: playback starts at the edge's own
        // sample, at level 0.5.
        ASSERT_NEAR(out[1000 + m], 0.5 * x[m], 1e-5) << "first start, frame " << m;
        ASSERT_NEAR(out[7003 + m], 0.5 * x[m], 1e-5) << "restart, frame " << m;
    }
    // The gate's fall does not stop the file.
    EXPECT_NEAR(out[5500], 0.5 * x[4500], 1e-5);
}

TEST_F(WavePlayer, StereoFilesPlayBothChannels) {
    const std::vector<float> left = test::sine(440, 44100, 44100);
    // Left at the default level, right at 0.5. After halving, the expected peaks of 0.4 and 0.25
    // make the default level 0.8.
    const std::vector<float> right = test::sine(660, 44100, 44100, 0.5);
    std::vector<float> both;
    // Interleaved as left, right per frame, as 16-bit stereo data is laid out.
    for (std::size_t i = 0; i < left.size(); ++i) {
        both.push_back(left[i]);
        both.push_back(right[i]);
    }
    const std::string path =
        folder.write("stereo.wav", test::wave_file(test::fmt_payload(1, 2, 44100, 16), test::pcm16(both)));
    ModuleRig<ug_wave_player> rig(44100.0f);
    rig.Record(Pin::PN_LEFT);
    testing::Recorder* right_out = rig.Record(Pin::PN_RIGHT);
    rig.Set(Pin::PN_FILE_NAME, path);
    SetDefaults(rig, true, true);
    rig.Start();
    const std::vector<float> l = rig.Render(22050);
    const std::vector<float> r = right_out->samples;
    ASSERT_EQ(r.size(), l.size());
    EXPECT_NEAR(test::zero_crossing_frequency(Slice(l, 1000, 22000), 44100.0), 440.0, 1.0);
    EXPECT_NEAR(test::zero_crossing_frequency(Slice(r, 1000, 22000), 44100.0), 660.0, 1.0);
    EXPECT_NEAR(test::peak(Slice(l, 1000, 22000)), 0.4, 0.01);
    EXPECT_NEAR(test::peak(Slice(r, 1000, 22000)), 0.25, 0.01);
}

TEST_F(WavePlayer, EightBitSamplesCenterOn128) {
    struct Level {
        std::uint8_t byte;
        float expected;
    };
    // Byte b plays as 0.5 * (b - 128) / 256. So 128 gives 0, 255 gives 0.5 * 127 / 256, and 0
    // gives 0.5 * -128 / 256 = -0.25.
    for (const Level level : {Level{128, 0.0f}, Level{255, 0.5f * 127.0f / 256.0f}, Level{0, -0.25f}}) {
        SCOPED_TRACE(int(level.byte));
        const std::string path = folder.write(
            "eight.wav", test::wave_file(test::fmt_payload(1, 1, 44100, 8), test::Bytes(5000, level.byte)));
        ModuleRig<ug_wave_player> rig(44100.0f);
        rig.Record(Pin::PN_LEFT);
        rig.Set(Pin::PN_FILE_NAME, path);
        SetDefaults(rig, true, true);
        rig.Start();
        const std::vector<float> out = rig.Render(4000);
        // The first 10 samples are left out of the exact check.
        for (std::size_t i = 10; i < out.size(); ++i) ASSERT_NEAR(out[i], level.expected, 1e-6) << i;
    }
}

// what labels the SCOPED_TRACE, bytes are the whole file, and message is the text expected after
// "ug_wave_player : ".
struct RefusedFile {
    const char* what;
    test::Bytes bytes;
    const char* message;
};

TEST_F(WavePlayer, RefusedFilesSaySoOnceAndStaySilent) {
    const test::Bytes data = test::pcm16(test::sine(440, 44100, 4000));
    test::Bytes short_fmt = test::fmt_payload(1, 1, 44100, 16);
    // Cuts the fmt payload to 12 bytes, shorter than the fields a PCM format needs.
    short_fmt.resize(12);
    const char* not_valid = "This is not a valid WAVE file format";
    const RefusedFile cases[] = {
        {"24-bit", test::wave_file(test::fmt_payload(1, 1, 44100, 24), data),
         "This WAVE file format is not supported.  Convert it to 16 bit uncompressed mono or stereo."},
        {"ADPCM", test::wave_file(test::fmt_payload(2, 1, 44100, 4), data),
         "This WAVE file format is not supported.  Convert it to PCM or Float."},
        {"four channels", test::wave_file(test::fmt_payload(1, 4, 44100, 16), data),
         "Multichannel WAVE file format is not supported"},
        {"no channels", test::wave_file(test::fmt_payload(1, 0, 44100, 16), data), not_valid},
        {"0 Hz", test::wave_file(test::fmt_payload(1, 1, 0, 16), data), not_valid},
        {"truncated fmt", test::wave_file(short_fmt, data), not_valid},
        {"lying data size",
         test::riff_list("RIFF", "WAVE",
                         {test::riff_chunk("fmt ", test::fmt_payload(1, 1, 44100, 16)),
                          test::riff_chunk("data", data, 0x7FFFFFF0)}),
         not_valid},
        {"not RIFF", test::Bytes(200, 'x'), not_valid},
    };
    for (const RefusedFile& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.write("bad.wav", c.bytes);
        ModuleRig<ug_wave_player> rig(44100.0f);
        rig.Record(Pin::PN_LEFT);
        rig.Set(Pin::PN_FILE_NAME, path);
        SetDefaults(rig, true, true);
        rig.Start();
        EXPECT_EQ(test::peak(rig.Render(5000)), 0.0);
        EXPECT_FALSE(rig.module->playing());
        // Exactly one message after 5000 rendered samples: the refusal is reported once, not once
        // per block.
        EXPECT_EQ(DrainErrors(rig.f.master), std::vector<std::string>{std::string("ug_wave_player : ") + c.message});
    }
}

TEST_F(WavePlayer, AMissingFileIsReportedOncePerModuleNotPerVoice) {
    // An engine whose one voice gets notes from a MIDI-to-CV module; the player is made per voice
    // by UGF_VOICE_MOD.
    testing::EngineFixture f(64);
    auto* notes = f.Add<ug_midi_to_cv>(100);
    f.root.voices[0]->note_source = notes;
    auto* player = f.Add<ug_wave_player>(50);
    player->flags |= UGF_VOICE_MOD;
    auto* out = f.Add<testing::Recorder>(10);
    ConnectPlugs(player->GetPlug(Pin::PN_LEFT), out->GetPlug(0));
    player->GetPlug(Pin::PN_FILE_NAME)->SetValueFromText(folder.file("nowhere"));
    f.root.GetIoMod()->sort_order = 200;
    // Three more voices give four copies of the player, all failing on the same missing file.
    for (int v = 0; v < 3; ++v) MakeVoice(f.root);
    ASSERT_EQ(f.root.voices.size(), 4u);
    f.Start();
    f.master.Process(256);
    const std::string expected = "ug_wave_player : Can't open: " + folder.file("nowhere") +
                                 ". Check: filename is correct, check it's a WAVE file, check your directory "
                                 "settings (Audio/Preferences)";
    // One message, not four: the report is made per module.
    EXPECT_EQ(DrainErrors(f.master), std::vector<std::string>{expected});
}

TEST_F(WavePlayer, PlaysAFileThePatchCarriesLoadedAtOpen) {
    FileLibrary library;
    std::vector<std::unique_ptr<imbedded_file>> files;
    files.push_back(std::make_unique<imbedded_file>(
        "Samples\\Tone.WAV",
        test::wave_file(test::fmt_payload(1, 1, 44100, 16), test::pcm16(test::sine(440, 44100, 30000)))));
    library.adopt_embedded_files(std::move(files));
    ModuleRig<ug_wave_player> rig(44100.0f);
    rig.f.master.SetFileLibrary(&library);
    rig.Record(Pin::PN_LEFT);
    // Differs from the carried name "Samples\\Tone.WAV" in folder, separator, extension and letter
    // case, yet the 440 Hz tone is expected to play.
    rig.Set(Pin::PN_FILE_NAME, "tf-no-such-folder-tone/Tone");
    SetDefaults(rig, true, true);
    rig.Start();
    // Loaded by Open, on the thread that built the engine.
    EXPECT_TRUE(rig.module->file_loaded());
    rig.Render(512);
    // The test's recorder keeps what it hears: its room is made beforehand.
    rig.recorders[0]->samples.reserve(1 << 16);
    rig.recorders[0]->calls.reserve(1 << 12);
    // Refills of a file held in memory are copies: playing allocates nothing.
    std::vector<float> out;
    const test::RealtimeCounts counts = test::watch_realtime([&] {
        // Forty blocks of 512 samples run under the probe; counts.clean() must hold for all of
        // them.
        for (int i = 0; i < 40; ++i) rig.f.master.Process(512);
    });
    EXPECT_TRUE(counts.clean()) << counts.text();
    // After the probe, the same tone is still playing at 440 Hz.
    out = rig.Render(8192);
    EXPECT_NEAR(test::zero_crossing_frequency(out, 44100.0), 440.0, 1.0);
}

TEST_F(WavePlayer, AFileNamedInThePatchIsOpenedBeforeTheEngineRuns) {
    const std::string path = folder.write(
        "early.wav", test::wave_file(test::fmt_payload(1, 1, 44100, 16), test::pcm16(test::sine(440, 44100, 30000))));
    ModuleRig<ug_wave_player> rig(44100.0f);
    rig.Record(Pin::PN_LEFT);
    rig.Set(Pin::PN_FILE_NAME, path);
    SetDefaults(rig);
    rig.Start();
    // Gone from its folder before the first block: the open file still plays.
    std::filesystem::remove(path);
    const std::vector<float> out = rig.Render(16384);
    EXPECT_NEAR(test::zero_crossing_frequency(out, 44100.0), 440.0, 1.0);
    EXPECT_TRUE(DrainErrors(rig.f.master).empty());
}

TEST_F(WavePlayer, AudioInPlaysFilesOnlyInFileMode) {
    const std::string path = folder.write(
        "sine.wav", test::wave_file(test::fmt_payload(1, 1, 44100, 16), test::pcm16(test::sine(440, 44100, 30000))));
    // The same file and gate in both modes: only MODE_FILE may sound, and the other mode must stay
    // silent.
    for (const int mode : {ug_wave_in::MODE_FILE, ug_wave_in::MODE_SOUNDCARD}) {
        SCOPED_TRACE(mode);
        ModuleRig<ug_wave_in> rig(44100.0f);
        rig.Record(Pin::PN_LEFT);
        rig.Set(Pin::PN_FILE_NAME, path);
        rig.Set(Pin::PN_GATE, "1");
        rig.Set(Pin::PN_MODE, std::to_string(mode));
        SetDefaults(rig, false, true);
        rig.Start();
        const std::vector<float> out = rig.Render(8192);
        if (mode == ug_wave_in::MODE_FILE) EXPECT_NEAR(test::zero_crossing_frequency(out, 44100.0), 440.0, 1.0);
        else EXPECT_EQ(test::peak(out), 0.0);
        // A later change of mode only asks for a restart.
        rig.module->GetPlug(Pin::PN_MODE)->SetValueFromText(mode == ug_wave_in::MODE_FILE ? "1" : "0");
        rig.Render(1024);
        EXPECT_EQ(DrainErrors(rig.f.master),
                  std::vector<std::string>{"ug_wave_in : For change to take effect, Restart sound"});
    }
}

TEST_F(WavePlayer, ANewFileNameLoadsThatFileAndWaitsForTheGate) {
    const std::string low = folder.write(
        "low.wav", test::wave_file(test::fmt_payload(1, 1, 44100, 16), test::pcm16(test::sine(440, 44100, 44100))));
    const std::string high = folder.write(
        "high.wav", test::wave_file(test::fmt_payload(1, 1, 44100, 16), test::pcm16(test::sine(880, 44100, 44100))));
    ModuleRig<ug_wave_player> rig(44100.0f);
    rig.Record(Pin::PN_LEFT);
    rig.Set(Pin::PN_FILE_NAME, low);
    rig.Feed(Pin::PN_GATE, [](std::uint32_t t) { return t < 10000 || t >= 20000 ? 1.0f : 0.0f; });
    SetDefaults(rig, false, true);
    rig.Start();
    std::vector<float> out = rig.Render(8192);
    EXPECT_NEAR(test::zero_crossing_frequency(out, 44100.0), 440.0, 1.0);
    rig.module->GetPlug(Pin::PN_FILE_NAME)->SetValueFromText(high);
    // 8192 + 11808 brings the render to sample 20000, where the gate rises again. The new name is
    // set while the gate is still high. From 600 samples into this render the output must be
    // silent, although the old one-second file had frames left: the old file stops and the new one
    // waits for the edge.
    out = rig.Render(11808);  // to 20000: the new file waits for the next rising edge
    EXPECT_EQ(test::peak(Slice(out, 600, out.size())), 0.0);
    out = rig.Render(8192);
    // Played from the rising edge at 20000, the new file gives 880 Hz.
    EXPECT_NEAR(test::zero_crossing_frequency(out, 44100.0), 880.0, 2.0);
}

}  // namespace
}  // namespace tf
