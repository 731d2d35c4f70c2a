/*
 * A pop-up menu in a window of its own. The constructor lays out the items, shows the window at a
 * root point and tries to grab the pointer and keyboard. The owner then passes each XEvent to
 * `handle`, which repaints when the highlight changes and reports open, dismissed or chosen; after
 * chosen, `chosen_id_` holds the item's id. `areas_` runs parallel to `items_`. `highlighted_` and
 * `armed_` carry state between events, and the destructor releases only the grabs that succeeded.
 */
#include "editor/x11_menu.h"

#include <X11/keysym.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace tf {

namespace {

constexpr std::uint32_t menu_colour = 0xF0F0F0;
constexpr std::uint32_t frame_colour = 0x808080;
constexpr std::uint32_t text_colour = 0x000000;
constexpr std::uint32_t disabled_colour = 0x909090;
constexpr std::uint32_t highlight_colour = 0x3366B8;
constexpr std::uint32_t highlight_text_colour = 0xFFFFFF;
constexpr int check_column = 18;  // room for the check mark left of the text
constexpr int right_margin = 16;
constexpr int separator_height = 7;
constexpr int minimum_width = 80;

// The events the pop-up window selects, which are the ones `handle` reacts to.
constexpr long menu_events = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                             LeaveWindowMask;

}  // namespace

