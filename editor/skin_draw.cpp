/*
 * Draws part of a skin image into a tile of pixels, clipped to the tile's clip rect and to the
 * image. clip_request works out the overlapping span once, and for_each_pixel walks it, handing
 * each image pixel and the tile pixel under it to a blend. Colour images carry a transparency byte
 * on top, where 0 is opaque and 255 fully transparent, and mix either linearly or through
 * gamma_blend. Grey images serve as coverage masks that paint a tint.
 */
#include "editor/skin_draw.h"

#include "editor/skin_gamma.h"

namespace tf {

namespace {

// The part of a drawing request that lands in the tile and in the image.
struct DrawSpan {
    int tile_x, tile_y;      // first tile pixel written
    int source_x, source_y;  // the image pixel drawn there
    int width, height;
};

bool clip_request(const PixelTarget& target, const CSkinBitmap& image, int x, int y, int width, int height,
                  int source_x, int source_y, DrawSpan& span) {
    if (width <= 0 || height <= 0 || image.width <= 0 || image.height <= 0) return false;
    // wanted is the requested rectangle in tile pixels; the source offset says which image pixel
    // lands at its corner.
    const Rect wanted = Rect::of({target.origin.x + x, target.origin.y + y}, {width, height});
    // Where the whole image would lie in tile pixels with this source offset.
    const Rect image_area = Rect::of({wanted.left - source_x, wanted.top - source_y}, {image.width, image.height});
    const Rect drawn = wanted.intersection(target.clip).intersection(image_area);
    if (drawn.empty()) return false;
    // With the origin at 0, x 10, width 20, source_x 5 and an image 16 wide, the image lies at
    // 5..21, so 10..21 is drawn, starting at image column 5 and 11 pixels wide.
    span = {drawn.left, drawn.top, drawn.left - image_area.left, drawn.top - image_area.top, drawn.width(),
            drawn.height()};
    return true;
}

std::uint32_t channel(std::uint32_t word, int shift) { return (word >> shift) & 0xFF; }

// Runs `blend(source word, tile word) -> tile word` over the clipped request.
template <class Source, class Blend>
void for_each_pixel(const PixelTarget& target, const CSkinBitmap& image, const Source* source, const DrawSpan& s,
                    Blend blend) {
    for (int row = 0; row < s.height; ++row) {
        // Image rows are image.width apart, while tile rows are stride apart.
        const Source* in = source + static_cast<std::size_t>(s.source_y + row) * static_cast<std::size_t>(image.width) +
                           static_cast<std::size_t>(s.source_x);
        std::uint32_t* out = target.pixels + static_cast<std::ptrdiff_t>(s.tile_y + row) * target.stride + s.tile_x;
        for (int col = 0; col < s.width; ++col) out[col] = blend(in[col], out[col]);
    }
}

bool is_colour(const CSkinBitmap& image) { return image.kind != SKIN_KIND_GREY && image.has_pixels(); }

std::uint32_t gamma_mix(std::uint32_t s, std::uint32_t d, std::int32_t w) {
    std::uint32_t result = 0;
    // Blends red, green and blue separately, leaving the result's top byte at 0.
    for (int shift : {16, 8, 0}) {
        const int level = gamma_blend(static_cast<int>(channel(s, shift)), static_cast<int>(channel(d, shift)), w);
        result |= static_cast<std::uint32_t>(level) << shift;
    }
    return result;
}

}  // namespace

void draw_skin_image(const PixelTarget& target, const CSkinBitmap& image, int x, int y, int width, int height,
                     int source_x, int source_y) {
    DrawSpan span;
    // Grey images are left to the tinted draw.
    if (!is_colour(image) || !clip_request(target, image, x, y, width, height, source_x, source_y, span)) return;
    for_each_pixel(target, image, image.pixels.data(), span, [](std::uint32_t s, std::uint32_t d) -> std::uint32_t {
        const std::uint32_t tt = s >> 24;
        if (tt == 0) return s & 0x00FFFFFF;
        // Transparency 0 copies the source colour, and 255 keeps the tile.
        if (tt == 0xFF) return d;
        std::uint32_t result = 0;
        for (int shift : {16, 8, 0}) {
            const int sc = static_cast<int>(channel(s, shift));
            const int dc = static_cast<int>(channel(d, shift));
            // Moves from the source towards the tile by tt / 256: source 200, tile 0 and tt 128
            // give 200 − 100 = 100.
            result |= static_cast<std::uint32_t>(sc + (dc - sc) * static_cast<int>(tt) / 256) << shift;
        }
        return result;
    });
}

void draw_skin_image_gamma(const PixelTarget& target, const CSkinBitmap& image, int x, int y, int width, int height,
                           int source_x, int source_y) {
    DrawSpan span;
    if (!is_colour(image) || !clip_request(target, image, x, y, width, height, source_x, source_y, span)) return;
    for_each_pixel(target, image, image.pixels.data(), span, [](std::uint32_t s, std::uint32_t d) -> std::uint32_t {
        const std::uint32_t tt = s >> 24;
        if (tt == 0) return s & 0x00FFFFFF;
        if (tt == 0xFF) return d;
        // Transparency is rescaled from 0..255 to 0..GAMMA_ONE, with rounding, to serve as the
        // weight for gamma_blend.
        return gamma_mix(s, d, static_cast<std::int32_t>((tt * GAMMA_ONE + 127) / 255));
    });
}

void draw_skin_image_tinted(const PixelTarget& target, const CSkinBitmap& image, std::uint32_t tint, int x, int y,
                            int width, int height, int source_x, int source_y) {
    DrawSpan span;
    if (image.kind != SKIN_KIND_GREY || !image.has_pixels()) return;
    if (!clip_request(target, image, x, y, width, height, source_x, source_y, span)) return;
    // Clears the tint's top byte, so pixels written with it carry transparency 0.
    tint &= 0x00FFFFFF;
    for_each_pixel(target, image, image.grey.data(), span, [tint](std::uint8_t o, std::uint32_t d) -> std::uint32_t {
        // The grey level is coverage: 255 writes the tint, 0 keeps the tile, and in between 255 −
        // o serves as the transparency, as in the colour draw.
        if (o == 255) return tint;
        if (o == 0) return d;
        return gamma_mix(tint, d, static_cast<std::int32_t>(((255 - o) * GAMMA_ONE + 127) / 255));
    });
}

}  // namespace tf
