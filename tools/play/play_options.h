#pragma once
// The command line of `tessaform play`.

#include <cstdio>
#include <stdexcept>
#include <string>

namespace tf {

struct PlayOptions {
    std::string plugin;  // a plug-in library or a patch
    std::string client_name;  // empty: from the plug-in's name
    bool connect = false;  // outputs to the playback ports, physical MIDI to our input
    bool editor = true;  // open the plug-in's editor when there is a display
};

struct PlayUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws PlayUsageError for a line it cannot take. argv[0] is the command name.
PlayOptions parse_play_options(int argc, char** argv);

void print_play_usage(FILE* out);

}  // namespace tf
