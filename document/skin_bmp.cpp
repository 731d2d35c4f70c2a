/*
 * Decodes uncompressed BMP files and adjusts the decoded words. decode_bmp checks the headers,
 * then copies each row, from the top, into 0x00RRGGBB words. apply_bmp_transparency then sets each
 * word's top byte. make_grey can afterwards replace the colour words with grey bytes.
 */
#include "document/skin_bmp.h"

#include <cstdlib>

namespace tf {

namespace {

// Sizes of the file header and of the smallest info header accepted.
constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kBitmapInfoBytes = 40;
// 0 and 3 are the BMP compression codes for plain RGB and for bit masks.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

// Little-endian reads: bytes 0x36 0x00 0x00 0x00 give 54. The offsets decode_bmp reads stop at
// byte 33, inside the 54 bytes it requires.
std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return u16(b, at) | (u16(b, at + 2) << 16);
}

}  // namespace

std::optional<DecodedImage> decode_bmp(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kFileHeaderBytes + kBitmapInfoBytes || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
    // Fields at their standard offsets: pixel data start, info header size, width, height, bits
    // per pixel and compression.
    const std::uint32_t pixel_offset = u32(bytes, 10);
    const std::uint32_t info_size = u32(bytes, 14);
    if (info_size < kBitmapInfoBytes) return std::nullopt;
    const auto width = static_cast<std::int32_t>(u32(bytes, 18));
    const auto stored_height = static_cast<std::int32_t>(u32(bytes, 22));
    const std::uint32_t bits = u16(bytes, 28);
    const std::uint32_t compression = u32(bytes, 30);
    if (bits != 24 && bits != 32) return std::nullopt;
    // 32-bit files may name their masks; only the usual B, G, R order is read.
    if (compression != kBiRgb && !(compression == kBiBitfields && bits == 32)) return std::nullopt;
    const bool top_down = stored_height < 0;
    // Widened first, so negating the most negative height cannot overflow.
    const std::int64_t height = top_down ? -std::int64_t{stored_height} : stored_height;
    if (width <= 0 || height <= 0 || !skin_image_size_ok(width, height)) return std::nullopt;

    const std::size_t bytes_per_pixel = bits / 8;
    // Rows are padded to four bytes: 3 pixels of 24 bits take 9 bytes and are stored as 12.
    const std::size_t row_bytes = (static_cast<std::size_t>(width) * bytes_per_pixel + 3) & ~std::size_t{3};
    const std::size_t rows = static_cast<std::size_t>(height);
    // Dividing, rather than multiplying rows by row bytes, keeps the check itself from
    // overflowing.
    if (pixel_offset > bytes.size() || (bytes.size() - pixel_offset) / row_bytes < rows) return std::nullopt;

    DecodedImage image;
    image.width = width;
    image.height = static_cast<int>(height);
    image.pixels.resize(static_cast<std::size_t>(width) * rows);
    for (std::size_t y = 0; y < rows; ++y) {
        // Bottom-up files store the last row first, so output row 0 reads stored row rows − 1.
        const std::size_t stored_row = top_down ? y : rows - 1 - y;
        const std::uint8_t* p = bytes.data() + pixel_offset + stored_row * row_bytes;
        std::uint32_t* out = image.pixels.data() + y * static_cast<std::size_t>(width);
        for (std::int32_t x = 0; x < width; ++x, p += bytes_per_pixel)
            out[x] = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }
    return image;
}

void apply_bmp_transparency(DecodedImage& image, const DecodedImage* mask,
                            std::optional<std::pair<int, int>> transparent_pixel) {
    if (mask && mask->width == image.width && mask->height == image.height &&
        mask->pixels.size() == image.pixels.size()) {
        // Only the mask's red byte is used.
        for (std::size_t i = 0; i < image.pixels.size(); ++i) {
            const std::uint32_t red = (mask->pixels[i] >> 16) & 0xFF;
            image.pixels[i] = (image.pixels[i] & 0x00FFFFFF) | (red << 24);
        }
        return;
    }
    if (transparent_pixel && transparent_pixel->first >= 0 && transparent_pixel->second >= 0 &&
        transparent_pixel->first < image.width && transparent_pixel->second < image.height) {
        const std::size_t at = static_cast<std::size_t>(transparent_pixel->second) * static_cast<std::size_t>(image.width) +
                               static_cast<std::size_t>(transparent_pixel->first);
        const std::uint32_t key = image.pixels[at] & 0x00FFFFFF;
        for (auto& word : image.pixels)
            word = (word & 0x00FFFFFF) == key ? (word | 0xFF000000u) : (word & 0x00FFFFFF);
        return;
    }
    for (auto& word : image.pixels) word &= 0x00FFFFFF;
}

void make_grey(DecodedImage& image) {
    image.grey.resize(image.pixels.size());
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint32_t w = image.pixels[i];
        // Integer mean: R 255, G 0, B 1 gives 256 / 3 = 85.
        image.grey[i] = static_cast<std::uint8_t>((((w >> 16) & 0xFF) + ((w >> 8) & 0xFF) + (w & 0xFF)) / 3);
    }
    // Cleared so that the image holds grey bytes only.
    image.pixels.clear();
}

}  // namespace tf
