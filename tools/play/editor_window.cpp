/*
 * Shows a plug-in's editor in an X11 window. open checks the display, the editor flag and the
 * editor's size before creating a fixed-size window, then asks the plug-in to open its editor
 * inside it. Impl owns the display connection, the window and the editor's open state, and its
 * destructor releases them in reverse order: editor, then window, then display. idle drains
 * pending X events, noting a close request or the window's destruction, then idles the editor.
 */
#include "tools/play/editor_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>

#include "host/vst_host.h"

namespace tf {

struct EditorWindow::Impl {
    VstHost* plugin = nullptr;
    Display* display = nullptr;
    Window window = 0;
    Atom delete_window = None;
    bool editor_open = false;
    bool closed = false;

    ~Impl() {
        // The editor is closed while its parent window still exists.
        if (editor_open) plugin->dispatch(effEditClose);
        if (window) XDestroyWindow(display, window);
        if (display) XCloseDisplay(display);
    }
};

EditorWindow::EditorWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EditorWindow::~EditorWindow() = default;

std::unique_ptr<EditorWindow> EditorWindow::open(VstHost& plugin, const std::string& title, std::string& why_not) {
    const char* display_name = std::getenv("DISPLAY");
    if (!display_name || !*display_name) {
        why_not = "no display ($DISPLAY is not set)";
        return nullptr;
    }
    if (!(plugin.flags() & effFlagsHasEditor)) {
        why_not = "the plug-in has no editor";
        return nullptr;
    }
    ERect* rect = nullptr;
    // A zero reply, a null rect, or a rect with no width or height all refuse; for example, left 0
    // and right 0 gives no width.
    if (plugin.dispatch(effEditGetRect, 0, 0, &rect) == 0 || !rect || rect->right <= rect->left ||
        rect->bottom <= rect->top) {
        why_not = "the editor gives no size";
        return nullptr;
    }
    const unsigned width = static_cast<unsigned>(rect->right - rect->left);
    const unsigned height = static_cast<unsigned>(rect->bottom - rect->top);
    auto impl = std::make_unique<Impl>();
    impl->plugin = &plugin;
    impl->display = XOpenDisplay(display_name);
    if (!impl->display) {
        why_not = std::string("cannot open the display '") + display_name + "'";
        // Returning here destroys impl with no window and no open editor, so its destructor does
        // nothing.
        return nullptr;
    }
    Display* d = impl->display;
    const int screen = DefaultScreen(d);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(d, screen);
    // StructureNotifyMask is what delivers the DestroyNotify event that idle watches for.
    attributes.event_mask = StructureNotifyMask;
    impl->window = XCreateWindow(d, RootWindow(d, screen), 0, 0, width, height, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XStoreName(d, impl->window, title.c_str());
    // The editor has the size it asked for: the window manager is told not to resize it.
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = static_cast<int>(width);
        hints->min_height = hints->max_height = static_cast<int>(height);
        XSetWMNormalHints(d, impl->window, hints);
        XFree(hints);
    }
    // With WM_DELETE_WINDOW registered, closing the window sends a ClientMessage instead of ending
    // the connection.
    impl->delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, impl->window, &impl->delete_window, 1);
    // The sync ensures the server has created the window before its id is handed to the plug-in.
    XSync(d, False);
    // Hosts pass the window's id as the pointer.
    void* parent = reinterpret_cast<void*>(static_cast<std::uintptr_t>(impl->window));
    if (plugin.dispatch(effEditOpen, 0, 0, parent) == 0) {
        why_not = "the editor did not open";
        // Returning here frees the window and display, but effEditClose is not sent because
        // editor_open is still false.
        return nullptr;
    }
    impl->editor_open = true;
    // The window is mapped only after the editor has opened inside it.
    XMapWindow(d, impl->window);
    XFlush(d);
    return std::unique_ptr<EditorWindow>(new EditorWindow(std::move(impl)));
}

int EditorWindow::connection_fd() const { return ConnectionNumber(impl_->display); }

bool EditorWindow::idle() {
    Display* d = impl_->display;
    // XPending flushes and counts queued events, so the loop handles everything already received
    // without blocking.
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == impl_->delete_window)
            impl_->closed = true;
        if (event.type == DestroyNotify && event.xdestroywindow.window == impl_->window) {
            // Gone without asking: nothing left to close it in.
            impl_->window = 0;
            impl_->closed = true;
        }
    }
    // Once the window is destroyed, the editor is no longer idled.
    if (impl_->editor_open && impl_->window) impl_->plugin->dispatch(effEditIdle);
    return !impl_->closed;
}

}  // namespace tf
