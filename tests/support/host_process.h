#pragma once
// Running third-party hosts (Debian's Ardour and qtractor programs) as
// processes of their own: a bounded shell command, where Ardour's programs
// live, and what a host needs to load a plug-in of a sanitizer build.

#include <filesystem>
#include <optional>
#include <string>

namespace tf::test {

struct CommandResult {
    int exit_code = -1;  // -1 when the shell did not exit normally
    std::string output;  // stdout and stderr together
};

// Runs a shell command under `timeout`, which ends a host that hangs instead
// of the whole test run (exit code 124 then).
CommandResult run_shell(const std::string& command, int timeout_seconds = 120);

// The AddressSanitizer runtime this process runs with, if any. A plug-in of a
// sanitizer build only loads into a host that has the runtime preloaded.
std::optional<std::string> sanitizer_runtime();

// Environment settings (`NAME=value ` words for `env`) that let a host load
// this build's plug-in; empty in a build without sanitizers.
std::string sanitizer_environment();

// A program of Ardour's that Debian installs beside its libraries, in
// /usr/lib/ardour<N>/ (or a multiarch or /usr/local variant of it).
std::optional<std::filesystem::path> find_ardour_program(const std::string& name);

std::string read_text_file(const std::filesystem::path& path);

}  // namespace tf::test
