#include "editor/x11_window.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <utility>

#include "editor/x11_dpi.h"
#include "editor/x11_error_trap.h"
#include "editor/x11_image.h"
#include "editor/x11_keys.h"
#include "editor/x11_menu.h"
#include "editor/x11_tool_tip.h"

namespace tf {

namespace {

constexpr long window_events = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                               PointerMotionMask | KeyPressMask | KeyReleaseMask;

// A tool tip sits this far below the point it belongs to, clear of the pointer.
constexpr int tool_tip_drop = 20;

}  // namespace

struct X11Window::Impl {
    Display* display = nullptr;
    Window parent = 0;
    Window window = 0;
    GC gc = nullptr;
    Colormap colormap = 0;  // made only when the parent's visual is not the screen's
    Cursor cursor = 0;
    std::unique_ptr<X11Image> image;
    std::unique_ptr<X11ToolTip> tool_tip;
    std::unique_ptr<X11Menu> menu;
    std::function<void(int)> menu_chosen;
    // A chosen item's callback waits until the event loop is done with the menu.
    std::function<void()> pending_choice;
    WindowContent* content = nullptr;
    Size size;
    Rect exposed;
    double scale = 1.0;
    bool destroyed = false;  // DestroyNotify for our window
    bool connection_lost = false;
    std::optional<Size> size_request;

    bool gone() const { return destroyed || connection_lost; }

    static void on_connection_lost(Display*, void* self) { static_cast<Impl*>(self)->connection_lost = true; }

