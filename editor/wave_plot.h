#pragma once
// A picture of a WAV file's audio for the command line: above, one waveform
// lane per channel (each pixel column spans the lowest to the highest sample
// it covers, so no peak is lost) with a level scale; below, a spectrogram of
// the channels mixed to one, its levels in dB below full scale on a colour
// ramp; time axes in seconds under both. Any thread.

#include <optional>
#include <string>
#include <vector>

#include "editor/geometry.h"
#include "editor/panel_snapshot.h"
#include "modules/wav_file.h"

namespace tf {

enum class FrequencyScale { logarithmic, linear };

struct WavePlotOptions {
    int width = 1200;
    int height = 700;
    std::optional<double> from_seconds;  // default: the start of the file
    std::optional<double> to_seconds;    // default: its end
    FrequencyScale frequency_scale = FrequencyScale::logarithmic;
};

constexpr int kWavePlotMinWidth = 320;
constexpr int kWavePlotMinHeight = 240;
constexpr int kWavePlotMaxSide = 16384;
// The spectrogram's colours span this range of levels, in dB below full scale.
constexpr float kWavePlotLowDb = -100.0f;
constexpr float kWavePlotHighDb = 0.0f;
// The lowest frequency of a logarithmic axis.
constexpr double kWavePlotLowestLogHz = 20.0;

// Where each part of the picture lies, and the time and frequency it shows.
struct WavePlotLayout {
    std::vector<Rect> lanes;  // one per channel (one for a file without channels), top to bottom
    Rect spectrogram;
    Rect colour_bar;
    double from_seconds = 0.0;
    double to_seconds = 1.0;
    double low_hz = 0.0;
    double high_hz = 1.0;
    FrequencyScale frequency_scale = FrequencyScale::logarithmic;

    // The horizontal pixel position of a time (columns start at lanes' left edge).
    double x_of_seconds(double seconds) const;
    // The time at a horizontal pixel position.
    double seconds_at_x(double x) const;
    // The vertical pixel position of a frequency in the spectrogram.
    double y_of_hz(double hz) const;
    // The frequency at a vertical pixel position in the spectrogram (a row
    // y spans from y to y + 1).
    double hz_at_y(double y) const;
};

// The layout of a picture of audio with these properties.
WavePlotLayout wave_plot_layout(const WavePlotOptions& options, int channel_count, double sample_rate,
                                double duration_seconds);

// Draws `audio` as the options ask; `title` heads the picture. A file
// without samples draws its empty axes and says "no samples".
PanelImage plot_wave(const WavAudio& audio, const std::string& title, const WavePlotOptions& options);

}  // namespace tf
