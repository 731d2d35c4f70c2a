#pragma once
// The window's one off-screen picture: an XImage as large as the window, in
// the window's own pixel format. Painted tiles (0x00RRGGBB words) are copied
// in and put on screen with XPutImage.
//
// Threads: editor thread only, under the window's error trap.

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "editor/geometry.h"

namespace tf {

class X11Image {
public:
    // `visual` and `depth` are those of the window the image is put into.
    X11Image(Display* display, Visual* visual, int depth);
    ~X11Image();
    X11Image(const X11Image&) = delete;
    X11Image& operator=(const X11Image&) = delete;

    // Makes the picture this large (its content is then undefined). False when
    // Xlib cannot make an image of this format.
    bool resize(Size size);
    Size size() const { return size_; }

    // Copies a tile into the picture at `area`, clipped to the picture.
    void store(const Rect& area, const std::uint32_t* pixels, int stride);
    // Puts `area` of the picture into the drawable at the same place.
    void put(Drawable drawable, GC gc, const Rect& area);

private:
    std::uint32_t native_pixel(std::uint32_t rgb) const;

    Display* display_;
    Visual* visual_;
    int depth_;
    XImage* image_ = nullptr;
    std::vector<char> bytes_;  // the image's rows; Xlib never frees them
    Size size_;
    // 32 bits per pixel, red-green-blue at 0xFF0000, 0xFF00, 0xFF in this
    // machine's byte order: tiles are copied word by word.
    bool same_layout_ = false;
    // Bits a 32-bit visual has beyond its colours (alpha): set, so that an
    // alpha-blending compositor shows the panel opaque.
    std::uint32_t opaque_bits_ = 0;
    int red_shift_ = 0, green_shift_ = 0, blue_shift_ = 0;
    int red_bits_ = 8, green_bits_ = 8, blue_bits_ = 8;
};

}  // namespace tf
