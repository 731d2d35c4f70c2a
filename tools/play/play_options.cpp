/*
 * Prints the usage of `tessaform play` and turns its arguments into PlayOptions, throwing
 * PlayUsageError for an unknown option, a missing or empty --name value, a second plug-in or none.
 */
#include "tools/play/play_options.h"

namespace tf {

void print_play_usage(FILE* out) {
    std::fprintf(out,
                 "usage: tessaform play PLUGIN.so|PATCH.dat|PATCH.txt [--connect] [--name NAME] [--no-editor]\n"
                 "Plays a VST 2 plug-in (or a patch, bundled with the plug-in runtime first) live\n"
                 "as a JACK client: audio ports out_1, ... and in_1, ... for the plug-in's\n"
                 "outputs and inputs, and the MIDI input midi_in.\n"
                 "  --connect     connect the outputs to the system's playback ports and every\n"
                 "                physical MIDI source to midi_in\n"
                 "  --name NAME   the JACK client's name (default: the plug-in's name)\n"
                 "  --no-editor   do not open the plug-in's editor window (it opens when\n"
                 "                $DISPLAY is set and the plug-in has one)\n"
                 "On a terminal, keys change programs and parameters ('?' lists them, 'q'\n"
                 "quits). Ctrl-C stops.\n");
}

PlayOptions parse_play_options(int argc, char** argv) {
    PlayOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--connect") {
            o.connect = true;
        } else if (arg == "--no-editor") {
            o.editor = false;
        } else if (arg == "--name") {
            // The value is the next argument whatever it looks like, so `--name --connect` takes
            // '--connect' as the name.
            if (i + 1 >= argc) throw PlayUsageError("--name needs a value");
            o.client_name = argv[++i];
            if (o.client_name.empty()) throw PlayUsageError("--name must not be empty");
        } else if (!arg.empty() && arg[0] == '-') {
            throw PlayUsageError("unknown option " + arg);
        } else if (o.plugin.empty()) {
            o.plugin = arg;
        } else {
            throw PlayUsageError("more than one plug-in given ('" + o.plugin + "' and '" + arg + "')");
        }
    }
    // Checked after the loop, so an empty command line and one of only options both fail here.
    if (o.plugin.empty()) throw PlayUsageError("no plug-in given");
    return o;
}

}  // namespace tf