X11Menu::X11Menu(Display* display, Point root_at, std::vector<MenuItem> items)
    : display_(display), items_(std::move(items)), popup_(display, menu_events) {
    // Layout comes first because `show_at` needs `size_`.
    layout();
    popup_.show_at(root_at, size_);
    // Grabbing fails while another client holds a grab; the menu then still
    // works by clicks on it, and the window dismisses it on a click elsewhere.
    const Window w = popup_.id();
    pointer_grabbed_ = XGrabPointer(display_, w, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                    GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    keyboard_grabbed_ = XGrabKeyboard(display_, w, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
}

X11Menu::~X11Menu() {
    if (pointer_grabbed_) XUngrabPointer(display_, CurrentTime);
    if (keyboard_grabbed_) XUngrabKeyboard(display_, CurrentTime);
}

void X11Menu::layout() {
    // The width is the widest text plus the check column and margin, and at least 80: a text 100
    // pixels wide gives 18 + 100 + 16 = 134.
    const int item_height = popup_.line_height() + 6;
    int width = minimum_width;
    for (const MenuItem& item : items_)
        width = std::max(width, check_column + popup_.text_width(item.text) + right_margin);
    // A 2-pixel border sits above and below the items. With a 14-pixel line, one item then a
    // separator get areas from 2 to 22 and 22 to 29, and a height of 31.
    int y = 2;
    areas_.clear();
    for (const MenuItem& item : items_) {
        const int h = item.id == 0 ? separator_height : item_height;
        areas_.push_back(Rect{0, y, width, y + h});
        y += h;
    }
    size_ = {width, y + 2};
}

void X11Menu::paint() {
    popup_.fill(Rect::of({}, size_), menu_colour);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const MenuItem& item = items_[i];
        const Rect& r = areas_[i];
        if (item.id == 0) {
            // A separator is a line across its middle, inset from both sides.
            const int y = (r.top + r.bottom) / 2;
            popup_.line({r.left + 4, y}, {r.right - 5, y}, frame_colour);
            continue;
        }
        const bool lit = highlighted_ == i;
        if (lit) popup_.fill(r, highlight_colour);
        // A disabled item is drawn grey even when highlighted.
        const std::uint32_t ink = !item.enabled ? disabled_colour : (lit ? highlight_text_colour : text_colour);
        if (item.checked) {
            // A tick: two strokes, drawn twice for weight.
            const int cy = (r.top + r.bottom) / 2;
            for (int d = 0; d < 2; ++d) {
                popup_.line({5, cy + d - 1}, {8, cy + d + 2}, ink);
                popup_.line({8, cy + d + 2}, {13, cy + d - 4}, ink);
            }
        }
        popup_.text({check_column, r.top + 3}, item.text, ink);
    }
    // The frame is drawn last, so no fill covers it.
    popup_.frame(Rect::of({}, size_), frame_colour);
}

std::optional<std::size_t> X11Menu::choosable_at(Point at) const {
    for (std::size_t i = 0; i < areas_.size(); ++i)
        if (areas_[i].contains(at) && items_[i].id != 0 && items_[i].enabled) return i;
    return std::nullopt;
}

void X11Menu::highlight(std::optional<std::size_t> index) {
    // Repaints only on a change, so pointer motion within one item costs nothing.
    if (index == highlighted_) return;
    highlighted_ = index;
    paint();
}

void X11Menu::step_highlight(int direction) {
    const auto n = static_cast<int>(items_.size());
    if (n == 0) return;
    // With no highlight, the start sits just outside the list, so the first step lands on the
    // first item going down or the last going up.
    int at = highlighted_ ? static_cast<int>(*highlighted_) : (direction > 0 ? -1 : n);
    // The index wraps around, so with 4 items stepping down from 3 reaches 0. After n tries with
    // no choosable item, the highlight is left as it was.
    for (int tries = 0; tries < n; ++tries) {
        at = (at + direction + n) % n;
        const auto i = static_cast<std::size_t>(at);
        if (items_[i].id != 0 && items_[i].enabled) {
            highlight(i);
            return;
        }
    }
}

X11Menu::Outcome X11Menu::handle(const XEvent& event) {
    const Rect whole = Rect::of({}, size_);
    switch (event.type) {
        case Expose:
            // Paints once, on the last Expose of a series.
            if (event.xexpose.count == 0) paint();
            return Outcome::open;
        case MotionNotify: {
            const Point at{event.xmotion.x, event.xmotion.y};
            const auto under = choosable_at(at);
            // A release counts only after the pointer has passed over a choosable item or pressed
            // inside the menu; a release before that is ignored.
            if (under) armed_ = true;
            // Under the pointer grab, motion outside the menu still arrives; it leaves the
            // highlight as it is.
            if (whole.contains(at)) highlight(under);
            return Outcome::open;
        }
        case LeaveNotify:
            highlight(std::nullopt);
            return Outcome::open;
        case ButtonPress: {
            const Point at{event.xbutton.x, event.xbutton.y};
            // Grabbed events are reported relative to the menu window, so a press outside the
            // menu's rectangle dismisses it.
            if (!whole.contains(at)) return Outcome::dismissed;
            armed_ = true;
            highlight(choosable_at(at));
            return Outcome::open;
        }
        case ButtonRelease: {
            const Point at{event.xbutton.x, event.xbutton.y};
            const auto under = choosable_at(at);
            if (!armed_ || !under) return Outcome::open;
            chosen_id_ = items_[*under].id;
            return Outcome::chosen;
        }
        case KeyPress: {
            XKeyEvent key = event.xkey;
            // Looks up index 0, the unshifted symbol of the key.
            const KeySym sym = XLookupKeysym(&key, 0);
            if (sym == XK_Escape) return Outcome::dismissed;
            if (sym == XK_Up || sym == XK_KP_Up) step_highlight(-1);
            if (sym == XK_Down || sym == XK_KP_Down) step_highlight(+1);
            // Enter chooses only while an item is highlighted.
            if ((sym == XK_Return || sym == XK_KP_Enter) && highlighted_) {
                chosen_id_ = items_[*highlighted_].id;
                return Outcome::chosen;
            }
            return Outcome::open;
        }
        default: return Outcome::open;
    }
}

Rect X11Menu::item_screen_area(int id) const {
    const Rect screen = popup_.screen_area();
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].id == id && id != 0) return areas_[i].offset(screen.left, screen.top);
    return {};
}

}  // namespace tf
