/*
 * RecordingContent paints a computed picture tile by tile and hands out its dirty area once, and
 * render_offscreen gathers any content's tiles into one picture. TestDisplay is the test's own
 * Xlib connection for parent windows, screenshots and XTEST input, and it flushes with XSync after
 * each input. run_until polls under a deadline.
 */
#include "tests/support/x11_test_support.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace tf::test {

void RecordingContent::paint(const Rect& area, const TileSink& out) {
    // Recorded before clipping, so tests see exactly the area that was asked for.
    painted_areas.push_back(area);
    // Tiles of 64 x 32: the window must place each where it says.
    constexpr int tile_w = 64;
    constexpr int tile_h = 32;
    // One buffer serves every tile: an edge tile fills only its top-left part, and the stride
    // passed on stays 64.
    std::vector<std::uint32_t> tile(tile_w * tile_h);
    const Rect clipped = area.intersection(Rect::of({}, size_));
    for (int y0 = clipped.top; y0 < clipped.bottom; y0 += tile_h) {
        for (int x0 = clipped.left; x0 < clipped.right; x0 += tile_w) {
            // Edge tiles are cut at the clipped area: for a width of 100, a row gives tiles 0 to
            // 64 and 64 to 100.
            const Rect r{x0, y0, std::min(x0 + tile_w, clipped.right), std::min(y0 + tile_h, clipped.bottom)};
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    tile[static_cast<std::size_t>((y - r.top) * tile_w + (x - r.left))] = colour_at(x, y, base_);
            out(r, tile.data(), tile_w);
        }
    }
}

Rect RecordingContent::take_dirty() {
    // Returning and clearing at once means a second call gives an empty rect until repaint or
    // attach marks more.
    const Rect d = dirty_;
    dirty_ = {};
    return d;
}

std::vector<std::uint32_t> render_offscreen(WindowContent& content, Size size) {
    // Starts as opaque black: a pixel that no tile covers keeps this value, while covered pixels
    // lose their top byte.
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height), 0xFF000000u);
    const Rect whole = Rect::of({}, size);
    content.paint(whole, [&](const Rect& area, const std::uint32_t* pixels, int stride) {
        const Rect r = area.intersection(whole);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                picture[static_cast<std::size_t>(y * size.width + x)] =
                    pixels[(y - area.top) * stride + (x - area.left)] & 0xFFFFFF;
    });
    return picture;
}

TestDisplay::TestDisplay(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
    if (!display_) throw std::runtime_error("cannot connect to " + name);
}

TestDisplay::~TestDisplay() { XCloseDisplay(display_); }

Window TestDisplay::make_parent(Size size, bool mapped, Point at) {
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes a{};
    a.background_pixel = BlackPixel(display_, screen);
    a.event_mask = StructureNotifyMask;
    a.override_redirect = True;  // no window manager here, and none wanted
    const Window w = XCreateWindow(display_, RootWindow(display_, screen), at.x, at.y, static_cast<unsigned>(size.width),
                                   static_cast<unsigned>(size.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWBackPixel | CWEventMask | CWOverrideRedirect, &a);
    if (mapped) map_and_wait(w);
    sync();
    return w;
}

void TestDisplay::map_and_wait(Window w) {
    XMapWindow(display_, w);
    XEvent e;
    // The parent selected StructureNotify: its MapNotify says it is on screen.
    do {
        // XWindowEvent blocks until an event of the mask arrives for w, and other structure events
        // are consumed and skipped.
        XWindowEvent(display_, w, StructureNotifyMask, &e);
    } while (e.type != MapNotify);
}

std::vector<Window> TestDisplay::children(Window w) {
    Window root = 0;
    Window parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    // On failure the result stays empty, and the list Xlib allocated is freed either way.
    if (XQueryTree(display_, w, &root, &parent, &list, &count)) result.assign(list, list + count);
    if (list) XFree(list);
    return result;
}

XWindowAttributes TestDisplay::attributes(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(display_, w, &a);
    return a;
}

Point TestDisplay::to_screen(Window w, Point at) {
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, w, DefaultRootWindow(display_), at.x, at.y, &x, &y, &child);
    return {x, y};
}

std::vector<std::uint32_t> TestDisplay::pixels(Window w, Size size) {
    std::vector<std::uint32_t> result;
    XImage* image = XGetImage(display_, w, 0, 0, static_cast<unsigned>(size.width),
                              static_cast<unsigned>(size.height), AllPlanes, ZPixmap);
    // A failed grab gives an empty vector rather than width times height pixels.
    if (!image) return result;
    result.reserve(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height));
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) result.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return result;
}

void TestDisplay::move_pointer(Point screen_at) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), screen_at.x, screen_at.y, CurrentTime);
    sync();
}

void TestDisplay::button(int button, bool down) {
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    sync();
}

void TestDisplay::click(int b, Point screen_at) {
    move_pointer(screen_at);
    button(b, true);
    button(b, false);
}

void TestDisplay::key(unsigned long keysym, bool down) {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    sync();
}

void TestDisplay::type(unsigned long keysym, bool shift) {
    // Shift goes down before the key and up after it, so the key arrives shifted.
    if (shift) key(XK_Shift_L, true);
    key(keysym, true);
    key(keysym, false);
    if (shift) key(XK_Shift_L, false);
}

bool run_until(const std::function<void()>& step, const std::function<bool()>& done, std::chrono::milliseconds limit,
               std::chrono::milliseconds period) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        // The step runs before each check, so done is tested at least once even with a zero limit,
        // and a long step can overrun the deadline.
        step();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(period);
    }
}

XvfbServer& shared_display_for_tests() {
    XvfbServer& server = XvfbServer::shared();
    // Overwrites any DISPLAY already set, so later connections made from the environment reach
    // this server.
    setenv("DISPLAY", server.display_name().c_str(), 1);
    return server;
}

}  // namespace tf::test
