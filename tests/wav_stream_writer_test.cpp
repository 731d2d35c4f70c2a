// Streaming a float WAVE file block by block gives the bytes of encoding the
// whole audio at once, and a file that could not be finished is not left
// behind looking finished.

#include "host/wav_stream_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>

#include "modules/wav_file.h"
#include "tests/support/plugin_patches.h"

namespace tf {
namespace {

uint32_t stream_le32(const std::vector<uint8_t>& b, std::size_t at) {
    return b[at] | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}
uint16_t stream_le16(const std::vector<uint8_t>& b, std::size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
std::string stream_id(const std::vector<uint8_t>& b, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

// Channels of distinct samples, with the values whose bits are easy to lose:
// negative zero, a denormal, infinities, a NaN with a payload.
std::vector<std::vector<float>> awkward_audio(int channels, std::size_t frames) {
    std::vector<std::vector<float>> audio(static_cast<std::size_t>(channels), std::vector<float>(frames));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-1.5f, 1.5f);
    for (auto& c : audio)
        for (float& v : c) v = value(rng);
    const float specials[] = {-0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::bit_cast<float>(0x7FC01234u)};
    for (std::size_t i = 0; i < std::size(specials) && i < frames; ++i) audio[0][i] = specials[i];
    return audio;
}

// Streams `audio` in appends of the given sizes (repeated until all is written).
void stream_audio(const std::string& path, const std::vector<std::vector<float>>& audio, uint32_t rate,
                  const std::vector<std::size_t>& sizes) {
    WavStreamWriter writer(path, static_cast<int>(audio.size()), rate);
    const std::size_t frames = audio[0].size();
    std::vector<const float*> at(audio.size());
    std::size_t pos = 0;
    for (std::size_t k = 0; pos < frames; ++k) {
        const std::size_t n = std::min(sizes[k % sizes.size()], frames - pos);
        for (std::size_t c = 0; c < audio.size(); ++c) at[c] = audio[c].data() + pos;
        writer.append(at.data(), n);
        pos += n;
    }
    EXPECT_EQ(writer.frames(), frames);
    writer.close();
}

TEST(WavStreamWriter, StreamedFileHasTheBytesOfTheWholeAudioEncoded) {
    plugin_test::TempFolder folder;
    const struct {
        int channels;
        std::size_t frames;
        std::vector<std::size_t> sizes;
    } cases[] = {
        {1, 1000, {1000}},
        {2, 1000, {1, 0, 7, 512}},
        {3, 40000, {17, 0, 30000}},  // appends larger than the writer's buffer
        {2, 0, {5}},
        {8, 5000, {4096, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.frames) + " frames");
        const auto audio = awkward_audio(c.channels, c.frames);
        const std::string path = folder.file("streamed.wav");
        stream_audio(path, audio, 48000, c.sizes);
        EXPECT_EQ(plugin_test::read_file(path), encode_wav_float32(audio, 48000));
    }
}

TEST(WavStreamWriter, HeaderStatesTheFormatAndEverySize) {
    const std::vector<uint8_t> h = float_wav_header(3, 96000, 1234);
    ASSERT_EQ(h.size(), kFloatWavHeaderBytes);
    const uint32_t data_bytes = 1234 * 3 * 4;
    EXPECT_EQ(stream_id(h, 0), "RIFF");
    EXPECT_EQ(stream_le32(h, 4), kFloatWavHeaderBytes - 8 + data_bytes);
    EXPECT_EQ(stream_id(h, 8), "WAVE");
    EXPECT_EQ(stream_id(h, 12), "fmt ");
    EXPECT_EQ(stream_le32(h, 16), 18u);
    EXPECT_EQ(stream_le16(h, 20), kWaveFormatIeeeFloat);
    EXPECT_EQ(stream_le16(h, 22), 3);
    EXPECT_EQ(stream_le32(h, 24), 96000u);
    EXPECT_EQ(stream_le32(h, 28), 96000u * 12);
    EXPECT_EQ(stream_le16(h, 32), 12);
    EXPECT_EQ(stream_le16(h, 34), 32);
    EXPECT_EQ(stream_le16(h, 36), 0);
    EXPECT_EQ(stream_id(h, 38), "fact");
    EXPECT_EQ(stream_le32(h, 42), 4u);
    EXPECT_EQ(stream_le32(h, 46), 1234u);
    EXPECT_EQ(stream_id(h, 50), "data");
    EXPECT_EQ(stream_le32(h, 54), data_bytes);

    // The largest data chunk the sizes hold, and one frame more.
    const uint64_t most = kMaxFloatWavDataBytes / 8;
    EXPECT_NO_THROW(float_wav_header(2, 44100, most));
    EXPECT_THROW(float_wav_header(2, 44100, most + 1), WavFileError);
    EXPECT_THROW(float_wav_header(-1, 44100, 0), WavFileError);
}

TEST(WavStreamWriter, AFileNotFinishedIsRemoved) {
    plugin_test::TempFolder folder;
    const std::string path = folder.file("abandoned.wav");
    const float sample = 0.5f;
    const float* one = &sample;
    {
        WavStreamWriter writer(path, 1, 44100);
        writer.append(&one, 1);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));

    // Growing past what a WAVE file can hold is refused before anything is read.
    WavStreamWriter writer(path, 2, 44100);
    const float* two[] = {one, one};
    try {
        writer.append(two, kMaxFloatWavDataBytes / 8 + 1);
        ADD_FAILURE() << "a 4 GiB data chunk was taken";
    } catch (const WavFileError& e) {
        EXPECT_NE(std::string(e.what()).find("too long"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_THROW(writer.close(), WavFileError);
}

TEST(WavStreamWriter, WriteErrorsSayWhyAndLeaveNoFile) {
    plugin_test::TempFolder folder;
    try {
        WavStreamWriter writer(folder.file("no/such/folder/x.wav"), 2, 44100);
        ADD_FAILURE() << "created a file in a folder that does not exist";
    } catch (const WavFileError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot create WAVE file"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    }
    EXPECT_THROW(WavStreamWriter(folder.file("none.wav"), 0, 44100), WavFileError);
    EXPECT_FALSE(std::filesystem::exists(folder.file("none.wav")));

    // A device that is always full: the error shows by close at the latest,
    // and the device itself is of course not removed.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "/dev/full is absent";
    const auto audio = awkward_audio(2, 100000);
    const float* channels[] = {audio[0].data(), audio[1].data()};
    try {
        WavStreamWriter writer("/dev/full", 2, 44100);
        writer.append(channels, audio[0].size());
        writer.close();
        ADD_FAILURE() << "a full device took the file";
    } catch (const WavFileError& e) {
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
    }
    struct stat info {};
    ASSERT_EQ(stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

}  // namespace
}  // namespace tf
