// tessaform plot IN.wav -o OUT.png: a WAV file's waveform and spectrogram as a picture.

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/wave_plot_options.h"

namespace tf {

namespace {

// Prints the usage text followed by the shared plot-option help. It goes to stdout for --help and
// to stderr after a usage error.
void print_plot_usage(FILE* out) {
    std::fprintf(out,
                 "usage: tessaform plot IN.wav -o OUT.png [--width W] [--height H] [--seconds FROM:TO]\n"
                 "                      [--freq log|linear]\n"
                 "Draws a WAV file as a PNG picture: one waveform lane per channel (each pixel\n"
                 "column spans the lowest to the highest sample it covers) with a level scale,\n"
                 "and below it a spectrogram of the channels mixed to one (Hann-windowed FFT of\n"
                 "40 to 80 ms; colours from -100 dBFS to 0 dBFS), both against time in seconds.\n"
                 "A file without samples draws empty axes marked \"no samples\".\n"
                 "  -o OUT.png      output file (required)\n"
                 "%s",
                 kWavePlotOptionsHelp);
}

}  // namespace

int run_plot(int argc, char** argv) {
    // Help is recognized here only when it is the sole argument.
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        print_plot_usage(stdout);
        return 0;
    }
    std::string input, output;
    WavePlotOptions options;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            // The shared plot options listed in the help are tried first; an argument they accept
            // is not looked at again here.
            if (parse_wave_plot_option(argc, argv, i, options)) continue;
            if (arg == "-o" || arg == "--out") {
                if (i + 1 >= argc) throw WavePlotUsageError(arg + " needs a value");
                output = argv[++i];
            } else if (!arg.empty() && arg[0] == '-') {
                throw WavePlotUsageError("unknown option " + arg);
            } else if (input.empty()) {
                input = arg;
            } else {
                throw WavePlotUsageError("more than one WAV file given ('" + input + "' and '" + arg + "')");
            }
        }
        // Both checks run after the loop, so options may come before or after the file name.
        if (input.empty()) throw WavePlotUsageError("no WAV file given");
        if (output.empty()) throw WavePlotUsageError("no output file given (-o OUT.png)");
    } catch (const WavePlotUsageError& e) {
        std::fprintf(stderr, "tessaform plot: %s\n\n", e.what());
        print_plot_usage(stderr);
        return 2;
    }
    try {
        // Reading the WAV and writing the PNG both happen here; their failures are caught below as
        // std::exception.
        plot_wav_file(input, output, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessaform plot: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace tf
