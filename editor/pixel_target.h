#pragma once
// Where images are drawn: a tile of 0x00RRGGBB words. Editor thread.

#include <cstdint>

#include "editor/geometry.h"

namespace tf {

struct PixelTarget {            // a tile of 0x00RRGGBB words
    std::uint32_t* pixels;      // row 0 is the top row
    int stride;                 // words per row
    Rect clip;                  // the writable area, in tile pixels
    Point origin;               // where drawing coordinate (0,0) lies in tile pixels
};

}  // namespace tf
