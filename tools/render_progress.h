#pragma once
// The render's progress bar on a terminal. A render over within the first
// seconds draws nothing; a longer one draws at most ten times a second, so
// that the bar costs nothing and does not flicker.

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace tf {

// When to draw, from the seconds since the render began; no clock of its own.
class ProgressThrottle {
public:
    static constexpr double kFirstDrawSeconds = 2.0;
    static constexpr double kDrawIntervalSeconds = 0.1;

    // True when the bar is to be drawn now. The last call (`finished`)
    // draws to complete a bar on screen, or to show a render that ran past
    // the first seconds before any draw was due.
    bool should_draw(double elapsed_seconds, bool finished) {
        if (elapsed_seconds < kFirstDrawSeconds && !drawn_) return false;
        if (!finished && drawn_ && elapsed_seconds - last_draw_ < kDrawIntervalSeconds) return false;
        drawn_ = true;
        last_draw_ = elapsed_seconds;
        return true;
    }
    bool drawn() const { return drawn_; }

private:
    bool drawn_ = false;
    double last_draw_ = 0.0;
};

// Draws "[####    ]  40%" on `out` (a terminal), rewriting its line.
class RenderProgressBar {
public:
    explicit RenderProgressBar(std::FILE* out) : out_(out), start_(std::chrono::steady_clock::now()) {}
    // Frames done of `total`; done == total ends the line, and the bar.
    void update(int64_t done, int64_t total);

private:
    bool ended_ = false;
    std::FILE* out_;
    std::chrono::steady_clock::time_point start_;
    ProgressThrottle throttle_;
};

}  // namespace tf
