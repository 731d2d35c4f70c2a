// Rendering through a hosted plug-in into a sink: the frames reach the sink
// exactly, whatever the length and however the calls are cut; a file sink
// gets the bytes of the whole render encoded; a failing sink ends the render;
// a plug-in that says its engine did not start renders nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "base/message_box.h"
#include "host/vst_render.h"
#include "host/wav_stream_writer.h"
#include "modules/wav_file.h"
#include "tests/support/fake_vst_plugin.h"
#include "tests/support/plugin_patches.h"

namespace tf {
namespace {

// Longer than several rings' worth of frames, so that the ring wraps often.
constexpr int64_t kStreamFrames = 200000;

struct StreamSplit {
    const char* what;
    bool random;
    bool mixed;
};
constexpr StreamSplit kStreamSplits[] = {
    {"whole blocks", false, false}, {"random sizes", true, false}, {"mixed sizes", true, true}};

VstRenderSettings stream_settings(const StreamSplit& split) {
    VstRenderSettings s;
    s.block_size = 256;
    s.frames = kStreamFrames;
    s.random_split = split.random;
    s.mixed_sizes = split.mixed;
    s.split_seed = 11;
    return s;
}

// A mono input of distinct samples (not periodic, so a frame out of place shows).
PlanarAudio stream_input() {
    PlanarAudio in(1, std::vector<float>(static_cast<std::size_t>(kStreamFrames)));
    for (std::size_t i = 0; i < in[0].size(); ++i) in[0][i] = std::sin(0.001f * float(i) * float(i % 977));
    return in;
}

class WavFileSinkForTest : public RenderSink {
public:
    explicit WavFileSinkForTest(std::string path) : path_(std::move(path)) {}
    void begin(int channels) override { writer_ = std::make_unique<WavStreamWriter>(path_, channels, 44100); }
    void write(const float* const* channels, std::size_t frames) override { writer_->append(channels, frames); }
    void close() { writer_->close(); }

private:
    std::string path_;
    std::unique_ptr<WavStreamWriter> writer_;
};

class RenderStream : public ::testing::Test {
protected:
    void SetUp() override { test::reset_fake_plugin(); }
    std::unique_ptr<VstHost> fake() {
        test::reset_fake_plugin();
        return VstHost::from_entry(test::fake_plugin_main, "fake");
    }
    plugin_test::TempFolder folder;
};

TEST_F(RenderStream, EveryFrameReachesTheSinkHoweverTheCallsAreCut) {
    const PlanarAudio input = stream_input();
    for (const StreamSplit& split : kStreamSplits) {
        SCOPED_TRACE(split.what);
        auto host = fake();
        // The fake's second output copies its input.
        const PlanarAudio out = render_through_plugin(*host, stream_settings(split), {}, input);
        ASSERT_EQ(out.size(), 2u);
        ASSERT_EQ(out[1].size(), input[0].size());
        const auto diff = std::mismatch(out[1].begin(), out[1].end(), input[0].begin());
        EXPECT_EQ(diff.first, out[1].end()) << "first differs at frame " << (diff.first - out[1].begin());
    }
}

TEST_F(RenderStream, AFileSinkGetsTheBytesOfTheWholeRenderEncoded) {
    const PlanarAudio input = stream_input();
    for (const StreamSplit& split : kStreamSplits) {
        SCOPED_TRACE(split.what);
        const PlanarAudio whole = render_through_plugin(*fake(), stream_settings(split), {}, input);
        const std::string path = folder.file("stream.wav");
        WavFileSinkForTest sink(path);
        auto host = fake();
        stream_through_plugin(*host, stream_settings(split), {}, input, sink);
        sink.close();
        EXPECT_EQ(plugin_test::read_file(path), encode_wav_float32(whole, 44100));
    }
}

// Fails at its first write, as a full disk would.
class FailingSink : public RenderSink {
public:
    void begin(int) override {}
    void write(const float* const*, std::size_t) override {
        ++writes;
        throw std::runtime_error("disk full");
    }
    int writes = 0;
};

TEST_F(RenderStream, ASinkThatFailsEndsTheRenderWithItsError) {
    auto host = fake();
    FailingSink sink;
    VstRenderSettings s = stream_settings(kStreamSplits[0]);
    s.frames = 10 * kStreamFrames;  // far more than the ring holds: the rendering thread must be let go
    bool reported_end = false;
    const RenderProgress progress = [&](int64_t done, int64_t total) { reported_end = reported_end || done == total; };
    EXPECT_THROW(stream_through_plugin(*host, s, {}, stream_input(), sink, progress), std::runtime_error);
    EXPECT_EQ(sink.writes, 1);
    EXPECT_FALSE(reported_end);
    EXPECT_FALSE(host->running());
    // Far fewer frames were rendered than asked for.
    int64_t rendered = 0;
    for (int n : test::fake_log().frames_per_call) rendered += n;
    EXPECT_LT(rendered, s.frames);
}

// A sink that only counts what it is given.
class CountingSink : public RenderSink {
public:
    void begin(int n) override { channels = n; }
    void write(const float* const*, std::size_t n) override { frames += n; }
    int channels = -1;
    std::size_t frames = 0;
};

TEST_F(RenderStream, PluginsSayWhetherTheirEngineRuns) {
    // A plug-in that does not know the question renders as ever.
    {
        auto host = fake();
        host->start(44100, 512);
        EXPECT_EQ(plugin_engine_state(*host), EngineStateAnswer::unknown);
        host->stop();
        CountingSink sink;
        stream_through_plugin(*host, stream_settings(kStreamSplits[0]), {}, {}, sink);
        EXPECT_EQ(sink.frames, std::size_t(kStreamFrames));
    }
    const struct {
        const char* what;
        bool feedback;
        EngineStateAnswer resumed;
    } cases[] = {
        {"a patch whose engine builds", false, EngineStateAnswer::running},
        {"a patch with a feedback path", true, EngineStateAnswer::stopped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plugin_test::PatchSpec layout;
        layout.feedback = c.feedback;
        plugin_test::set_entry_origin(
            plugin_test::write_data_file_origin(folder, "engine_state", plugin_test::make_patch(layout)));
        MessageCapture messages;
        auto host = VstHost::from_entry(plugin_test::test_entry, c.what);
        EXPECT_EQ(plugin_engine_state(*host), EngineStateAnswer::stopped) << "no engine before the resume";
        host->start(44100, 512);
        EXPECT_EQ(plugin_engine_state(*host), c.resumed);
        host->stop();
        EXPECT_EQ(plugin_engine_state(*host), EngineStateAnswer::stopped) << "no engine after the suspend";

        CountingSink sink;
        VstRenderSettings s;
        s.frames = 1000;
        if (c.feedback) {
            EXPECT_THROW(stream_through_plugin(*host, s, {}, {}, sink), EngineNotStartedError);
            EXPECT_EQ(sink.channels, -1) << "the sink was begun";
            EXPECT_EQ(sink.frames, 0u);
            ASSERT_FALSE(messages.empty());
            EXPECT_NE(messages.messages().back().find("FEEDBACK"), std::string::npos) << messages.messages().back();
        } else {
            stream_through_plugin(*host, s, {}, {}, sink);
            EXPECT_EQ(sink.channels, 2);
            EXPECT_EQ(sink.frames, 1000u);
        }
        EXPECT_FALSE(host->running());
    }
}

}  // namespace
}  // namespace tf