    void release();
    void dispatch(XEvent& event);
    void window_event(XEvent& event);
    void menu_event(const XEvent& event);
    void pointer_event(const XEvent& event);
    void key_event(XEvent& event);
    void paint();
    void dismiss_menu();
    std::optional<Point> to_root(Point at) const;
};

// --- Opening and closing ---------------------------------------------------

std::unique_ptr<X11Window> X11Window::open(unsigned long parent, WindowContent& content, Size size,
                                           const char* display_name) {
    if (parent == 0) return nullptr;
    Display* display = XOpenDisplay(display_name);
    if (!display) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->display = display;
    impl->parent = parent;
    impl->size = {std::max(size.width, 1), std::max(size.height, 1)};
    XSetIOErrorExitHandler(display, &Impl::on_connection_lost, impl.get());
    {
        X11ErrorTrap trap(display);
        XWindowAttributes parent_attributes{};
        const bool parent_ok = XGetWindowAttributes(display, parent, &parent_attributes) && trap.sync() &&
                               parent_attributes.c_class == InputOutput;
        if (parent_ok) {
            // The child takes the parent's visual, so that the host's window
            // and ours always match (also a 32-bit visual with alpha).
            Visual* visual = parent_attributes.visual;
            const int depth = parent_attributes.depth;
            XSetWindowAttributes attributes{};
            attributes.background_pixmap = None;  // we paint every pixel: no flash of a background
            attributes.border_pixel = 0;
            attributes.event_mask = window_events;
            attributes.bit_gravity = NorthWestGravity;
            unsigned long mask = CWBackPixmap | CWBorderPixel | CWEventMask | CWBitGravity;
            if (visual != DefaultVisualOfScreen(parent_attributes.screen)) {
                impl->colormap = XCreateColormap(display, parent, visual, AllocNone);
                attributes.colormap = impl->colormap;
                mask |= CWColormap;
            } else {
                attributes.colormap = parent_attributes.colormap;
                mask |= CWColormap;
            }
            impl->window = XCreateWindow(display, parent, 0, 0, static_cast<unsigned>(impl->size.width),
                                         static_cast<unsigned>(impl->size.height), 0, depth, InputOutput, visual,
                                         mask, &attributes);
            impl->cursor = XCreateFontCursor(display, XC_left_ptr);
            XDefineCursor(display, impl->window, impl->cursor);
            impl->gc = XCreateGC(display, impl->window, 0, nullptr);
            impl->image = std::make_unique<X11Image>(display, visual, depth);
            impl->tool_tip = std::make_unique<X11ToolTip>(display);
            // Key releases only when a key is let go, not for each repeat.
            XkbSetDetectableAutoRepeat(display, True, nullptr);
            XMapWindow(display, impl->window);
        }
        if (!parent_ok || !impl->image || !impl->image->resize(impl->size) || !trap.sync()) {
            impl->release();
            XCloseDisplay(display);
            return nullptr;
        }
        impl->scale = display_scale(display);
    }
    impl->content = &content;
    std::unique_ptr<X11Window> window(new X11Window(std::move(impl)));
    content.attach(window.get());
    return window;
}

X11Window::X11Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Window::~X11Window() {
    if (impl_->content) impl_->content->attach(nullptr);
    impl_->content = nullptr;
    Display* display = impl_->display;
    X11ErrorTrap trap(display);
    impl_->release();
    // Errors of what we just asked (our window already went with the
    // host's) arrive and are dropped while the trap stands.
    trap.sync();
    XCloseDisplay(display);
}

// Frees what the window made. Requests on a window that is gone fail
// harmlessly under the caller's trap; the client-side memory is freed anyway.
void X11Window::Impl::release() {
    menu.reset();
    menu_chosen = nullptr;
    pending_choice = nullptr;
    tool_tip.reset();
    image.reset();
    if (gc) XFreeGC(display, gc);
    gc = nullptr;
    if (window && !destroyed) XDestroyWindow(display, window);
    window = 0;
    if (cursor) XFreeCursor(display, cursor);
    cursor = 0;
    if (colormap) XFreeColormap(display, colormap);
    colormap = 0;
}

// --- Events ----------------------------------------------------------------

void X11Window::idle() {
    Impl& m = *impl_;
    if (m.gone()) return;
    X11ErrorTrap trap(m.display);
    while (!m.connection_lost && XPending(m.display) > 0) {
        XEvent event;
        XNextEvent(m.display, &event);
        m.dispatch(event);
    }
    if (m.pending_choice) std::exchange(m.pending_choice, nullptr)();
    m.paint();
    if (!m.connection_lost) trap.sync();
}

void X11Window::Impl::dispatch(XEvent& event) {
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    if (menu && event.xany.window == menu->window()) {
        menu_event(event);
        return;
    }
    if (tool_tip && event.xany.window == tool_tip->window()) {
        tool_tip->handle(event);
        return;
    }
    if (event.xany.window == window) window_event(event);
}

void X11Window::Impl::menu_event(const XEvent& event) {
    switch (menu->handle(event)) {
        case X11Menu::Outcome::open: return;
        case X11Menu::Outcome::dismissed: dismiss_menu(); return;
        case X11Menu::Outcome::chosen: {
            const int id = menu->chosen_id();
            auto chosen = std::exchange(menu_chosen, nullptr);
            menu.reset();
            if (chosen) pending_choice = [chosen = std::move(chosen), id] { chosen(id); };
            return;
        }
    }
}

void X11Window::Impl::dismiss_menu() {
    menu.reset();
    menu_chosen = nullptr;
}

void X11Window::Impl::window_event(XEvent& event) {
    switch (event.type) {
        case Expose: {
            const XExposeEvent& e = event.xexpose;
            exposed = exposed.united(Rect::of({e.x, e.y}, {e.width, e.height}));
            return;
        }
        case ConfigureNotify: {
            const Size now{event.xconfigure.width, event.xconfigure.height};
            if (now != size && now.width > 0 && now.height > 0) {
                size = now;
                image->resize(size);
                exposed = Rect::of({}, size);
            }
            return;
        }
        case DestroyNotify:
            if (event.xdestroywindow.window == window) destroyed = true;
            return;
        case ButtonPress:
        case KeyPress:
            // A menu that could not grab the pointer goes away on a click or
            // key elsewhere, and the click or key does nothing else.
            if (menu) {
                dismiss_menu();
                return;
            }
            if (event.type == ButtonPress) {
                // Keys reach the panel once it was clicked.
                XSetInputFocus(display, window, RevertToParent, event.xbutton.time);
                pointer_event(event);
            } else {
                key_event(event);
            }
            return;
        case ButtonRelease:
        case MotionNotify: pointer_event(event); return;
        case KeyRelease: key_event(event); return;
        default: return;
    }
}

void X11Window::Impl::pointer_event(const XEvent& event) {
    MouseEvent m;
    if (event.type == MotionNotify) {
        // Only the latest of a run of moves matters; a move followed by
        // anything else is kept, so that order is never changed.
        if (XEventsQueued(display, QueuedAlready) > 0) {
            XEvent next;
            XPeekEvent(display, &next);
            if (next.type == MotionNotify && next.xmotion.window == window) return;
        }
        m.kind = MouseEvent::MOVE;
        m.at = {event.xmotion.x, event.xmotion.y};
        m.modifiers = modifiers_from_state(event.xmotion.state);
        m.time_ms = static_cast<std::uint32_t>(event.xmotion.time);
        content->mouse(m);
        return;
    }
    const XButtonEvent& b = event.xbutton;
    m.at = {b.x, b.y};
    m.modifiers = modifiers_from_state(b.state);
    m.time_ms = static_cast<std::uint32_t>(b.time);
    if (b.button >= Button1 && b.button <= Button3) {
        m.kind = event.type == ButtonPress ? MouseEvent::DOWN : MouseEvent::UP;
        m.button = static_cast<MouseEvent::Button>(b.button);
    } else if ((b.button == Button4 || b.button == Button5) && event.type == ButtonPress) {
        // The wheel is buttons 4 (away from the user) and 5; each notch is a press and a release.
        m.kind = MouseEvent::WHEEL;
        m.wheel_steps = b.button == Button4 ? 1 : -1;
    } else {
        return;
    }
    content->mouse(m);
}

void X11Window::Impl::key_event(XEvent& event) {
    char text[16];
    KeySym keysym = NoSymbol;
    XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
    KeyEvent k;
    k.kind = event.type == KeyPress ? KeyEvent::DOWN : KeyEvent::UP;
    k.key = key_from_keysym(keysym);
    k.modifiers = modifiers_from_state(event.xkey.state);
    // The press and release of a typing key carry its character too, so
    // that Space can press a button and Ctrl+A reach an edit box.
    k.character = character_from_keysym(keysym);
    content->key(k);
    // Control and Alt make shortcuts, not text.
    if (event.type != KeyPress || (k.modifiers & (MOD_CONTROL | MOD_ALT))) return;
    if (k.character != 0) {
        k.kind = KeyEvent::CHARACTER;
        content->key(k);
    }
}

// --- Painting ----------------------------------------------------------------

void X11Window::Impl::paint() {
    if (gone()) return;
    const Rect area = content->take_dirty().united(std::exchange(exposed, Rect{})).intersection(Rect::of({}, size));
    if (area.empty()) return;
    content->paint(area, [this](const Rect& tile, const std::uint32_t* pixels, int stride) {
        image->store(tile, pixels, stride);
        image->put(window, gc, tile);
    });
    XFlush(display);
}

// --- Services ------------------------------------------------------------------

std::optional<Point> X11Window::Impl::to_root(Point at) const {
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), at.x, at.y, &x, &y, &child))
        return std::nullopt;
    return Point{x, y};
}

