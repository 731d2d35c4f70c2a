/*
 * Draws the progress bar only when the throttle allows, and ends its line once done reaches total.
 */
#include "tools/render_progress.h"

namespace tf {

void RenderProgressBar::update(int64_t done, int64_t total) {
    if (ended_) return;
    const bool finished = done >= total;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (!throttle_.should_draw(elapsed, finished)) return;
    constexpr int width = 40;
    const double f = total > 0 ? double(done) / double(total) : 1.0;
    // For example done 30 of total 75: f is 0.4, so 16 of 40 columns are filled, padded with 24
    // spaces, and 40% is shown.
    const int filled = static_cast<int>(f * width);
    std::fprintf(out_, "\r[%.*s%*s] %3d%%", filled, "########################################", width - filled, "",
                 static_cast<int>(f * 100.0));
    if (finished) {
        std::fprintf(out_, "\n");
        ended_ = true;
    }
    std::fflush(out_);
}

}  // namespace tf
