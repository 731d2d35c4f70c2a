/*
 * Lists the tool's subcommands as a table of name, one-line description and entry function, each
 * taking the command's argc and argv and returning its exit status. The table is built once, on
 * the first call, as a function-local static, and every call returns that same vector by
 * reference.
 */
#include "tools/commands.h"

namespace tf {

// These entry points are declared here rather than in a header, so each must be defined in
// namespace tf with exactly this signature for the table to link.
int run_compile(int argc, char** argv);
int run_dump(int argc, char** argv);
int run_info(int argc, char** argv);
int run_render(int argc, char** argv);
int run_bundle(int argc, char** argv);
int run_example(int argc, char** argv);
int run_panel(int argc, char** argv);
int run_graph(int argc, char** argv);
int run_check(int argc, char** argv);
int run_plot(int argc, char** argv);
int run_play(int argc, char** argv);

const std::vector<ToolCommand>& tool_commands() {
    // Entries keep the order written here, so any caller that lists or searches them sees dump
    // first and play last.
    static const std::vector<ToolCommand> commands = {
        {"dump", "print a patch archive as patch text", run_dump},
        {"compile", "build a patch archive from patch text", run_compile},
        {"info", "show what a host sees of a VST 2 plug-in", run_info},
        {"render", "render a VST 2 plug-in's (or a patch's) output to a WAV file", run_render},
        {"bundle", "make a VST 2 plug-in that carries a patch", run_bundle},
        {"example", "write the example patch", run_example},
        {"panel", "paint a plug-in's (or a patch's) panel to a PNG image", run_panel},
        {"graph", "draw a patch's modules and wires with Graphviz (SVG or DOT)", run_graph},
        {"check", "build a patch's sound engine and report what would stop it", run_check},
        {"plot", "draw a WAV file's waveform and spectrogram to a PNG image", run_plot},
        {"play", "play a VST 2 plug-in (or a patch) live as a JACK client", run_play},
    };
    return commands;
}

}  // namespace tf
