/*
 * Starts a program with posix_spawn, with standard input opened from a given path and standard
 * output and error both written to one log file, and lets the test signal it, poll for its end and
 * read the log. Once waitpid reaps the child, its status is kept in exit_code_. After that,
 * signal() sends nothing and running() and wait_for_exit() answer from the kept value.
 */
#include "tests/play/spawned_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tf::test {

SpawnedProcess::SpawnedProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extra_environment,
                               const std::string& log_path, const std::string& input_path)
    : log_path_(log_path) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    for (const std::string& setting : extra_environment) {
        // A setting given here replaces the inherited one of the same name.
        const std::string name = setting.substr(0, setting.find('=') + 1);
        std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        environment.push_back(setting);
    }
    std::vector<char*> args;
    // These pointers point into argv and environment, which outlive the posix_spawn call below;
    // the null entry ends each list.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input_path.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in order: descriptor 1 is opened on the log before 2 is duplicated from it,
    // so errors land in the same file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // posix_spawn does no PATH search, so argv[0] must name the file itself; it returns an error
    // number rather than setting errno.
    const int failed = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + argv[0]);
}

SpawnedProcess::~SpawnedProcess() {
    if (running()) {
        signal(SIGKILL);
        // Waiting after the kill reaps the child, so it is not left as a zombie.
        wait_for_exit(std::chrono::seconds(5));
    }
}

void SpawnedProcess::signal(int number) {
    if (!exit_code_) kill(pid_, number);
}

std::optional<int> SpawnedProcess::wait_for_exit(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!exit_code_) {
        int status = 0;
        // With WNOHANG this returns 0 at once while the child runs; a negative result ends the
        // wait with nothing known.
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (r < 0 || std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exit_code_;
}

// A zero limit makes a single waitpid check without sleeping.
bool SpawnedProcess::running() { return !wait_for_exit(std::chrono::milliseconds(0)); }

std::string SpawnedProcess::output() const {
    std::ifstream in(log_path_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string program_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    // With no PATH set, these two folders are searched; an empty entry gives a name relative to
    // the working directory.
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

}  // namespace tf::test
