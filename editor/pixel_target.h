#pragma once
// A tile of 0x00RRGGBB words that images are blended into.

#include <cstdint>

#include "editor/geometry.h"

namespace tf {

struct PixelTarget {
    std::uint32_t* pixels;  // row 0 is the top row
    int stride;             // words per row
    Rect clip;              // the writable area, in tile pixels
    Point origin;           // where drawing coordinate (0,0) lies in tile pixels
};

}  // namespace tf
