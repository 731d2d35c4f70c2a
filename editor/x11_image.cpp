/*
 * Keeps an XImage whose rows live in `bytes_`. The constructor derives each colour's shift and
 * width from the visual's masks. `resize` must succeed before `store` or `put` do anything; it
 * also decides whether tile words can be copied unchanged. `store` either copies rows directly or
 * converts each pixel through `native_pixel` and XPutPixel, and `put` sends a clipped area to a
 * drawable.
 */
#include "editor/x11_image.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace tf {

namespace {

// A zero mask gives shift 0 rather than countr_zero's full bit width.
int lowest_bit(unsigned long mask) { return mask ? std::countr_zero(mask) : 0; }
int bit_count(unsigned long mask) { return std::popcount(mask); }

}  // namespace

X11Image::X11Image(Display* display, Visual* visual, int depth) : display_(display), visual_(visual), depth_(depth) {
    red_shift_ = lowest_bit(visual->red_mask);
    green_shift_ = lowest_bit(visual->green_mask);
    blue_shift_ = lowest_bit(visual->blue_mask);
    red_bits_ = bit_count(visual->red_mask);
    green_bits_ = bit_count(visual->green_mask);
    blue_bits_ = bit_count(visual->blue_mask);
    // On a 32-bit visual with colour masks 0xFF0000, 0xFF00 and 0xFF, the opaque bits come out as
    // 0xFF000000.
    if (depth == 32)
        opaque_bits_ = ~static_cast<std::uint32_t>(visual->red_mask | visual->green_mask | visual->blue_mask);
}

X11Image::~X11Image() {
    if (image_) {
        // Detaching the rows keeps XDestroyImage from freeing memory the vector owns.
        image_->data = nullptr;  // the rows belong to bytes_
        XDestroyImage(image_);
    }
}

bool X11Image::resize(Size size) {
    // Zero or negative sides become 1, so an image can always be asked for.
    size = {std::max(size.width, 1), std::max(size.height, 1)};
    // An unchanged size keeps the existing image and its content.
    if (image_ && size == size_) return true;
    if (image_) {
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
    }
    // 32 bits per pixel is the format of every 24- and 32-bit screen; Xlib
    // picks the format it needs for other depths.
    const int pad = depth_ > 16 ? 32 : (depth_ > 8 ? 16 : 8);
    image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                          static_cast<unsigned>(size.width), static_cast<unsigned>(size.height), pad, 0);
    if (!image_) {
        size_ = {};
        return false;
    }
    // Xlib computed `bytes_per_line` from the width and pad, since 0 was passed; the rows start
    // zeroed.
    bytes_.assign(static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(size.height), 0);
    image_->data = bytes_.data();
    size_ = size;
    const bool little_endian = std::endian::native == std::endian::little;
    // Only then does a tile word already match the image's pixel, so `store` can skip conversion.
    same_layout_ = image_->bits_per_pixel == 32 && visual_->red_mask == 0xFF0000 && visual_->green_mask == 0xFF00 &&
                   visual_->blue_mask == 0xFF && image_->byte_order == (little_endian ? LSBFirst : MSBFirst);
    return true;
}

std::uint32_t X11Image::native_pixel(std::uint32_t rgb) const {
    const auto channel = [](std::uint32_t value8, int bits, int shift) {
        // Scales an 8-bit value to the channel's width; for a 5-bit red at shift 11, 0xFF >> 3 =
        // 0x1F, which lands as 0xF800.
        return (bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits)) << shift;
    };
    return channel((rgb >> 16) & 0xFF, red_bits_, red_shift_) | channel((rgb >> 8) & 0xFF, green_bits_, green_shift_) |
           channel(rgb & 0xFF, blue_bits_, blue_shift_) | opaque_bits_;
}

void X11Image::store(const Rect& area, const std::uint32_t* pixels, int stride) {
    if (!image_) return;
    const Rect clipped = area.intersection(Rect::of({}, size_));
    if (clipped.empty()) return;
    // When the tile starts outside the picture, these skip its clipped-off part; area.left = -10
    // gives dx = 10, so the first ten words of each row are skipped.
    const int dx = clipped.left - area.left;
    const int dy = clipped.top - area.top;
    for (int y = 0; y < clipped.height(); ++y) {
        const std::uint32_t* from = pixels + static_cast<std::ptrdiff_t>(dy + y) * stride + dx;
        const int row = clipped.top + y;
        if (same_layout_) {
            auto* to = reinterpret_cast<std::uint32_t*>(image_->data + static_cast<std::ptrdiff_t>(row) * image_->bytes_per_line) +
                       clipped.left;
            // With no alpha bits the row is copied as is; otherwise each word gets the alpha bits
            // ORed in.
            if (opaque_bits_ == 0) {
                std::memcpy(to, from, static_cast<std::size_t>(clipped.width()) * sizeof(std::uint32_t));
            } else {
                for (int x = 0; x < clipped.width(); ++x) to[x] = from[x] | opaque_bits_;
            }
        } else {
            // XPutPixel writes whatever format the image has, one pixel at a time.
            for (int x = 0; x < clipped.width(); ++x) XPutPixel(image_, clipped.left + x, row, native_pixel(from[x]));
        }
    }
}

void X11Image::put(Drawable drawable, GC gc, const Rect& area) {
    if (!image_) return;
    const Rect clipped = area.intersection(Rect::of({}, size_));
    if (clipped.empty()) return;
    // Source and destination use the same coordinates, because the image covers the whole window.
    XPutImage(display_, drawable, gc, image_, clipped.left, clipped.top, clipped.left, clipped.top,
              static_cast<unsigned>(clipped.width()), static_cast<unsigned>(clipped.height()));
}

}  // namespace tf
