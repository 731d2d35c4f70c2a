#pragma once
// What the pop-up menu and the tool tip share: an override-redirect window of
// the editor's connection (no window manager frame, placed where we say, kept
// on the screen), the server's "fixed" font and colours of the screen.
//
// Threads: editor thread only, under the window's error trap.

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

#include "editor/geometry.h"

namespace tf {

class X11PopupWindow {
public:
    X11PopupWindow(Display* display, long event_mask);
    ~X11PopupWindow();
    X11PopupWindow(const X11PopupWindow&) = delete;
    X11PopupWindow& operator=(const X11PopupWindow&) = delete;

    Window id() const { return window_; }
    // Places the window at a root-window point (moved so that it stays on
    // the screen), sizes it and shows it above every other window.
    void show_at(Point root_at, Size size);
    void hide();
    bool shown() const { return shown_; }
    Rect screen_area() const { return area_; }

    // Drawing, in window pixels.
    void fill(const Rect& r, std::uint32_t rgb);
    void frame(const Rect& r, std::uint32_t rgb);
    void line(Point from, Point to, std::uint32_t rgb);
    // Text with its top-left corner at `at`.
    void text(Point at, const std::string& s, std::uint32_t rgb);
    int text_width(const std::string& s) const;
    int line_height() const;
    int ascent() const;

private:
    unsigned long pixel(std::uint32_t rgb) const;

    Display* display_;
    Window window_ = 0;
    GC gc_ = nullptr;
    XFontStruct* font_ = nullptr;
    Visual* visual_;
    bool shown_ = false;
    Rect area_;
};

}  // namespace tf
