#include "editor/x11_error_trap.h"

namespace tf {

namespace {

// The innermost trap of this thread. Xlib calls the handlers on the thread
// that reads the failing connection, and only the editor thread reads ours.
thread_local X11ErrorTrap* innermost = nullptr;

// The handlers that were in place before the outermost trap of this thread:
// errors of other connections go there.
thread_local XErrorHandler host_error_handler = nullptr;
thread_local XIOErrorHandler host_io_handler = nullptr;

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* display)
    : display_(display),
      previous_error_handler_(XSetErrorHandler(&X11ErrorTrap::on_error)),
      previous_io_handler_(XSetIOErrorHandler(&X11ErrorTrap::on_io_error)),
      outer_(innermost) {
    if (!outer_) {
        host_error_handler = previous_error_handler_;
        host_io_handler = previous_io_handler_;
    }
    innermost = this;
}

X11ErrorTrap::~X11ErrorTrap() {
    innermost = outer_;
    XSetErrorHandler(previous_error_handler_);
    XSetIOErrorHandler(previous_io_handler_);
}

bool X11ErrorTrap::sync() {
    XSync(display_, False);
    return error_code_ == 0;
}

X11ErrorTrap* X11ErrorTrap::trap_for(Display* display) {
    for (X11ErrorTrap* t = innermost; t; t = t->outer_)
        if (t->display_ == display) return t;
    return nullptr;
}

int X11ErrorTrap::on_error(Display* display, XErrorEvent* event) {
    if (X11ErrorTrap* trap = trap_for(display)) {
        if (trap->error_code_ == 0) trap->error_code_ = event->error_code;
        return 0;
    }
    return host_error_handler ? host_error_handler(display, event) : 0;
}

int X11ErrorTrap::on_io_error(Display* display) {
    // Returning lets Xlib go on to the connection's exit handler, which marks
    // our window's connection as lost instead of ending the process.
    if (trap_for(display)) return 0;
    return host_io_handler ? host_io_handler(display) : 0;
}

}  // namespace tf
