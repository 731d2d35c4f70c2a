#pragma once
// Drawing skin images into a paint tile. Each call draws the image's pixels
// from (source x, source y) on into the rectangle (x, y, width, height) of
// drawing coordinates, clipped to the tile's clip and to the image. Editor
// thread.

#include <cstdint>

#include "document/skin_bitmap.h"
#include "editor/pixel_target.h"

namespace tf {

// Plain blend of a colour image: TT 0 copies the colour, TT 0xFF leaves the
// tile, otherwise each channel becomes s + (d − s) × TT / 256.
void draw_skin_image(const PixelTarget& target, const CSkinBitmap& image, int x, int y, int width, int height,
                     int source_x, int source_y);

// The same weights applied in linear light: w = (TT × 16384 + 127) / 255 and
// each channel the gamma blend of s towards d with weight w.
void draw_skin_image_gamma(const PixelTarget& target, const CSkinBitmap& image, int x, int y, int width, int height,
                           int source_x, int source_y);

// A grey image as coverage of `tint` (0x00RRGGBB): grey 255 gives the tint,
// 0 leaves the tile, otherwise the gamma blend of the tint towards the tile
// with w = ((255 − grey) × 16384 + 127) / 255.
void draw_skin_image_tinted(const PixelTarget& target, const CSkinBitmap& image, std::uint32_t tint, int x, int y,
                            int width, int height, int source_x, int source_y);

}  // namespace tf
