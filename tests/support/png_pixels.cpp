/*
 * Decodes PNG bytes with libpng's simplified API: begin_read fills in the size, the format is then
 * set to RGBA, and finish_read writes four bytes per pixel straight into the vector.
 */
#include "tests/support/png_pixels.h"

#include <png.h>

#include <cstring>

namespace tf::test {

std::optional<PngPixels> decode_png(std::span<const unsigned char> bytes, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // Both failure paths copy libpng's message and free the image's read state.
  const auto fail = [&]() -> std::optional<PngPixels> {
    if (error) *error = image.message;
    png_image_free(&image);
    return std::nullopt;
  };
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return fail();
  image.format = PNG_FORMAT_RGBA;
  PngPixels decoded;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  decoded.pixels.resize(static_cast<size_t>(image.width) * image.height);
  static_assert(sizeof(Rgba) == 4);
  if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) return fail();
  return decoded;
}

}  // namespace tf::test
