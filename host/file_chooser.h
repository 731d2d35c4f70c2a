#pragma once
// A desktop file chooser run beside the host: zenity or kdialog, started as
// a child process and polled from the editor's idle calls, so the host's
// thread never waits for the user. Editor thread.

#include <optional>
#include <string>
#include <sys/types.h>

namespace tf {

class FileChooser {
public:
    enum class Mode { OPEN, SAVE };
    struct Result {
        bool chosen = false;  // false: the user cancelled or the chooser failed
        std::string path;
    };

    FileChooser() = default;
    ~FileChooser();  // a chooser still open is closed
    FileChooser(const FileChooser&) = delete;
    FileChooser& operator=(const FileChooser&) = delete;

    // The chooser program found on PATH ("zenity", "kdialog"), or empty.
    static std::string available_program();

    // Starts a chooser; false when none is installed or one is already open.
    // `pattern` filters file names, as "*.fxb"; `start_at` (when not empty)
    // is the file or folder the chooser shows first.
    bool start(Mode mode, const std::string& title, const std::string& pattern, const std::string& start_at = {});
    bool running() const { return pid_ > 0; }
    // Once the chooser has ended: what was chosen (then no longer running).
    std::optional<Result> poll();
    // Closes a chooser still open; its answer is dropped.
    void cancel();

    // For tests: the program to run instead of the desktop's chooser, given
    // the same arguments as zenity. Empty: look for zenity and kdialog.
    static std::string& program_override();

private:
    void finish();

    pid_t pid_ = -1;
    int out_fd_ = -1;
    std::string output_;
};

}  // namespace tf
