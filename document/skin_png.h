#pragma once
// PNG files of skin images, through libpng, to and from the pixel forms of
// DecodedImage. Any thread (no shared state).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "document/skin_pixels.h"

namespace tf {

// Decodes a PNG file. Colour: every PNG form becomes 0xTTRRGGBB words (16-bit
// samples are cut to 8, palettes and low bit depths expanded, the alpha
// inverted so that 0 is opaque; no alpha means opaque). Grey: one byte per
// pixel, the grey value of a grey file or (R + G + B) / 3 of a colour one.
// None for anything that is not a whole PNG within the size bounds.
std::optional<DecodedImage> decode_png(std::span<const std::uint8_t> bytes, SkinImageKind kind);

// Encodes pixels as a PNG: colour as 8-bit RGBA (alpha = 255 − TT), grey as
// 8-bit grey, so decoding gives the same pixels back. Empty for an image with
// no pixels or whose pixel count does not match its size.
std::vector<std::uint8_t> encode_png(const DecodedImage& image, SkinImageKind kind);

}  // namespace tf
