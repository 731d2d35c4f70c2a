// tessaform graph PATCH [-o OUT.svg|OUT.dot]: the patch's modules and wires
// as a Graphviz graph.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document/patch_source.h"
#include "document/tessaform_doc.h"
#include "tools/file_bytes.h"
#include "tools/patch_graph_dot.h"
#include "tools/patch_input.h"

// Passed to posix_spawnp so dot inherits this process's environment, including the PATH searched
// for it.
extern char** environ;

namespace tf {

namespace {

constexpr const char* USAGE =
    "usage: tessaform graph PATCH.txt|PATCH.dat|PLUGIN.so [-o OUT.svg|OUT.dot|OUT.png|OUT.pdf] [--all-pins]\n";

// Returns the extension without its dot, matched case for case. For example, "out.svg" gives
// "svg", "out.tar.gz" gives "gz", "out" gives "", and ".SVG" gives "SVG", which is then handed to
// dot as a format.
std::string extension_of(const std::string& path) {
    const std::string ext = std::filesystem::path(path).extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

// Runs Graphviz's dot on the DOT file, making `out` in `format`. Empty on
// success, else what went wrong.
std::string run_dot(const std::string& dot_file, const std::string& format, const std::string& out) {
    const std::string format_arg = "-T" + format;
    // args owns the strings, and argv only points into them, so args must live until the spawn
    // returns.
    std::vector<std::string> args = {"dot", format_arg, "-o", out, dot_file};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH and returns the error number itself instead of setting errno, so
    // ENOENT here means no dot program was found.
    const int spawned = posix_spawnp(&pid, "dot", nullptr, nullptr, argv.data(), environ);
    if (spawned == ENOENT)
        return "Graphviz's 'dot' program was not found; install Graphviz (Debian: apt-get install graphviz), "
               "or write the DOT text with -o NAME.dot";
    if (spawned != 0) return std::string("cannot run 'dot': ") + std::strerror(spawned);
    int status = 0;
    // A wait interrupted by a signal is retried until the child is reaped.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A dot that was killed by a signal or exited non-zero counts as a failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "'dot' could not draw the graph";
    return {};
}

}  // namespace

// Exit codes are 0 on success, 2 for a usage error or an output name without an extension, and 1
// when loading, drawing or running dot fails.
int run_graph(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::printf("%s"
                    "Draws the patch's modules (with their wired pins) and wires as a Graphviz graph:\n"
                    "audio wires solid blue, MIDI wires dashed green, control wires dotted orange;\n"
                    "containers are boxes, polyphonic ones shaded. OUT.dot (or .gv) is the DOT text\n"
                    "itself; any other extension is a format of Graphviz's 'dot' program, which\n"
                    "must be installed. Without -o the DOT text goes to standard output.\n"
                    "  --all-pins   show every pin, not only the wired ones\n",
                    USAGE);
        return 0;
    }
    std::string input, output;
    PatchGraphOptions options;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-o") && i + 1 < argc) output = argv[++i];
        else if (!std::strcmp(argv[i], "--all-pins")) options.all_pins = true;
        else if (input.empty() && argv[i][0] != '-') input = argv[i];
        else {
            std::fprintf(stderr, "tessaform graph: unexpected argument '%s'\n%s", argv[i], USAGE);
            return 2;
        }
    }
    if (input.empty()) {
        std::fprintf(stderr, "%s", USAGE);
        return 2;
    }
    std::string dot;
    // Any std::exception from loading or drawing is reported with exit code 1, not only a specific
    // error type.
    try {
        const auto document = load_patch_document(input);
        options.title = library_display_name(input);
        dot = patch_graph_dot(*document, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessaform graph: %s: %s\n", input.c_str(), e.what());
        return 1;
    }
    // format is computed before the empty-output test. With no -o it is empty and unused.
    const std::string format = extension_of(output);
    if (output.empty()) {
        std::fwrite(dot.data(), 1, dot.size(), stdout);
        return 0;
    }
    if (format == "dot" || format == "gv") {
        write_file_text(output, dot);
        return 0;
    }
    // For example, "-o graph" has no extension, so dot would not know what to draw.
    if (format.empty()) {
        std::fprintf(stderr, "tessaform graph: %s: name the format by the extension (.svg, .dot, .png, .pdf)\n",
                     output.c_str());
        return 2;
    }
    // dot reads the graph from a file of its own beside the output, removed after.
    const std::string dot_file = output + ".partial.dot";
    write_file_text(dot_file, dot);
    const std::string error = run_dot(dot_file, format, output);
    // The DOT file is removed whether dot succeeded or not.
    std::remove(dot_file.c_str());
    if (!error.empty()) {
        std::fprintf(stderr, "tessaform graph: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace tf
