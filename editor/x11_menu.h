#pragma once
// The panel's pop-up menu: a list of items in an override-redirect window
// that holds the pointer and the keyboard while it is open. A click (press and
// release, or the release of the button that opened it after moving onto an
// item) or Enter on a highlighted item chooses; a press outside the menu or
// Escape dismisses it.
//
// Threads: editor thread only, under the window's error trap.

#include <X11/Xlib.h>

#include <optional>
#include <vector>

#include "editor/window_content.h"
#include "editor/x11_popup.h"

namespace tf {

class X11Menu {
public:
    // Shows the menu with its top-left corner at a root-window point.
    X11Menu(Display* display, Point root_at, std::vector<MenuItem> items);
    ~X11Menu();
    X11Menu(const X11Menu&) = delete;
    X11Menu& operator=(const X11Menu&) = delete;

    enum class Outcome { open, dismissed, chosen };
    // An event of the menu's window (grabbed events come to it too).
    Outcome handle(const XEvent& event);
    Window window() const { return popup_.id(); }
    // The id of the chosen item, once handle answered chosen.
    int chosen_id() const { return chosen_id_; }
    // Where an item lies on the screen (empty when there is no such item).
    Rect item_screen_area(int id) const;

private:
    void layout();
    void paint();
    // The item under a window point, if it can be chosen.
    std::optional<std::size_t> choosable_at(Point at) const;
    void highlight(std::optional<std::size_t> index);
    void step_highlight(int direction);

    Display* display_;
    std::vector<MenuItem> items_;
    std::vector<Rect> areas_;  // window pixels, one per item
    X11PopupWindow popup_;
    Size size_;
    std::optional<std::size_t> highlighted_;
    bool pointer_grabbed_ = false;
    bool keyboard_grabbed_ = false;
    // A release chooses only after a press inside, or once the pointer has
    // moved onto an item: the release of the button that opened the menu
    // where it stands chooses nothing.
    bool armed_ = false;
    int chosen_id_ = 0;
};

}  // namespace tf
