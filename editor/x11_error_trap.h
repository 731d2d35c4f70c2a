#pragma once
// Xlib reports a failed request (a window that is gone, a parent id that was
// never valid) through one process-wide handler whose default ends the
// process, and a lost connection through another. An editor must survive both
// (a host may destroy our parent window before it closes us), yet must not
// leave handlers of its own behind for the host's code. So every stretch of
// our X calls runs under a trap: it installs both handlers, takes the errors
// of its own connection, hands those of any other connection to the handlers
// it replaced, and puts those back when it ends.
//
// Threads: a trap belongs to the thread that made it (the editor thread);
// traps nest. The connection's lost-connection flag is the window's business
// (XSetIOErrorExitHandler); the trap only keeps Xlib from exiting.

#include <X11/Xlib.h>

namespace tf {

class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits until the server has answered every request sent so far, so that
    // their errors have arrived. True when no error was seen under this trap.
    bool sync();
    // The first error code seen under this trap (BadWindow, BadMatch, ...), 0 for none.
    int error_code() const { return error_code_; }

private:
    static int on_error(Display* display, XErrorEvent* event);
    static int on_io_error(Display* display);
    static X11ErrorTrap* trap_for(Display* display);

    Display* display_;
    XErrorHandler previous_error_handler_;
    XIOErrorHandler previous_io_handler_;
    X11ErrorTrap* outer_;
    int error_code_ = 0;
};

}  // namespace tf
