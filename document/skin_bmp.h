#pragma once
// Windows bitmap files of skin images: uncompressed 24- and 32-bit images
// (bottom-up or top-down). Any thread (no shared state).

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "document/skin_pixels.h"

namespace tf {

// The image as opaque 0x00RRGGBB words, rows from the top; none for anything
// else (other depths, compression, a cut-short file, a size out of bounds).
std::optional<DecodedImage> decode_bmp(std::span<const std::uint8_t> bytes);

// Makes the pixels of `image` transparent, in this order of preference: the
// red value of each pixel of `mask` becomes TT (when the mask has the image's
// size); else every pixel of the colour at (x, y) becomes fully transparent
// (when a pixel is named and lies inside); else all stay opaque.
void apply_bmp_transparency(DecodedImage& image, const DecodedImage* mask,
                            std::optional<std::pair<int, int>> transparent_pixel);

// Turns colour pixels into grey bytes, (R + G + B) / 3 each.
void make_grey(DecodedImage& image);

}  // namespace tf
