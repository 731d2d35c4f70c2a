/*
 * Blends levels in linear light. Two tables are built once, inside function-local statics: the 256
 * expanded levels and the 255 midpoints between neighbouring levels. gamma_blend expands both
 * levels, mixes them by weight and bisects the midpoints back to a level.
 */
#include "editor/skin_gamma.h"

#include <cmath>

namespace tf {

namespace {

// Midpoints between neighbouring entries of G; entry i separates level i from i + 1.
const std::array<std::int32_t, 255>& gamma_midpoints() {
    static const std::array<std::int32_t, 255> table = [] {
        std::array<std::int32_t, 255> m{};
        const auto& g = gamma_table();
        // The integer mean truncates. A value exactly on a midpoint goes to the lower level,
        // because the search counts only midpoints strictly below it.
        for (std::size_t i = 0; i < m.size(); ++i) m[i] = (g[i] + g[i + 1]) / 2;
        return m;
    }();
    return table;
}

}  // namespace

const std::array<std::int32_t, 256>& gamma_table() {
    static const std::array<std::int32_t, 256> table = [] {
        std::array<std::int32_t, 256> g{};
        for (std::size_t i = 0; i < g.size(); ++i)
            g[i] = static_cast<std::int32_t>(std::pow(static_cast<double>(i) / 255.0, 2.2) * GAMMA_ONE + 0.5);
        return g;
    }();
    return table;
}

int gamma_level_nearest(std::int32_t linear) {
    const auto& m = gamma_midpoints();
    // The answer is the number of midpoints below `linear`.
    int low = 0;
    int high = static_cast<int>(m.size());
    while (low < high) {
        const int mid = (low + high) / 2;
        if (m[static_cast<std::size_t>(mid)] < linear) low = mid + 1;
        else high = mid;
    }
    return low;
}

int gamma_blend(int s, int d, std::int32_t w) {
    const auto& g = gamma_table();
    const std::int32_t gs = g[static_cast<std::size_t>(s)];
    const std::int32_t gd = g[static_cast<std::size_t>(d)];
    // Example: s = 0, d = 255 and w = 8192 give linear 8192. That falls below the midpoint 8232 of
    // G[186] ≈ 8184 and G[187] ≈ 8281, so the result is level 186, not 128.
    return gamma_level_nearest(gs + static_cast<std::int32_t>((static_cast<std::int64_t>(gd - gs) * w) / GAMMA_ONE));
}

}  // namespace tf
