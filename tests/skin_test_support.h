#pragma once
// Helpers for the skin tests: a temporary skin folder, and image files made
// independently of the skin readers (PNG through libpng's simplified
// writer, BMP byte by byte).

#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>
#include "tests/support/temp_folder.h"

namespace tf::skin_test {

using test::TempFolder;

// A PNG in one of libpng's simplified formats (PNG_FORMAT_RGBA, _RGB,
// _GRAY …), `samples` holding width × height × channels bytes.
inline std::vector<std::uint8_t> png_file(int width, int height, png_uint_32 format,
                                          const std::vector<std::uint8_t>& samples) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, samples.data(), 0, nullptr)) return {};
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, samples.data(), 0, nullptr)) return {};
    bytes.resize(size);
    return bytes;
}

// An opaque RGB PNG of one colour (0xRRGGBB).
inline std::vector<std::uint8_t> solid_png(int width, int height, std::uint32_t rgb) {
    std::vector<std::uint8_t> samples;
    for (int i = 0; i < width * height; ++i) {
        samples.push_back(static_cast<std::uint8_t>(rgb >> 16));
        samples.push_back(static_cast<std::uint8_t>(rgb >> 8));
        samples.push_back(static_cast<std::uint8_t>(rgb));
    }
    return png_file(width, height, PNG_FORMAT_RGB, samples);
}

// An uncompressed 24-bit bottom-up BMP; `rgb` holds 0xRRGGBB words, rows from the top.
inline std::vector<std::uint8_t> bmp_file(int width, int height, const std::vector<std::uint32_t>& rgb) {
    const int row_bytes = (width * 3 + 3) & ~3;
    const std::uint32_t pixel_bytes = static_cast<std::uint32_t>(row_bytes * height);
    std::vector<std::uint8_t> b;
    auto u16 = [&](std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); b.push_back(static_cast<std::uint8_t>(v >> 8)); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    b.push_back('B');
    b.push_back('M');
    u32(54 + pixel_bytes);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<std::uint32_t>(width));
    u32(static_cast<std::uint32_t>(height));
    u16(1);
    u16(24);
    u32(0);
    u32(pixel_bytes);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = rgb[static_cast<std::size_t>(y * width + x)];
            b.push_back(static_cast<std::uint8_t>(c));
            b.push_back(static_cast<std::uint8_t>(c >> 8));
            b.push_back(static_cast<std::uint8_t>(c >> 16));
        }
        for (int pad = width * 3; pad < row_bytes; ++pad) b.push_back(0);
    }
    return b;
}

}  // namespace tf::skin_test
