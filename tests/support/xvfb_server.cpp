/*
 * Runs a private Xvfb process for tests and hands out its display name. The constructor finds Xvfb
 * on PATH and spawns it with a pipe on descriptor 3, where `-displayfd` makes the server write its
 * display number. It then reads that number and opens one X connection before returning, with both
 * waits under one deadline. `kill_now` sends SIGTERM, escalates to SIGKILL after five seconds and
 * reaps the child. The only state shared between these steps is `pid_`, where -1 means there is
 * nothing left to end, so the destructor can always call `kill_now` again.
 */
#include "tests/support/xvfb_server.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

// `posix_spawn` needs the environment pointer explicitly; passing `environ` gives the server the
// test's own environment.
extern char** environ;

namespace tf::test {

namespace {

using Clock = std::chrono::steady_clock;
// One limit covers both waiting for the display number and waiting for the first connection,
// because the constructor computes a single deadline from it.
constexpr auto start_limit = std::chrono::seconds(20);

// Tries each PATH entry in order and returns the first executable match, or an empty string when
// none is found; an unset PATH falls back to "/usr/bin:/bin".
std::string find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty entry means the current directory: PATH "/a::/b" tries "/a/Xvfb", then
        // "./Xvfb", then "/b/Xvfb".
        const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

}  // namespace

bool XvfbServer::installed() { return !find_on_path("Xvfb").empty(); }

XvfbServer::XvfbServer() {
    const std::string program = find_on_path("Xvfb");
    if (program.empty()) throw std::runtime_error("Xvfb is not installed");
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe for Xvfb");
    // The server writes its display number to this descriptor once it takes
    // connections; only the child's copy stays open across exec.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // `dup2` onto 3 gives the child a copy without close-on-exec, and that 3 must match the
    // "-displayfd 3" argument below; changing one means changing the other.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    // Standard input, output and error go to /dev/null, which keeps the server's messages out of
    // the test output.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // No GLX: it is not needed and halves the start-up time.
    std::vector<std::string> args = {program, "-displayfd", "3", "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp", "-extension", "GLX", "-noreset"};
    std::vector<char*> argv;
    // `argv` points into the strings of `args`, so `args` must stay alive and unchanged until
    // `posix_spawn` returns.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end; otherwise `read` would never see end of file when the
    // server dies, and the loop would wait out the whole deadline.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        pid_ = -1;
        throw std::runtime_error("cannot start Xvfb");
    }

    std::string number;
    const auto deadline = Clock::now() + start_limit;
    // Reads one byte at a time until a newline arrives, e.g. "99\n" becomes display ":99"; poll
    // timeouts of 100 ms just go round the loop again.
    while (Clock::now() < deadline && (number.empty() || number.back() != '\n')) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c = 0;
        if (read(fds[0], &c, 1) != 1) break;  // the server ended before it answered
        number += c;
    }
    close(fds[0]);
    // Missing newline means timeout or early exit; `kill_now` also reaps a child that has already
    // exited.
    if (number.empty() || number.back() != '\n') {
        kill_now();
        throw std::runtime_error("Xvfb did not start");
    }
    number.pop_back();
    display_ = ":" + number;
    // The number is written once the server listens; a first connection proves it.
    while (Clock::now() < deadline) {
        // `XOpenDisplay` returns null until the server accepts clients, so this retries every 20
        // ms within the same deadline.
        if (Display* d = XOpenDisplay(display_.c_str())) {
            XCloseDisplay(d);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill_now();
    throw std::runtime_error("Xvfb on " + display_ + " takes no connection");
}

XvfbServer::~XvfbServer() { kill_now(); }

// Does nothing once `pid_` is -1, so an explicit call followed by the destructor ends the process
// only once.
void XvfbServer::kill_now() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // `WNOHANG` makes `waitpid` return 0 while the child still runs; a reaped child or an error
    // (-1) both end the loop.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
}

// A function-local static is built on the first call and destroyed at exit; if its constructor
// throws, the next call tries again.
XvfbServer& XvfbServer::shared() {
    static XvfbServer server;
    return server;
}

}  // namespace tf::test