void X11Window::show_menu(Point at, const std::vector<MenuItem>& items, std::function<void(int id)> chosen) {
    Impl& m = *impl_;
    if (m.gone() || items.empty()) return;
    X11ErrorTrap trap(m.display);
    m.dismiss_menu();
    const std::optional<Point> root = m.to_root(at);
    if (!root) return;
    // One pixel off the pointer: the release of the button that opened the
    // menu then falls outside it.
    m.menu = std::make_unique<X11Menu>(m.display, Point{root->x + 1, root->y + 1}, items);
    m.menu_chosen = std::move(chosen);
    XFlush(m.display);
}

void X11Window::show_tool_tip(Point at, const std::string& text) {
    Impl& m = *impl_;
    if (m.gone()) return;
    X11ErrorTrap trap(m.display);
    if (text.empty()) {
        m.tool_tip->hide();
    } else if (const std::optional<Point> root = m.to_root(at)) {
        m.tool_tip->show({root->x, root->y + tool_tip_drop}, text);
    }
    XFlush(m.display);
}

void X11Window::request_size(Size size) {
    if (size.width > 0 && size.height > 0) impl_->size_request = size;
}

std::optional<Size> X11Window::take_size_request() { return std::exchange(impl_->size_request, std::nullopt); }

void X11Window::resize(Size size) {
    Impl& m = *impl_;
    if (m.gone() || size.width <= 0 || size.height <= 0 || size == m.size) return;
    X11ErrorTrap trap(m.display);
    XResizeWindow(m.display, m.window, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
    m.size = size;
    m.image->resize(size);
    m.exposed = Rect::of({}, size);
    XFlush(m.display);
}

// --- Queries ---------------------------------------------------------------------

unsigned long X11Window::id() const { return impl_->window; }
Size X11Window::size() const { return impl_->size; }
double X11Window::scale() const { return impl_->scale; }

double X11Window::desktop_scale(const char* display_name) {
    Display* display = XOpenDisplay(display_name);
    if (!display) return 1.0;
    const double scale = display_scale(display);
    XCloseDisplay(display);
    return scale;
}
bool X11Window::lost() const { return impl_->gone(); }
bool X11Window::menu_open() const { return impl_->menu != nullptr; }

Rect X11Window::menu_item_screen_area(int id) const {
    return impl_->menu ? impl_->menu->item_screen_area(id) : Rect{};
}

unsigned long X11Window::tool_tip_window() const {
    return impl_->tool_tip && impl_->tool_tip->shown() ? impl_->tool_tip->window() : 0;
}

std::string X11Window::tool_tip_text() const {
    return impl_->tool_tip && impl_->tool_tip->shown() ? impl_->tool_tip->text() : std::string();
}

}  // namespace tf
