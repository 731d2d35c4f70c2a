#pragma once
// The options of a wave plot on the command line, and the plot of a WAV file
// into a PNG, shared by 'tessaform plot' and 'tessaform render --plot'.

#include <stdexcept>
#include <string>

#include "editor/wave_plot.h"

namespace tf {

class WavePlotUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The help lines of the options parse_wave_plot_option reads.
extern const char* const kWavePlotOptionsHelp;

// When argv[i] is a plot option, reads it and its value (moving i onto the
// value) and returns true; a bad value throws WavePlotUsageError.
bool parse_wave_plot_option(int argc, char** argv, int& i, WavePlotOptions& options);

// Reads the WAV file, plots it and writes the picture as a PNG. Throws a
// std::runtime_error that names the file that could not be read or written.
void plot_wav_file(const std::string& wav_path, const std::string& png_path, const WavePlotOptions& options);

}  // namespace tf
