#pragma once
// A program the tests start and stop themselves: its output goes to a file,
// it can be signalled and waited for with a time limit.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tf::test {

class SpawnedProcess {
public:
    // Starts `argv[0]` (a path) with the environment of this process plus
    // `extra_environment` ("NAME=value"), standard input from `input_path`
    // (a terminal's device, say) and standard output and error into
    // `log_path`. Throws when it cannot start.
    SpawnedProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extra_environment,
                   const std::string& log_path, const std::string& input_path = "/dev/null");
    // Kills the program if it still runs.
    ~SpawnedProcess();
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int number);
    // The exit code once the program ended within `limit`; -1 when a signal
    // ended it; nothing when it still runs.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
    bool running();
    // What the program has written so far.
    std::string output() const;

private:
    pid_t pid_ = -1;
    std::optional<int> exit_code_;
    std::string log_path_;
};

// A program's path on $PATH, or "" when it is not installed.
std::string program_on_path(const std::string& program);

}  // namespace tf::test
