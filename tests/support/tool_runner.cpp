/*
 * Runs shell commands through popen with stderr merged into stdout, and quotes text for the shell.
 */
#include "tests/support/tool_runner.h"

#include <sys/wait.h>

#include <cstdio>

namespace tf::test {

std::string shell_quote(const std::string& text) {
    std::string q = "'";
    // Each single quote closes the quoted text, adds an escaped quote and reopens it, so it's
    // becomes 'it'\''s'.
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

ToolResult run_tool(const std::string& arguments) { return run_command(shell_quote(TF_TOOL_PATH) + " " + arguments); }

ToolResult run_command(const std::string& command_line) {
    ToolResult r;
    FILE* pipe = popen((command_line + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    const int status = pclose(pipe);
    // A command ended by a signal gives -1.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace tf::test
