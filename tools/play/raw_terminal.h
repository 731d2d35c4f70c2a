#pragma once
// The terminal in a mode for single-key commands: keys arrive one by one,
// unechoed; Ctrl-C still interrupts. The saved mode comes back when the
// object goes, and on every normal exit path of the tool.
//
// Threads: the control (main) thread only.

#include <termios.h>

#include <optional>

namespace tf {

class RawTerminal {
public:
    // Nothing changes when `fd` is not a terminal (active() is then false).
    explicit RawTerminal(int fd);
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    bool active() const { return saved_.has_value(); }
    int fd() const { return fd_; }
    // The next key typed, if one is waiting; never blocks.
    std::optional<char> read_key();

private:
    int fd_;
    std::optional<termios> saved_;
};

}  // namespace tf
