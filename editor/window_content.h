#pragma once
// The meeting point of a platform window and the panel it shows. The window
// (an X11 child window in the plug-in, nothing at all for an offscreen render)
// turns its events into these calls and puts the painted tiles on screen; the
// panel never sees the window system. Editor thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/geometry.h"

namespace tf {

enum KeyModifier : unsigned {
    MOD_SHIFT = 1u << 0,
    MOD_CONTROL = 1u << 1,
    MOD_ALT = 1u << 2,
};

struct MouseEvent {
    enum Kind { DOWN, UP, MOVE, WHEEL };
    enum Button { NONE = 0, LEFT = 1, MIDDLE = 2, RIGHT = 3 };
    Kind kind = MOVE;
    Point at;                     // window pixels
    Button button = NONE;
    unsigned modifiers = 0;       // KeyModifier bits
    std::uint32_t time_ms = 0;    // the window system's event time
    int wheel_steps = 0;          // WHEEL: +1 per notch away from the user
};

// Keys that mean something to the panel; every other key arrives as
// OTHER with its character, if it has one, in a CHARACTER event.
enum class Key { OTHER, TAB, ENTER, ESCAPE, BACKSPACE, DELETE, LEFT, RIGHT, UP, DOWN, HOME, END, PAGE_UP, PAGE_DOWN };

struct KeyEvent {
    enum Kind { DOWN, UP, CHARACTER };
    Kind kind = DOWN;
    Key key = Key::OTHER;
    char32_t character = 0;       // CHARACTER: the Unicode character typed
    unsigned modifiers = 0;
};

// A painted tile: `pixels` holds rows of 0x00RRGGBB words, `stride` words
// apart; `area` is where the tile lies in window pixels.
using TileSink = std::function<void(const Rect& area, const std::uint32_t* pixels, int stride)>;

struct MenuItem {
    int id = 0;                   // 0: a separator
    std::string text;
    bool checked = false;
    bool enabled = true;
};

// What the panel asks of the window it lives in.
class WindowServices {
public:
    virtual ~WindowServices() = default;
    // Shows a pop-up menu at a window point; `chosen` runs later, on the
    // editor thread, with the item's id, or not at all when dismissed.
    virtual void show_menu(Point at, const std::vector<MenuItem>& items, std::function<void(int id)> chosen) = 0;
    // Shows (or, with an empty text, hides) a tool tip near a window point.
    virtual void show_tool_tip(Point at, const std::string& text) = 0;
    // The panel wants a different window size; the window asks its host.
    virtual void request_size(Size size) = 0;
    // Lets the user pick a file (to write when `save`), starting at `start`.
    // Never waits: `chosen` runs later on the editor thread with the path, or
    // not at all when the user cancels or no chooser can be shown.
    virtual void choose_file(const std::string& /*title*/, bool /*save*/, const std::string& /*start*/,
                             std::function<void(const std::string& path)> /*chosen*/) {}
};

// What the window asks of the panel it shows.
class WindowContent {
public:
    virtual ~WindowContent() = default;
    virtual Size content_size() const = 0;
    // Paints `area` (window pixels) and hands each finished tile to `out`.
    virtual void paint(const Rect& area, const TileSink& out) = 0;
    // What needs painting since the last call (empty when nothing changed);
    // the call clears it.
    virtual Rect take_dirty() = 0;
    virtual void mouse(const MouseEvent& event) = 0;
    virtual void key(const KeyEvent& event) = 0;
    // The idle pass: display objects read their engine modules and mark
    // what changed for the next paint. Nothing for a picture painted once.
    virtual void refresh_displays() {}
    // The window now exists (services valid until detach) or is going away.
    virtual void attach(WindowServices* services) = 0;
};

}  // namespace tf
