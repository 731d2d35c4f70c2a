/*
 * Draws pop-ups straight to the screen in a one-pixel black-bordered, white-backed window that
 * bypasses the window manager and asks the server to save what it covers. The constructor makes
 * the window at 1×1 together with a GC and the "fixed" font; show_at later moves, sizes and raises
 * it, and records its inner screen area. The drawing calls take 24-bit RGB colours, which pixel
 * turns into pixels of the screen's default visual. When the font cannot be loaded, text is drawn
 * in the GC's default font and measured with fixed fallback numbers.
 */
#include "editor/x11_popup.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <bit>

namespace tf {

X11PopupWindow::X11PopupWindow(Display* display, long event_mask)
    : display_(display), visual_(DefaultVisual(display, DefaultScreen(display))) {
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.save_under = True;
    attributes.event_mask = event_mask;
    attributes.background_pixel = WhitePixel(display, screen);
    attributes.border_pixel = BlackPixel(display, screen);
    window_ = XCreateWindow(display, RootWindow(display, screen), 0, 0, 1, 1, 1, CopyFromParent, InputOutput,
                            CopyFromParent, CWOverrideRedirect | CWSaveUnder | CWEventMask | CWBackPixel | CWBorderPixel,
                            &attributes);
    gc_ = XCreateGC(display, window_, 0, nullptr);
    // The server always has "fixed" (it is built in), so no font package is needed.
    font_ = XLoadQueryFont(display, "fixed");
    if (font_) XSetFont(display, gc_, font_->fid);
}

X11PopupWindow::~X11PopupWindow() {
    if (font_) XFreeFont(display_, font_);
    if (gc_) XFreeGC(display_, gc_);
    if (window_) XDestroyWindow(display_, window_);
}

void X11PopupWindow::show_at(Point root_at, Size size) {
    const int screen = DefaultScreen(display_);
    const int screen_width = DisplayWidth(display_, screen);
    const int screen_height = DisplayHeight(display_, screen);
    // The border is outside the window's size.
    const int outer_width = size.width + 2;
    const int outer_height = size.height + 2;
    int x = root_at.x;
    int y = root_at.y;
    if (x + outer_width > screen_width) x = screen_width - outer_width;
    // For example, with a screen height of 768, an outer height of 102 and a point at y 700, this
    // picks max(598, 666) = 666, so the window ends at the screen's bottom edge.
    if (y + outer_height > screen_height) y = std::max(root_at.y - outer_height, screen_height - outer_height);
    x = std::max(x, 0);
    y = std::max(y, 0);
    // X rejects a zero size, so an empty size still maps a 1×1 window.
    XMoveResizeWindow(display_, window_, x, y, static_cast<unsigned>(std::max(size.width, 1)),
                      static_cast<unsigned>(std::max(size.height, 1)));
    XMapRaised(display_, window_);
    // The area is the inside of the border, one pixel in from the outer corner, and keeps the
    // requested size, not the one-pixel minimum.
    area_ = Rect::of({x + 1, y + 1}, size);
    shown_ = true;
}

void X11PopupWindow::hide() {
    if (shown_) XUnmapWindow(display_, window_);
    shown_ = false;
}

unsigned long X11PopupWindow::pixel(std::uint32_t rgb) const {
    const int screen = DefaultScreen(display_);
    if (visual_->c_class != TrueColor && visual_->c_class != DirectColor) {
        // On visuals without channel masks, only black and white are used. A channel sum of 384 or
        // more gives white: 0xFFFFE1 sums to 735 and is white.
        const unsigned brightness = ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
        return brightness >= 3 * 128 ? WhitePixel(display_, screen) : BlackPixel(display_, screen);
    }
    const auto channel = [](std::uint32_t value8, unsigned long mask) -> unsigned long {
        if (!mask) return 0;
        const int shift = std::countr_zero(mask);
        const int bits = std::popcount(mask);
        // Fits the 8-bit value to the mask's width. A 5-bit mask 0xF800 has shift 11, so 0xFF
        // becomes 31, which shifted gives 0xF800.
        const unsigned long v = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
        return (v << shift) & mask;
    };
    return channel((rgb >> 16) & 0xFF, visual_->red_mask) | channel((rgb >> 8) & 0xFF, visual_->green_mask) |
           channel(rgb & 0xFF, visual_->blue_mask);
}

void X11PopupWindow::fill(const Rect& r, std::uint32_t rgb) {
    if (r.empty()) return;
    XSetForeground(display_, gc_, pixel(rgb));
    XFillRectangle(display_, window_, gc_, r.left, r.top, static_cast<unsigned>(r.width()),
                   static_cast<unsigned>(r.height()));
}

void X11PopupWindow::frame(const Rect& r, std::uint32_t rgb) {
    if (r.empty()) return;
    XSetForeground(display_, gc_, pixel(rgb));
    // XDrawRectangle covers width + 1 pixels, so one is taken off to keep the outline inside r.
    XDrawRectangle(display_, window_, gc_, r.left, r.top, static_cast<unsigned>(r.width() - 1),
                   static_cast<unsigned>(r.height() - 1));
}

void X11PopupWindow::line(Point from, Point to, std::uint32_t rgb) {
    XSetForeground(display_, gc_, pixel(rgb));
    XDrawLine(display_, window_, gc_, from.x, from.y, to.x, to.y);
}

void X11PopupWindow::text(Point at, const std::string& s, std::uint32_t rgb) {
    if (s.empty()) return;
    XSetForeground(display_, gc_, pixel(rgb));
    XDrawString(display_, window_, gc_, at.x, at.y + ascent(), s.data(), static_cast<int>(s.size()));
}

int X11PopupWindow::text_width(const std::string& s) const {
    // These fallbacks pair with the fallback ascent of 11 and line height of 13 below.
    if (!font_) return 6 * static_cast<int>(s.size());
    return XTextWidth(font_, s.data(), static_cast<int>(s.size()));
}

int X11PopupWindow::ascent() const { return font_ ? font_->ascent : 11; }
int X11PopupWindow::line_height() const { return font_ ? font_->ascent + font_->descent : 13; }

}  // namespace tf
