// The two ways a host takes the plug-in's output, written over its buffers
// or added to them, give the same samples: while voices play and once every
// source has stopped running and the output holds one value.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/classic_synth_patch.h"
#include "tests/support/synth_host.h"

namespace tf {
namespace {

class OutputModes : public plugin_test::SynthHost {
protected:
    // Two notes that end at odd samples, then a long silence: the voices
    // are released, the filter settles and the outputs stop running.
    // Both channels, one after the other.
    std::vector<float> render(bool adding) {
        ClassicSynthSpec layout;
        layout.release = "1";
        if (!open_patch(make_classic_synth_patch(layout))) return {};
        accumulate = adding;
        stale = 7.0f;  // a replacing call that skipped a sample would leave this
        start(100);
        note_on(37, 60);
        note_on(3001, 67);
        note_off(5003, 60);
        note_off(9011, 67);
        play_to(3 * 44100);
        std::vector<float> both = left;
        both.insert(both.end(), right.begin(), right.end());
        return both;
    }
};

TEST_F(OutputModes, ReplacingAndAddingGiveTheSameSamplesThroughNotesAndTheSilenceAfter) {
    const std::vector<float> replaced = render(false);
    dispatch(effMainsChanged, 0, 0);
    dispatch(effClose, 0, 0);
    effect = nullptr;
    left.clear();
    right.clear();
    played = 0;
    const std::vector<float> added = render(true);
    ASSERT_EQ(replaced.size(), 2u * 3u * 44100u);
    ASSERT_EQ(added.size(), replaced.size());
    double peak = 0.0;
    for (std::size_t i = 0; i < replaced.size(); ++i) {
        ASSERT_TRUE(std::isfinite(replaced[i])) << i;
        ASSERT_EQ(replaced[i], added[i]) << "sample " << i;
        peak = std::max(peak, std::fabs(static_cast<double>(replaced[i])));
    }
    EXPECT_GT(peak, 0.01) << "the notes were heard";
    // The last second of each channel holds one value: the output no longer runs.
    for (std::size_t channel_end : {replaced.size() / 2, replaced.size()}) {
        const auto end = replaced.begin() + static_cast<std::ptrdiff_t>(channel_end);
        const std::vector<float> tail(end - 44100, end);
        for (float v : tail) ASSERT_EQ(v, tail.front());
    }
}

}  // namespace
}  // namespace tf
