#pragma once
// The dark drawing area the curve, envelope and sequencer editors share.

#include <cstdint>

namespace tf::graph_area {

inline constexpr std::uint32_t BACKGROUND = 0x101214;
inline constexpr std::uint32_t GRID = 0x2A2D31;

}  // namespace tf::graph_area
