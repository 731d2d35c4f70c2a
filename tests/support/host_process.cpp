/*
 * Carries out the process helpers declared beside it. run_shell puts the coreutils timeout program
 * in front of the command and passes it to run_command. The sanitizer helpers search this
 * process's memory map for a loaded libasan and build an LD_PRELOAD prefix from it.
 * find_ardour_program searches library roots for an ardour-named folder that holds the program.
 */
#include "tests/support/host_process.h"


#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/tool_runner.h"

namespace tf::test {

namespace fs = std::filesystem;

CommandResult run_shell(const std::string& command, int timeout_seconds) {
    // The limit becomes a leading word, so a limit of 120 and command "prog -x" run as "timeout
    // 120 prog -x"; the exit code is whatever run_command reports for that shell.
    const ToolResult r = run_command("timeout " + std::to_string(timeout_seconds) + " " + command);
    return {r.exit_code, r.output};
}

std::optional<std::string> sanitizer_runtime() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        // The mapped file's path is the only field of a maps line that starts with a slash, so the
        // library name is sought only from there and the returned substring is the whole path.
        const std::size_t slash = line.find('/');
        if (slash != std::string::npos && line.find("/libasan.so", slash) != std::string::npos)
            return line.substr(slash);
    }
    return std::nullopt;
}

std::string sanitizer_environment() {
    const auto runtime = sanitizer_runtime();
    if (!runtime) return {};
    // The host's own allocations are not ours to judge.
    return "LD_PRELOAD=" + shell_quote(*runtime) + " ASAN_OPTIONS=detect_leaks=0 ";
}

std::optional<fs::path> find_ardour_program(const std::string& name) {
    std::vector<fs::path> roots = {"/usr/lib", "/usr/local/lib"};
    std::error_code ec;
    // Multiarch folders such as x86_64-linux-gnu are searched after the two fixed roots; an
    // unreadable or missing folder sets ec and ends that loop without throwing.
    for (const auto& entry : fs::directory_iterator("/usr/lib", fs::directory_options::skip_permission_denied, ec))
        if (entry.is_directory() && entry.path().filename().string().find("-linux-gnu") != std::string::npos)
            roots.push_back(entry.path());
    for (const auto& root : roots) {
        for (const auto& entry : fs::directory_iterator(root, ec)) {
            // rfind at position 0 is a prefix test: only entries whose names start with "ardour"
            // are tried, and the first hit in directory order wins.
            if (entry.path().filename().string().rfind("ardour", 0) != 0) continue;
            const fs::path program = entry.path() / name;
            if (fs::exists(program)) return program;
        }
    }
    return std::nullopt;
}

std::string read_text_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace tf::test
