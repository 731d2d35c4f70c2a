// The example effect, a stereo echo, rendered from a WAVE input as a user
// would: each echo lands where its delay puts it and fades by the feedback.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "modules/wav_file.h"
#include "skin_test_support.h"
#include "tests/support/tool_runner.h"

namespace tf {
namespace {

using skin_test::TempFolder;

TEST(StereoEchoExample, EchoesLandAtTheirDelayAndFadeByTheFeedback) {
    TempFolder folder;
    constexpr std::size_t frames = 3 * 44100, click = 100;
    std::vector<std::vector<float>> input(2, std::vector<float>(frames, 0.0f));
    input[0][click] = input[1][click] = 0.5f;
    const std::string in = (folder.path() / "click.wav").string();
    const std::string out = (folder.path() / "echo.wav").string();
    save_wav_float32(in, input, 44100);
    auto r = test::run_tool("render " + test::shell_quote(std::string(TF_SOURCE_DIR) + "/examples/stereo-echo.txt") +
                            " --in " + test::shell_quote(in) + " --tail 0 -o " + test::shell_quote(out));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const WavAudio echo = load_wav_file(out);
    ASSERT_EQ(echo.channel_count(), 2);
    ASSERT_EQ(echo.frames(), frames);

    struct Side {
        int channel;
        double seconds;
    } sides[] = {{0, 0.3}, {1, 0.45}};
    for (const Side& side : sides) {
        SCOPED_TRACE(side.channel);
        const std::vector<float>& x = echo.channels[static_cast<std::size_t>(side.channel)];
        // A line of d samples gives back what it took d - 1 samples before;
        // each round through the feedback then takes d samples.
        const auto d = static_cast<std::size_t>(std::lround(side.seconds * 44100));
        std::vector<std::size_t> expected = {click, click + d - 1};
        while (expected.back() + d < frames) expected.push_back(expected.back() + d);
        std::vector<std::size_t> heard;
        for (std::size_t i = 0; i < frames; ++i)
            if (std::fabs(x[i]) > 1e-4f) heard.push_back(i);
        EXPECT_EQ(heard, expected);
        EXPECT_FLOAT_EQ(x[expected[0]], 0.5f) << "the dry click";
        EXPECT_FLOAT_EQ(x[expected[1]], 0.5f) << "the first echo, at full level";
        for (std::size_t k = 2; k < expected.size(); ++k)
            EXPECT_NEAR(x[expected[k]] / x[expected[k - 1]], 0.4f, 1e-5f) << "repeat " << k;
    }
}

}  // namespace
}  // namespace tf
