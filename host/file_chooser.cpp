/*
 * Runs a desktop file chooser as a child process and collects the chosen path without ever
 * blocking the caller. start() picks a program (the test override, else zenity or kdialog found on
 * PATH), builds that program's argument list, spawns it with its standard output sent into a pipe,
 * and keeps the non-blocking read end. poll() drains the pipe into output_ and checks for exit
 * with a non-waiting waitpid. Once the child has exited, it reads the rest, closes the pipe and
 * turns the exit status and the trimmed output into a Result. cancel() kills and reaps a child
 * still running, and the destructor calls it.
 */
#include "host/file_chooser.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

extern char** environ;

namespace tf {

namespace {

// Splits PATH at each ':' and reports whether a non-empty entry holds an executable named program;
// for PATH "/usr/bin::/bin" it checks /usr/bin/zenity, skips the empty entry, then checks
// /bin/zenity.
bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

std::vector<std::string> arguments(const std::string& program, FileChooser::Mode mode, const std::string& title,
                                   const std::string& pattern, const std::string& start_at) {
    const bool save = mode == FileChooser::Mode::SAVE;
    // Any program whose name contains "kdialog" gets the positional form, start place first and
    // then filter; every other program, the test override included, gets zenity's options, where
    // an empty start_at is simply left out instead of becoming ".".
    if (program.find("kdialog") != std::string::npos)
        return {program, save ? "--getsavefilename" : "--getopenfilename", start_at.empty() ? "." : start_at, pattern,
                "--title", title};
    std::vector<std::string> args{program, "--file-selection", "--title=" + title, "--file-filter=" + pattern};
    if (save) {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
    }
    if (!start_at.empty()) args.push_back("--filename=" + start_at);
    return args;
}

}  // namespace

std::string& FileChooser::program_override() {
    static std::string program;
    return program;
}

std::string FileChooser::available_program() {
    if (!program_override().empty()) return program_override();
    for (const char* p : {"zenity", "kdialog"})
        if (on_path(p)) return p;
    return {};
}

FileChooser::~FileChooser() { cancel(); }

bool FileChooser::start(Mode mode, const std::string& title, const std::string& pattern, const std::string& start_at) {
    if (running()) return false;
    const std::string program = available_program();
    if (program.empty()) return false;
    int pipe_fds[2];
    // O_CLOEXEC keeps both ends out of the child except as its duplicated stdout, and out of any
    // other process spawned later.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    const auto args = arguments(program, mode, title, pattern, start_at);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end is closed whether or not the spawn worked, so the child becomes the
    // only writer.
    close(pipe_fds[1]);
    if (rc != 0) {
        close(pipe_fds[0]);
        return false;
    }
    // Non-blocking, so a read in poll() returns EAGAIN instead of stalling the editor thread while
    // the chooser is still open.
    fcntl(pipe_fds[0], F_SETFL, fcntl(pipe_fds[0], F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    out_fd_ = pipe_fds[0];
    output_.clear();
    return true;
}

std::optional<FileChooser::Result> FileChooser::poll() {
    if (!running()) return std::nullopt;
    char buffer[512];
    for (;;) {
        const ssize_t n = read(out_fd_, buffer, sizeof buffer);
        if (n > 0) {
            // The limit is checked before each append, so the text can pass 65536 bytes by at most
            // 511; bytes beyond it are still read and dropped, so the child never stalls on a full
            // pipe.
            if (output_.size() < 65536) output_.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // nothing more now (EAGAIN), or the pipe closed
    }
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    // Still open: the caller polls again on a later idle call.
    if (done == 0) return std::nullopt;
    // Whatever is left in the pipe arrived before the exit.
    for (ssize_t n; (n = read(out_fd_, buffer, sizeof buffer)) > 0;)
        if (output_.size() < 65536) output_.append(buffer, static_cast<std::size_t>(n));
    finish();
    Result result;
    while (!output_.empty() && (output_.back() == '\n' || output_.back() == '\r')) output_.pop_back();
    // Trailing newlines are stripped first, so "/home/a.fxb\n" yields "/home/a.fxb"; a waitpid
    // error, a non-zero exit or empty output all count as not chosen.
    result.chosen = done == -1 ? false : (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !output_.empty());
    if (result.chosen) result.path = output_;
    return result;
}

void FileChooser::cancel() {
    if (!running()) return;
    // The editor closes now: the chooser goes at once, and is reaped at once.
    kill(pid_, SIGKILL);
    int status = 0;
    // Retried on EINTR so the killed child is always reaped and leaves no zombie.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    finish();
}

// output_ is kept here, because poll() reads it after calling this.
void FileChooser::finish() {
    if (out_fd_ >= 0) close(out_fd_);
    out_fd_ = -1;
    pid_ = -1;
}

}  // namespace tf
