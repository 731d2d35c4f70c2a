#pragma once
// The panel's window on Linux: an X11 child window made directly inside the
// host's window, on a connection of its own that lives exactly as long as the
// window. The host's idle calls drive it: idle reads the connection's events
// without waiting, turns them into the content's mouse and key calls, and
// puts what the content paints on screen tile by tile. It also serves the
// content's pop-up menus, tool tips and size requests.
//
// No process-wide X state: no XInitThreads, no handler left installed between
// calls (see X11ErrorTrap). A parent that the host destroys before closing
// us, or an X server that goes away, makes the window lost: it then does
// nothing more until it is destroyed.
//
// Threads: editor thread only (the thread that opened it).

#include <memory>
#include <optional>
#include <vector>

#include "editor/geometry.h"
#include "editor/window_content.h"

namespace tf {

class X11Window final : public WindowServices {
public:
    // Connects to `display_name` (null: $DISPLAY), makes a child window of
    // `size` at 0, 0 inside the window `parent` (which may be unmapped) and
    // attaches the content. Null when no display can be opened or the parent
    // is no window. `content` must outlive the window.
    static std::unique_ptr<X11Window> open(unsigned long parent, WindowContent& content, Size size,
                                           const char* display_name = nullptr);
    // Detaches the content, destroys the windows and closes the connection.
    ~X11Window() override;
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    // Handles every event that has arrived, runs a chosen menu item's
    // callback, then paints what the content reports dirty and what the
    // server asked to be redrawn. Never waits for events.
    void idle();
    // Gives the window a new size (the panel's or the host's wish).
    void resize(Size size);

    unsigned long id() const;
    Size size() const;
    // The desktop's scale (Xft.dpi / 96), as read when the window opened.
    double scale() const;
    // The same read on a short connection of its own, before any window
    // exists (1 when no display can be opened).
    static double desktop_scale(const char* display_name = nullptr);
    // The window was destroyed under us (with the host's window) or the
    // connection to the X server broke.
    bool lost() const;
    // The size the content asked for since the last call, if it asked.
    std::optional<Size> take_size_request();

    // The open menu's item with this id on the screen (empty when no menu is
    // open or it has no such item): where a user (or a test) clicks.
    Rect menu_item_screen_area(int id) const;
    bool menu_open() const;
    // The tool tip's window and text (0 and empty when none is shown).
    unsigned long tool_tip_window() const;
    std::string tool_tip_text() const;

    // --- WindowServices.
    void show_menu(Point at, const std::vector<MenuItem>& items, std::function<void(int id)> chosen) override;
    void show_tool_tip(Point at, const std::string& text) override;
    void request_size(Size size) override;

    struct Impl;

private:
    explicit X11Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tf
