// The two ways a host takes the plug-in's output, written over its buffers
// or added to them, give the same samples: while voices play and once every
// source has stopped running and the output holds one value.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/classic_synth_patch.h"
#include "tests/support/synth_host.h"

namespace tf {
namespace {

class OutputModes : public plugin_test::SynthHost {
protected:
    static constexpr std::size_t seconds = 6;
    // Two notes that end at odd samples, then a long silence: the voices
    // are released, the filter settles and the outputs stop running and
    // hold silence. Then a note out of that silence, at an odd sample, and
    // silence again. Both channels, one after the other.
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
        note_on(3 * 44100 + 77, 64);
        note_off(3 * 44100 + 5001, 64);
        play_to(seconds * 44100);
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
    ASSERT_EQ(replaced.size(), 2u * seconds * 44100u);
    ASSERT_EQ(added.size(), replaced.size());
    double peak = 0.0;
    for (std::size_t i = 0; i < replaced.size(); ++i) {
        ASSERT_TRUE(std::isfinite(replaced[i])) << i;
        ASSERT_EQ(replaced[i], added[i]) << "sample " << i;
        peak = std::max(peak, std::fabs(static_cast<double>(replaced[i])));
    }
    EXPECT_GT(peak, 0.01) << "the notes were heard";
    // The second before the last note and the last second of each channel
    // hold silence: the outputs no longer ran. The last note is heard from
    // its own block on.
    for (std::size_t channel_end : {replaced.size() / 2, replaced.size()}) {
        const auto end = replaced.begin() + static_cast<std::ptrdiff_t>(channel_end);
        const auto channel = end - static_cast<std::ptrdiff_t>(seconds * 44100);
        for (auto quiet : {channel + 2 * 44100, end - 44100}) {
            const std::vector<float> span(quiet, quiet + 44100);
            for (float v : span) ASSERT_EQ(v, 0.0f);
        }
        const auto note = channel + 3 * 44100 + 77;
        const auto loudest = std::max_element(note, note + 4410, [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_GT(std::fabs(*loudest), 0.01f);
    }
}

}  // namespace
}  // namespace tf
