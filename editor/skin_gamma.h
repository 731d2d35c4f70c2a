#pragma once
// Gamma-correct blending of 8-bit levels: the 256-entry table G of levels
// expanded to linear light (G[i] = (i / 255)^2.2 × 16384, rounded) and the
// way back to the level whose G value is nearest. Process-wide constant
// tables, made on first use; any thread.

#include <array>
#include <cstdint>

namespace tf {

constexpr int GAMMA_ONE = 16384;  // G[255], and the unit of blend weights

const std::array<std::int32_t, 256>& gamma_table();

// The level whose G value is nearest to `linear`, found by bisection over the
// midpoints between neighbouring entries (values beyond the ends give 0 or 255).
int gamma_level_nearest(std::int32_t linear);

// The gamma-correct blend of source level s towards destination level d with
// weight w (0 keeps s, GAMMA_ONE gives d): the level nearest to
// G[s] + (G[d] − G[s]) × w / GAMMA_ONE.
int gamma_blend(int s, int d, std::int32_t w);

}  // namespace tf
