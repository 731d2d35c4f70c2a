#pragma once
// A tool tip: one line of text in a small override-redirect window that takes
// no input. Threads: editor thread only, under the window's error trap.

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "editor/geometry.h"
#include "editor/x11_popup.h"

namespace tf {

class X11ToolTip {
public:
    explicit X11ToolTip(Display* display) : display_(display) {}

    // Shows the text with its window's corner at a root-window point; an
    // empty text hides the tip.
    void show(Point root_at, const std::string& text);
    void hide();
    bool shown() const { return popup_ && popup_->shown(); }
    const std::string& text() const { return text_; }
    // The popup's window, 0 before the first tip.
    Window window() const { return popup_ ? popup_->id() : 0; }
    void handle(const XEvent& event);

private:
    void paint();

    Display* display_;
    std::unique_ptr<X11PopupWindow> popup_;  // made with the first tip
    std::string text_;
    Size size_;
};

}  // namespace tf
