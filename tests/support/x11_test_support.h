#pragma once
// Helpers of the editor window tests: a content that records what reaches it
// and paints a known picture, a connection of the test's own to the virtual
// server (the "host" side: parent windows, synthetic input, screenshots) and
// an offscreen render of any content.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/window_content.h"
#include "tests/support/xvfb_server.h"

namespace tf::test {

// Paints colour_at(x, y), which changes along both axes (so a tile put in the
// wrong place shows), and records every mouse and key event and every attach.
class RecordingContent final : public WindowContent {
public:
    explicit RecordingContent(Size size) : size_(size) {}

    static std::uint32_t colour_at(int x, int y, std::uint32_t base) {
        return (base + static_cast<std::uint32_t>(x) * 0x010203u + static_cast<std::uint32_t>(y) * 0x030201u) & 0xFFFFFF;
    }

    Size content_size() const override { return size_; }
    void paint(const Rect& area, const TileSink& out) override;
    Rect take_dirty() override;
    void mouse(const MouseEvent& event) override {
        mouse_events.push_back(event);
        if (on_mouse) on_mouse(event);
    }
    void key(const KeyEvent& event) override { key_events.push_back(event); }
    void attach(WindowServices* s) override {
        services = s;
        ++attach_calls;
        if (s) dirty_ = Rect::of({}, size_);
    }

    // Changes the picture's base colour and marks `area` for painting.
    void repaint(const Rect& area, std::uint32_t base) {
        base_ = base;
        dirty_ = dirty_.united(area);
    }

    std::vector<MouseEvent> mouse_events;
    std::vector<KeyEvent> key_events;
    std::vector<Rect> painted_areas;  // the areas paint was asked for
    std::function<void(const MouseEvent&)> on_mouse;
    WindowServices* services = nullptr;
    int attach_calls = 0;

private:
    Size size_;
    Rect dirty_;
    std::uint32_t base_ = 0x204060;
};

// What a content paints for its whole size, as rows of 0x00RRGGBB.
std::vector<std::uint32_t> render_offscreen(WindowContent& content, Size size);

// The test's own connection: the host's side of the editor.
class TestDisplay {
public:
    explicit TestDisplay(const std::string& name);
    ~TestDisplay();
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    Display* get() const { return display_; }
    // A top-level window as a host makes for an editor, at a screen point;
    // mapped or not.
    Window make_parent(Size size, bool mapped, Point at = {});
    // Maps a window and waits until the server reports it viewable.
    void map_and_wait(Window w);
    // The children of a window, bottom first.
    std::vector<Window> children(Window w);
    XWindowAttributes attributes(Window w);
    // Where a window's point lies on the screen.
    Point to_screen(Window w, Point at);
    // The window's pixels (0x00RRGGBB), rows of its width.
    std::vector<std::uint32_t> pixels(Window w, Size size);

    // Synthetic input through XTEST, sent and flushed.
    void move_pointer(Point screen_at);
    void click(int button, Point screen_at);
    void button(int button, bool down);
    void key(unsigned long keysym, bool down);
    // Presses and lets go of a key, with Shift held when `shift`.
    void type(unsigned long keysym, bool shift = false);
    void sync() { XSync(display_, False); }

private:
    Display* display_;
};

// Runs `step` every `period` until `done` holds or `limit` passes; true when it held.
bool run_until(const std::function<void()>& step, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::milliseconds(5000),
               std::chrono::milliseconds period = std::chrono::milliseconds(5));

// The shared server, with $DISPLAY pointing at it.
XvfbServer& shared_display_for_tests();

}  // namespace tf::test
