#pragma once
// Decodes a PNG held in memory into straight (not premultiplied) RGBA pixels,
// for tests that measure images.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tf::test {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

struct PngPixels {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;  // row after row from the top

  const Rgba& at(int x, int y) const { return pixels.at(static_cast<size_t>(y) * width + x); }
};

// The mean of a 0xRRGGBB pixel's three channels.
inline int luminance(std::uint32_t p) {
  return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
}

// The decoded image, or none with `error` set when the bytes are not a PNG.
std::optional<PngPixels> decode_png(std::span<const unsigned char> bytes, std::string* error = nullptr);

}  // namespace tf::test
