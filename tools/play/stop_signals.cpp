/*
 * Routes SIGINT, SIGTERM and SIGHUP to a handler that only sets a sig_atomic_t flag, which
 * stop_requested() reads.
 */
#include "tools/play/stop_signals.h"

#include <csignal>

namespace tf {

namespace {
volatile std::sig_atomic_t g_play_stop_requested = 0;

void request_play_stop(int) { g_play_stop_requested = 1; }
}  // namespace

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = request_play_stop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call interrupted by one of these signals fails with EINTR.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);  // the terminal closed
}

bool stop_requested() { return g_play_stop_requested != 0; }

}  // namespace tf
