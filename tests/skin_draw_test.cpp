// Drawing skin images into a paint tile: the three blends measured on
// pixels, the gamma table, and clipping at the tile's edges.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "editor/skin_draw.h"
#include "editor/skin_gamma.h"

namespace tf {
namespace {

constexpr std::uint32_t kSentinel = 0x00C0FFEE;

// A 16 × 16 tile filled with one colour; clip and origin as a test needs.
struct Tile {
    static constexpr int SIDE = 16;
    std::vector<std::uint32_t> words = std::vector<std::uint32_t>(SIDE * SIDE, kSentinel);
    Rect clip{0, 0, SIDE, SIDE};
    Point origin{0, 0};
    PixelTarget target() { return {words.data(), SIDE, clip, origin}; }
    std::uint32_t at(int x, int y) const { return words[static_cast<std::size_t>(y * SIDE + x)]; }
    void fill(std::uint32_t colour) { words.assign(words.size(), colour); }
};

CSkinBitmap colour_image(int width, int height, std::vector<std::uint32_t> pixels) {
    CSkinBitmap image;
    image.set_pixels(DecodedImage{width, height, std::move(pixels), {}});
    return image;
}

CSkinBitmap grey_image(int width, int height, std::vector<std::uint8_t> grey) {
    CSkinBitmap image;
    image.kind = SKIN_KIND_GREY;
    image.set_pixels(DecodedImage{width, height, {}, std::move(grey)});
    return image;
}

// Nearest level to a linear value by brute force, for checking the bisection.
int nearest_by_search(std::int32_t linear) {
    const auto& g = gamma_table();
    int best = 0;
    for (int i = 1; i < 256; ++i)
        if (std::abs(g[static_cast<std::size_t>(i)] - linear) < std::abs(g[static_cast<std::size_t>(best)] - linear))
            best = i;
    return best;
}

TEST(SkinGamma, TableFollowsThePowerLaw) {
    const auto& g = gamma_table();
    EXPECT_EQ(g[0], 0);
    EXPECT_EQ(g[255], 16384);
    EXPECT_EQ(g[128], static_cast<std::int32_t>(std::pow(128.0 / 255.0, 2.2) * 16384 + 0.5));
    for (std::size_t i = 1; i < g.size(); ++i) EXPECT_LE(g[i - 1], g[i]);
}

TEST(SkinGamma, NearestLevelMatchesAFullSearch) {
    const auto& g = gamma_table();
    for (std::int32_t linear = -5; linear <= 16400; linear += 3) {
        const int level = gamma_level_nearest(linear);
        // Ties between equal entries may fall either way; the distance may not.
        EXPECT_EQ(std::abs(g[static_cast<std::size_t>(level)] - linear),
                  std::abs(g[static_cast<std::size_t>(nearest_by_search(linear))] - linear))
            << linear;
    }
}

TEST(SkinDraw, PlainBlendCopiesLeavesAndMixes) {
    Tile tile;
    tile.fill(0x00A0C0E0);
    const CSkinBitmap image = colour_image(4, 1, {0x00204060, 0xFF204060, 0x80204060, 0x80FF00FF});
    draw_skin_image(tile.target(), image, 0, 0, 4, 1, 0, 0);
    EXPECT_EQ(tile.at(0, 0), 0x00204060u);  // TT 0: the colour
    EXPECT_EQ(tile.at(1, 0), 0x00A0C0E0u);  // TT 0xFF: the tile stays
    // TT 0x80: s + (d − s) × 128 / 256 per channel.
    EXPECT_EQ(tile.at(2, 0), (0x20u + (0xA0 - 0x20) * 128 / 256) << 16 | (0x40u + (0xC0 - 0x40) * 128 / 256) << 8 |
                                 (0x60u + (0xE0 - 0x60) * 128 / 256));
    EXPECT_EQ(tile.at(2, 0), 0x006080A0u);
    // A channel darker in the tile: 255 + (160 − 255) × 128 / 256 = 208 (the quotient truncates).
    EXPECT_EQ(tile.at(3, 0), 0x00D060F0u);
    EXPECT_EQ(tile.at(4, 0), 0x00A0C0E0u);  // beyond the request
}

TEST(SkinDraw, GammaBlendMeetsInLinearLight) {
    Tile tile;
    tile.fill(0x00FFFFFF);
    const CSkinBitmap image = colour_image(3, 1, {0x80000000, 0x00000000, 0xFF000000});
    draw_skin_image_gamma(tile.target(), image, 0, 0, 3, 1, 0, 0);
    const int level = static_cast<int>(tile.at(0, 0) & 0xFF);
    EXPECT_EQ(tile.at(0, 0), static_cast<std::uint32_t>(level * 0x010101));
    // The weight of TT 0x80 is (128 × 16384 + 127) / 255 = 8224: the level whose
    // G is nearest to it, which is within a step of the one nearest the mean.
    EXPECT_EQ(level, nearest_by_search(8224));
    EXPECT_LE(std::abs(level - nearest_by_search(16384 / 2)), 1);
    EXPECT_GT(level, 160);  // far lighter than the plain blend's 127
    EXPECT_EQ(tile.at(1, 0), 0x00000000u);
    EXPECT_EQ(tile.at(2, 0), 0x00FFFFFFu);
}

TEST(SkinDraw, TintedGreyImageCoversWithTheTint) {
    Tile tile;
    tile.fill(0x00000000);
    const CSkinBitmap image = grey_image(3, 1, {255, 0, 128});
    draw_skin_image_tinted(tile.target(), image, 0x00FF8000, 0, 0, 3, 1, 0, 0);
    EXPECT_EQ(tile.at(0, 0), 0x00FF8000u);
    EXPECT_EQ(tile.at(1, 0), 0x00000000u);
    // Grey 128: the tint blended towards black with w = (127 × 16384 + 127) / 255.
    const std::int32_t w = (127 * 16384 + 127) / 255;
    const auto& g = gamma_table();
    const int red = nearest_by_search(g[255] + (g[0] - g[255]) * w / 16384);
    const int green = nearest_by_search(g[128] + (g[0] - g[128]) * w / 16384);
    EXPECT_EQ(tile.at(2, 0), static_cast<std::uint32_t>(red << 16 | green << 8));
    EXPECT_GT(red, 128);
}

TEST(SkinDraw, EachBlendDrawsOnlyItsKindOfImage) {
    Tile tile;
    const CSkinBitmap grey = grey_image(1, 1, {255});
    const CSkinBitmap colour = colour_image(1, 1, {0x00123456});
    draw_skin_image(tile.target(), grey, 0, 0, 1, 1, 0, 0);
    draw_skin_image_gamma(tile.target(), grey, 0, 0, 1, 1, 0, 0);
    draw_skin_image_tinted(tile.target(), colour, 0x00FFFFFF, 0, 0, 1, 1, 0, 0);
    draw_skin_image(tile.target(), CSkinBitmap{}, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(tile.at(0, 0), kSentinel);
}

// A 4 × 4 image whose pixel (x, y) is 0x00000yx + 0x110000, so where each
// source pixel landed can be read back.
CSkinBitmap numbered_image() {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) pixels.push_back(0x110000u | static_cast<std::uint32_t>(y << 4 | x));
    return colour_image(4, 4, pixels);
}

std::uint32_t numbered(int x, int y) { return 0x110000u | static_cast<std::uint32_t>(y << 4 | x); }

TEST(SkinDraw, ClipsAtTheTileEdgesAndShiftsTheSource) {
    const CSkinBitmap image = numbered_image();
    struct Case {
        const char* what;
        Rect clip;
        Point origin;
        int x, y, width, height, source_x, source_y;
    };
    const Case cases[] = {
        {"off the left and top", {0, 0, 16, 16}, {0, 0}, -2, -1, 4, 4, 0, 0},
        {"off the right and bottom", {0, 0, 16, 16}, {0, 0}, 14, 13, 4, 4, 0, 0},
        {"inside a smaller clip", {5, 5, 7, 6}, {0, 0}, 4, 4, 4, 4, 0, 0},
        {"drawing origin moved", {0, 0, 16, 16}, {-10, 3}, 12, 0, 4, 4, 0, 0},
        {"source offset", {0, 0, 16, 16}, {0, 0}, 3, 3, 2, 2, 2, 1},
        {"request wider than the image", {0, 0, 16, 16}, {0, 0}, 0, 0, 10, 10, 2, 2},
        {"source offset before the image", {0, 0, 16, 16}, {0, 0}, 0, 0, 4, 4, -1, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tile tile;
        tile.clip = c.clip;
        tile.origin = c.origin;
        draw_skin_image(tile.target(), image, c.x, c.y, c.width, c.height, c.source_x, c.source_y);
        for (int ty = 0; ty < Tile::SIDE; ++ty) {
            for (int tx = 0; tx < Tile::SIDE; ++tx) {
                // The source pixel that the request puts at this tile pixel, if any.
                const int dx = tx - (c.origin.x + c.x);
                const int dy = ty - (c.origin.y + c.y);
                const int sx = c.source_x + dx;
                const int sy = c.source_y + dy;
                const bool drawn = dx >= 0 && dy >= 0 && dx < c.width && dy < c.height && sx >= 0 && sy >= 0 &&
                                   sx < 4 && sy < 4 && c.clip.contains({tx, ty});
                EXPECT_EQ(tile.at(tx, ty), drawn ? numbered(sx, sy) : kSentinel) << tx << "," << ty;
            }
        }
    }
}

TEST(SkinDraw, GammaAndTintedVariantsClipToo) {
    Tile tile;
    tile.clip = {0, 0, 2, 2};
    draw_skin_image_gamma(tile.target(), numbered_image(), 1, 1, 4, 4, 0, 0);
    EXPECT_EQ(tile.at(1, 1), numbered(0, 0));
    EXPECT_EQ(tile.at(2, 1), kSentinel);
    EXPECT_EQ(tile.at(1, 2), kSentinel);
    draw_skin_image_tinted(tile.target(), grey_image(2, 2, {255, 255, 255, 255}), 0x00000001, -1, -1, 2, 2, 0, 0);
    EXPECT_EQ(tile.at(0, 0), 0x00000001u);
    EXPECT_EQ(tile.at(1, 0), kSentinel);
}

}  // namespace
}  // namespace tf
