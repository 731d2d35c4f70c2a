#include "tools/play/raw_terminal.h"

#include <unistd.h>

namespace tf {

RawTerminal::RawTerminal(int fd) : fd_(fd) {
    if (!isatty(fd)) return;
    termios mode{};
    if (tcgetattr(fd, &mode) != 0) return;
    saved_ = mode;
    // Whole keys without Enter and without echo; ISIG stays, so Ctrl-C
    // reaches the tool as SIGINT. VMIN 0: a read returns at once.
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &mode) != 0) saved_.reset();
}

RawTerminal::~RawTerminal() {
    if (saved_) tcsetattr(fd_, TCSANOW, &*saved_);
}

std::optional<char> RawTerminal::read_key() {
    char c = 0;
    if (read(fd_, &c, 1) == 1) return c;
    return std::nullopt;
}

}  // namespace tf
