/*
 * Renders a window content offscreen into a PanelImage of 0x00RRGGBB words and saves such an image
 * as an 8-bit RGB PNG through libpng. snapshot sizes and zeroes the buffer, then paint_into copies
 * each tile the content paints into it; write_png works on any image and reports failures through
 * its error string.
 */
#include "editor/panel_snapshot.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tf {

void paint_into(WindowContent& content, const Rect& area, PanelImage& image) {
    content.paint(area, [&](const Rect& r, const std::uint32_t* pixels, int stride) {
        // Tiles may reach past the image; only their overlap with it is copied, row by row, from
        // the tile's stride into the image's width.
        const Rect inside = r.intersection(Rect::of({}, image.size));
        for (int y = inside.top; y < inside.bottom; ++y) {
            const std::uint32_t* row = pixels + (y - r.top) * stride + (inside.left - r.left);
            std::copy(row, row + inside.width(), image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.size.width + inside.left);
        }
    });
}

PanelImage snapshot(WindowContent& content) {
    PanelImage image;
    image.size = content.content_size();
    // Negative sizes count as zero, so the buffer is then empty.
    image.pixels.assign(static_cast<std::size_t>(std::max(0, image.size.width)) * std::max(0, image.size.height), 0);
    paint_into(content, Rect::of({}, image.size), image);
    return image;
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool write_png(const std::string& path, const PanelImage& image, std::string& error) {
    if (image.size.width <= 0 || image.size.height <= 0) {
        error = "the panel is empty";
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // Either allocation failing leaves info null and ends in the out-of-memory branch.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    // Three bytes per pixel for one row, reused for every row.
    std::vector<png_byte> row(static_cast<std::size_t>(image.size.width) * 3);
    // libpng reports failure by jumping back here; nothing with a destructor
    // is created between here and the end.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "cannot write the PNG file";
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.size.width), static_cast<png_uint_32>(image.size.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.size.height; ++y) {
        for (int x = 0; x < image.size.width; ++x) {
            const std::uint32_t p = image.at(x, y);
            // Splits 0x00RRGGBB into its bytes: 0x336699 gives 0x33, 0x66, 0x99; the top byte is
            // dropped.
            row[x * 3] = static_cast<png_byte>(p >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(p >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The file closes through FileCloser on every return; flushing here surfaces a buffered write
    // error before success is reported.
    if (std::fflush(file.get()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace tf
