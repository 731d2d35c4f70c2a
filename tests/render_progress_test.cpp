// When the render's progress bar is drawn, fed made-up times: nothing for a
// short render, then at most ten draws a second, and the end of a bar that
// was begun is always drawn.

#include "tools/render_progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace tf {
namespace {

struct ProgressCall {
    double seconds;
    bool finished;
};

// The times at which the throttle lets the bar be drawn.
std::vector<double> drawn_at(const std::vector<ProgressCall>& calls) {
    ProgressThrottle throttle;
    std::vector<double> drawn;
    for (const ProgressCall& c : calls)
        if (throttle.should_draw(c.seconds, c.finished)) drawn.push_back(c.seconds);
    return drawn;
}

// A call every `step` seconds from 0 up to `end`, the last one finished.
std::vector<ProgressCall> steady_calls(double step, double end) {
    std::vector<ProgressCall> calls;
    for (int i = 0; i * step < end; ++i) calls.push_back({i * step, false});
    calls.push_back({end, true});
    return calls;
}

TEST(RenderProgress, TheBarWaitsForLongRendersAndThenDrawsTenTimesASecondAtMost) {
    const struct {
        const char* what;
        std::vector<ProgressCall> calls;
        std::vector<double> drawn;
    } cases[] = {
        {"a render done within the first seconds", steady_calls(0.01, 1.9), {}},
        {"a render that ends at the first draw", steady_calls(0.5, 2.0), {2.0}},
        {"calls far apart draw each time", steady_calls(0.5, 3.5), {2.0, 2.5, 3.0, 3.5}},
        {"calls close together draw once a tenth of a second", steady_calls(0.04, 2.3), {2.0, 2.12, 2.24, 2.3}},
        {"a render first heard of after the first seconds", {{0.0, false}, {5.0, false}, {5.01, false}, {5.05, true}},
         {5.0, 5.05}},
        {"a render whose only call is its end, late", {{7.0, true}}, {7.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> drawn = drawn_at(c.calls);
        ASSERT_EQ(drawn.size(), c.drawn.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) EXPECT_NEAR(drawn[i], c.drawn[i], 1e-9) << "draw " << i;
    }
}

TEST(RenderProgress, DrawsAreNeverCloserThanATenthOfASecondBeforeTheEnd) {
    ProgressThrottle throttle;
    double last = -1.0;
    for (int i = 0; i < 10000; ++i) {
        const double t = i * 0.0007;
        if (!throttle.should_draw(t, false)) continue;
        EXPECT_GE(t, ProgressThrottle::kFirstDrawSeconds);
        if (last >= 0.0) {
            EXPECT_GE(t - last, ProgressThrottle::kDrawIntervalSeconds - 1e-9);
        }
        last = t;
    }
    EXPECT_TRUE(throttle.drawn());
    EXPECT_TRUE(throttle.should_draw(last + 0.001, true)) << "the end of a begun bar is drawn";
}

}  // namespace
}  // namespace tf
