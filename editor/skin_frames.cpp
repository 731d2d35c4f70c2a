/*
 * Works out what a bitmap widget draws for a position. Every function except the bar graph first
 * reduces the position to a whole step with skin_position_step. It then scales the image's integer
 * fields in 64 bits, so products of two ints cannot overflow. There is no shared state.
 */
#include "editor/skin_frames.h"

#include <algorithm>
#include <cmath>

namespace tf {

int skin_position_step(double position) {
    // NaN compares false, so this one test sends NaN, zero and negatives to step 0.
    if (!(position > 0.0)) return 0;  // also NaN
    if (position >= 100.0) return 100;
    // lround rounds halves away from zero: 49.5 gives 50.
    return static_cast<int>(std::lround(position));
}

// Example: position 50 and last frame 7 give (50 × 7 + 50) / 100 = 4.
int animated_frame_index(double position, int last_frame) {
    // In 64 bits: a stored last frame index may be any int.
    return static_cast<int>((skin_position_step(position) * static_cast<long long>(last_frame) + 50) / 100);
}

int rotary_frame_index(double mapper_value, double start, double range, int last_frame) {
    // Infinite or NaN inputs give frame 0 before the wrap can see them.
    if (range == 0.0 || !std::isfinite(mapper_value * range + start)) return 0;
    double m = mapper_value * range + start;
    if (m < 0.0) m += 1.0;
    else if (m > 1.0) m -= 1.0;
    m = std::clamp(m, 0.0, 1.0);
    // Example: m = 0.5 and last frame 11 give index 6. A full turn, m = 1.0, gives 12, which is
    // past the last frame and so becomes frame 0, the same as m = 0.
    const long long index = std::llround(m * (static_cast<double>(last_frame) + 1.0));
    return index > last_frame || index < 0 ? 0 : static_cast<int>(index);
}

Point slider_handle_position(const CAnimBitmap& image, double position) {
    const long long c = skin_position_step(position);
    const long long start = image.range_start;
    const long long end = image.range_end;
    if (image.mode == SKIN_MODE_HORIZONTAL)
        return {static_cast<int>(start + c * (end - start) / 100), image.handle_rect.top};
    // Vertical travel runs upwards: step 0 puts the handle at the range end, step 100 at the range
    // start.
    const long long y = end - c * (end - start) / 100;
    return {image.handle_rect.left, static_cast<int>(std::max(0LL, y))};
}

int bar_graph_lit_height(const CAnimBitmap& image, double position) {
    const double fraction = std::isnan(position) ? 0.0 : std::clamp(position / 100.0, 0.0, 1.0);
    // Example: count 9 and p = 50 give floor(10 × 0.5) = 5 segments. With range end 8 and range
    // start 2, that lights 5 × 8 + 2 − 1 = 41 rows.
    const long long segments = static_cast<long long>(std::floor((static_cast<double>(image.count) + 1.0) * fraction));
    const long long lit = segments * image.range_end + image.range_start - 1;
    // The upper bound of 2^30 keeps the cast to int in range.
    return static_cast<int>(std::clamp(lit, 0LL, static_cast<long long>(1) << 30));
}

}  // namespace tf
