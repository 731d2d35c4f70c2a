#pragma once
// A virtual X server of the test's own: Xvfb on the first free display
// number, answering before the constructor returns, ended with the object.

#include <sys/types.h>

#include <memory>
#include <string>

namespace tf::test {

class XvfbServer {
public:
    // Whether an Xvfb program is on the PATH; tests without it skip.
    static bool installed();

    // Starts the server and waits until a client can connect. Throws
    // std::runtime_error when it does not come up within a few seconds.
    XvfbServer();
    // Ends the server (and waits for it).
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", for XOpenDisplay and $DISPLAY.
    const std::string& display_name() const { return display_; }
    // Ends the server now, as a crash of the server would.
    void kill_now();

    // One server shared by every test of this process that needs only a
    // screen, started on first use and ended at exit.
    static XvfbServer& shared();

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace tf::test
