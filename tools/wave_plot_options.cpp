/*
 * Reads the wave plot options from argv into WavePlotOptions, one option and its value per call,
 * so a command's own argument loop can mix them with its own flags. Any bad or missing value
 * throws WavePlotUsageError, naming the option and the text given. plot_wav_file chains
 * load_wav_file, plot_wave and write_png, and turns a write failure into std::runtime_error.
 */
#include "tools/wave_plot_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "modules/wav_file.h"

namespace tf {

// These ranges are text only; the checks use kWavePlotMinWidth, kWavePlotMinHeight and
// kWavePlotMaxSide.
const char* const kWavePlotOptionsHelp =
    "  --width W       width of the picture in pixels (default 1200, from 320 to 16384)\n"
    "  --height H      height of the picture in pixels (default 700, from 240 to 16384)\n"
    "  --seconds FROM:TO  the stretch of time shown, in seconds; either end may be\n"
    "                  left out (default: the whole file)\n"
    "  --freq log|linear  the spectrogram's frequency axis (default log, from 20 Hz)\n";

namespace {

// The whole text must be a base-10 integer within [lowest, kWavePlotMaxSide]. Trailing characters,
// as in "800px", and overflow, caught through errno, both throw.
int parse_plot_side(const std::string& option, const char* text, int lowest) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno || end == text || *end != 0 || v < lowest || v > kWavePlotMaxSide)
        throw WavePlotUsageError(option + " expects a whole number from " + std::to_string(lowest) + " to " +
                                 std::to_string(kWavePlotMaxSide) + ", not '" + text + "'");
    return static_cast<int>(v);
}

// A time in seconds; empty text is none.
std::optional<double> parse_plot_seconds(const std::string& text, const std::string& whole) {
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Negative values, inf, nan and trailing text such as "1.5s" are rejected. The message quotes
    // the whole FROM:TO argument, not just the failing half.
    if (errno || end == text.c_str() || *end != 0 || !std::isfinite(v) || v < 0)
        throw WavePlotUsageError("--seconds expects FROM:TO in seconds, not '" + whole + "'");
    return v;
}

}  // namespace

bool parse_wave_plot_option(int argc, char** argv, int& i, WavePlotOptions& options) {
    const std::string arg = argv[i];
    // For any other argument i is left untouched and false returned, so the caller handles it.
    if (arg != "--width" && arg != "--height" && arg != "--seconds" && arg != "--freq") return false;
    // The option was the last argument, so it has no value.
    if (i + 1 >= argc) throw WavePlotUsageError(arg + " needs a value");
    const char* value = argv[++i];
    if (arg == "--width") {
        options.width = parse_plot_side(arg, value, kWavePlotMinWidth);
    } else if (arg == "--height") {
        options.height = parse_plot_side(arg, value, kWavePlotMinHeight);
    } else if (arg == "--seconds") {
        const std::string text = value;
        // The text is split at the first colon. "2:" gives a start only and ":3" an end only.
        // "1:2:3" fails, because "2:3" is not a number.
        const std::size_t colon = text.find(':');
        if (colon == std::string::npos)
            throw WavePlotUsageError("--seconds expects FROM:TO in seconds, not '" + text + "'");
        options.from_seconds = parse_plot_seconds(text.substr(0, colon), text);
        options.to_seconds = parse_plot_seconds(text.substr(colon + 1), text);
        // Order is checked only when both ends are given; "3:3" throws.
        if (options.from_seconds && options.to_seconds && *options.to_seconds <= *options.from_seconds)
            throw WavePlotUsageError("--seconds " + text + ": the end must come after the start");
    } else {
        const std::string text = value;
        if (text == "log")
            options.frequency_scale = FrequencyScale::logarithmic;
        else if (text == "linear")
            options.frequency_scale = FrequencyScale::linear;
        else
            throw WavePlotUsageError("--freq expects log or linear, not '" + text + "'");
    }
    return true;
}

void plot_wav_file(const std::string& wav_path, const std::string& png_path, const WavePlotOptions& options) {
    const WavAudio audio = load_wav_file(wav_path);
    // The name passed to plot_wave drops the folder: "out/take.wav" becomes "take.wav".
    const std::size_t slash = wav_path.find_last_of('/');
    const PanelImage image =
        plot_wave(audio, slash == std::string::npos ? wav_path : wav_path.substr(slash + 1), options);
    std::string error;
    if (!write_png(png_path, image, error)) throw std::runtime_error("cannot write '" + png_path + "': " + error);
}

}  // namespace tf
