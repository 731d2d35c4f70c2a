#pragma once
// Decoded skin pixels and the bounds every decoder keeps to.

#include <cstdint>
#include <vector>

namespace tf {

// Skin images are colour (32-bit 0xTTRRGGBB words, TT the transparency: 0
// opaque, 0xFF fully transparent) or grey (one byte per pixel, the tint's
// coverage: 255 full tint, 0 transparent).
enum SkinImageKind : std::int32_t {
    SKIN_KIND_COLOUR = 0,
    SKIN_KIND_GREY = 1,
};

// No skin image is larger than this: a hostile file must not make the reader
// allocate without bound. A strip of 128 frames of 128 × 128 pixels holds 2M.
constexpr std::int64_t MAX_SKIN_IMAGE_SIDE = 16384;
constexpr std::int64_t MAX_SKIN_IMAGE_PIXELS = std::int64_t{1} << 24;

// True for sizes a skin image may have (empty ones included).
inline bool skin_image_size_ok(std::int64_t width, std::int64_t height) {
    return width >= 0 && height >= 0 && width <= MAX_SKIN_IMAGE_SIDE && height <= MAX_SKIN_IMAGE_SIDE &&
           width * height <= MAX_SKIN_IMAGE_PIXELS;
}

// Rows from the top. `pixels` holds a colour image, `grey` a grey one.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint8_t> grey;
};

}  // namespace tf
