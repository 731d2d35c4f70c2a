/*
 * Converts skin images between in-memory PNG bytes and DecodedImage through libpng. Decoding reads
 * from a MemoryInput cursor. read_header picks transforms so each row holds one grey byte or four
 * RGBA bytes per pixel, all rows go into one buffer, and they are then repacked as grey bytes or
 * 0xTTRRGGBB words. Encoding unpacks to RGBA or grey samples and collects libpng's output in a
 * vector. error_jump sends each libpng error back to the setjmp of read_header, read_rows or
 * write_image, which then return false.
 */
#include "document/skin_png.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace tf {
namespace {

// libpng reports errors by longjmp. The functions that call it with setjmp
// hold no C++ objects of their own, so nothing is skipped when it jumps.

struct MemoryInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t count) {
    auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
    // Comparing against the remaining byte count cannot overflow. A request past the end becomes a
    // libpng error, and so a jump back to the active setjmp.
    if (count > in->size - in->pos) png_error(png, "truncated");
    std::memcpy(out, in->data + in->pos, count);
    in->pos += count;
}

void quiet_warning(png_structp, png_const_charp) {}

// Never returns to libpng; control lands in whichever setjmp the current read or write function
// set.
void error_jump(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Owns the read and info structs and destroys whichever were created, including when decode_png
// returns early.
class PngReader {
public:
    PngReader() {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, error_jump, quiet_warning);
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PngReader() {
        if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    bool ok() const { return png_ && info_; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Reads the header and sets the transforms: 8-bit grey for a grey file read
// as a grey image, else 8-bit RGBA. Sets *channels to 1 or 4.
bool read_header(png_structp png, png_infop info, MemoryInput* in, int want_grey, png_uint_32* width,
                 png_uint_32* height, int* channels) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, in, read_from_memory);
    // Files wider or taller than the skin bound fail inside png_read_info, before any row buffer
    // is sized.
    png_set_user_limits(png, MAX_SKIN_IMAGE_SIDE, MAX_SKIN_IMAGE_SIDE);
    // Caps libpng's allocation for a single chunk at 8 << 20 bytes, 8 MiB.
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    png_set_strip_16(png);
    png_set_expand(png);  // palettes, low bit depths and tRNS
    // A grey source read as grey has its alpha stripped, giving one byte per pixel; otherwise grey
    // is widened to RGB. Colour sources keep four channels even for a grey image, and decode_png
    // averages them later.
    if ((png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR) == 0) {
        if (want_grey) {
            png_set_strip_alpha(png);
            *channels = 1;
        } else {
            png_set_gray_to_rgb(png);
        }
    }
    // Adds an opaque alpha only where the source has none, so RGB and widened grey reach four
    // bytes per pixel.
    if (*channels == 4) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Accepts only transforms that yield exactly width × channels bytes per row, the layout
    // decode_png's row buffer assumes; e.g. width 100 in colour must give 400.
    return png_get_rowbytes(png, info) == static_cast<png_size_t>(*width) * static_cast<png_size_t>(*channels);
}

bool read_rows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

struct MemoryOutput {
    std::vector<std::uint8_t>* out;
};

void write_to_memory(png_structp png, png_bytep data, png_size_t count) {
    auto* out = static_cast<MemoryOutput*>(png_get_io_ptr(png));
    out->out->insert(out->out->end(), data, data + count);
}

void flush_nothing(png_structp) {}

bool write_image(png_structp png, png_infop info, MemoryOutput* out, png_uint_32 width, png_uint_32 height,
                 bool grey, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, write_to_memory, flush_nothing);
    png_set_IHDR(png, info, width, height, 8, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

std::optional<DecodedImage> decode_png(std::span<const std::uint8_t> bytes, SkinImageKind kind) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return std::nullopt;
    PngReader reader;
    if (!reader.ok()) return std::nullopt;
    MemoryInput in{bytes.data(), bytes.size(), 0};
    const bool grey = kind == SKIN_KIND_GREY;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    // Starts at 4; read_header lowers it to 1 only for a grey file read as grey.
    int channels = 4;
    if (!read_header(reader.png(), reader.info(), &in, grey ? 1 : 0, &width, &height, &channels)) return std::nullopt;
    // Also checks the total pixel count, which libpng's per-side limit does not.
    if (!skin_image_size_ok(width, height)) return std::nullopt;

    DecodedImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    const std::size_t count = static_cast<std::size_t>(width) * height;
    const std::size_t row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    std::vector<std::uint8_t> samples(row_bytes * height);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = samples.data() + y * row_bytes;
    if (!read_rows(reader.png(), reader.info(), rows.data())) return std::nullopt;

    // One channel means a grey file read as grey, so the samples already are the grey bytes.
    if (channels == 1) {
        image.grey = std::move(samples);
        return image;
    }
    if (grey) {
        image.grey.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* p = &samples[i * 4];
            // Colour read as grey averages R, G and B and ignores alpha; e.g. (30, 60, 90) gives
            // 60.
            image.grey[i] = static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
        }
        return image;
    }
    image.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &samples[i * 4];
        // Alpha is inverted into transparency; e.g. RGBA (10, 20, 30, 255) gives 0x000A141E, and
        // alpha 0 gives TT 0xFF.
        const std::uint32_t transparency = 0xFFu - p[3];
        image.pixels[i] = (transparency << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
    return image;
}

std::vector<std::uint8_t> encode_png(const DecodedImage& image, SkinImageKind kind) {
    const bool grey = kind == SKIN_KIND_GREY;
    // Empty images and sizes beyond the skin bound produce no bytes.
    if (image.width <= 0 || image.height <= 0 || !skin_image_size_ok(image.width, image.height)) return {};
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if ((grey ? image.grey.size() : image.pixels.size()) != count) return {};

    std::vector<std::uint8_t> samples;
    if (grey) {
        samples = image.grey;
    } else {
        samples.resize(count * 4);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t word = image.pixels[i];
            samples[i * 4 + 0] = static_cast<std::uint8_t>(word >> 16);
            samples[i * 4 + 1] = static_cast<std::uint8_t>(word >> 8);
            samples[i * 4 + 2] = static_cast<std::uint8_t>(word);
            // The inverse of decode_png's packing, so TT 0 is written as alpha 255.
            samples[i * 4 + 3] = static_cast<std::uint8_t>(0xFFu - (word >> 24));
        }
    }
    const std::size_t row_bytes = static_cast<std::size_t>(image.width) * (grey ? 1 : 4);
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = samples.data() + y * row_bytes;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, error_jump, quiet_warning);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> bytes;
    MemoryOutput out{&bytes};
    const bool ok = info && write_image(png, info, &out, static_cast<png_uint_32>(image.width),
                                        static_cast<png_uint_32>(image.height), grey, rows.data());
    // Freed whether or not writing succeeded; info is null if its creation failed.
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!ok) return {};
    return bytes;
}

}  // namespace tf
