// `tessaform plot` and `render --plot` as a user runs them: the PNG read
// back and measured (its size, the spectrogram's brightest row under a sine,
// a burst's waveform column, one lane per channel, the time window), the
// empty file, and the exit codes of bad input and bad options.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "editor/spectrogram.h"
#include "editor/wave_plot.h"
#include "modules/wav_file.h"
#include "tests/support/png_pixels.h"
#include "tests/support/tool_runner.h"

namespace tf {
namespace {

using test::run_tool;
using test::shell_quote;

std::vector<float> plot_test_sine(double hz, double rate, double seconds) {
    std::vector<float> x(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.8 * std::sin(2.0 * std::numbers::pi * hz * double(i) / rate));
    return x;
}

// Silence with a full-scale 10 ms burst starting at `at` seconds.
std::vector<float> plot_test_burst(double at, double rate, double seconds) {
    // The burst is rate × 0.01 samples that alternate between -1 and +1 (441 samples at 44100 Hz),
    // so it is full scale in every sample. `at` plus 10 ms must stay within `seconds`, or `start +
    // i` indexes past the end of the buffer.
    std::vector<float> x(static_cast<std::size_t>(rate * seconds), 0.0f);
    const auto start = static_cast<std::size_t>(at * rate);
    for (std::size_t i = 0; i < static_cast<std::size_t>(rate * 0.01); ++i) x[start + i] = (i % 2) ? 1.0f : -1.0f;
    return x;
}

// Integer mean of red, green and blue, with alpha ignored. The tests count a pixel above 160 as
// drawn, and a column peak above 180 as a strong spectrogram line.
int plot_pixel_lightness(const test::Rgba& p) { return (p.r + p.g + p.b) / 3; }

// Each test gets its own scratch folder under gtest's temporary directory. TearDown removes the
// folder and everything written into it.
class ToolPlot : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test binaries that run at the same time from sharing files. The
        // trailing slash lets helpers append a file name directly.
        dir = ::testing::TempDir() + "tf_tool_plot_" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Saves the channels as a 32-bit float WAVE in the scratch folder and returns the path. The
    // rate is cast to uint32_t, so a fractional rate is truncated in the header.
    std::string wav(const std::string& name, const std::vector<std::vector<float>>& channels, double rate = 44100.0) {
        const std::string path = dir + name;
        save_wav_float32(path, channels, static_cast<uint32_t>(rate));
        return path;
    }

    // Runs `tessaform plot`, expects exit code 0 and returns the decoded picture. On a non-zero
    // exit the EXPECT records the tool's output, but the PNG is still read.
    std::optional<test::PngPixels> plot(const std::string& input, const std::string& options = "") {
        const std::string out = dir + "plot.png";
        // Removing the previous picture first means a run that writes nothing cannot pass by
        // reading the file of an earlier case.
        std::filesystem::remove(out);
        // `options` is appended unquoted, so "--width 640 --height 400" reaches the tool as
        // separate arguments.
        const auto r = run_tool("plot " + shell_quote(input) + " -o " + shell_quote(out) + " " + options);
        EXPECT_EQ(r.exit_code, 0) << r.output;
        return read_png(out);
    }

    static std::optional<test::PngPixels> read_png(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        // A missing file reads as zero bytes. A failed decode is recorded with the path and the
        // decoder's message, and the empty optional is returned to the caller's ASSERT.
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::string error;
        auto image = test::decode_png(bytes, &error);
        EXPECT_TRUE(image) << path << ": " << error;
        return image;
    }

    // The columns of a lane where the waveform reaches beyond half the lane's
    // height: bright pixels over more than a third of it.
    static std::vector<int> loud_columns(const test::PngPixels& image, const Rect& lane) {
        std::vector<int> columns;
        // Rows and columns are half-open, [left, right) and [top, bottom). For a 90-pixel lane, a
        // column counts once more than 30 of its pixels are lighter than 160.
        for (int x = lane.left; x < lane.right; ++x) {
            int bright = 0;
            for (int y = lane.top; y < lane.bottom; ++y) bright += plot_pixel_lightness(image.at(x, y)) > 160;
            if (bright > lane.height() / 3) columns.push_back(x);
        }
        return columns;
    }

    // Scratch folder path ending in '/', set in SetUp.
    std::string dir;
};

TEST_F(ToolPlot, PictureHasTheAskedSize) {
    const std::string in = wav("sine.wav", {plot_test_sine(440.0, 44100.0, 0.5)});
    // The last row changes only the height, so it shows the width stays at its default of 1200
    // when only one option is given.
    const struct {
        const char* options;
        int width, height;
    } cases[] = {{"", 1200, 700},
                 {"--width 640 --height 400", 640, 400},
                 {"--width 320 --height 240", 320, 240},
                 {"--height 1000", 1200, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const auto image = plot(in, c.options);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
    }
}

TEST_F(ToolPlot, SineLightsTheSpectrogramRowOfItsFrequency) {
    const struct {
        double rate, hz;
        const char* options;
        FrequencyScale scale;
    } cases[] = {
        {44100.0, 1000.0, "", FrequencyScale::logarithmic},
        {44100.0, 1000.0, "--freq linear", FrequencyScale::linear},
        {48000.0, 150.0, "--height 900", FrequencyScale::logarithmic},
        {44100.0, 12000.0, "--freq linear --width 800", FrequencyScale::linear},
        {22050.0, 5000.0, "--freq log", FrequencyScale::logarithmic},
    };
    // Each case writes a one-second sine at its own rate and compares the brightest spectrogram
    // row against the tool's own mapping from rows to hertz.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hz << " Hz, " << c.options);
        const std::string in = wav("sine.wav", {plot_test_sine(c.hz, c.rate, 1.0)}, c.rate);
        const auto image = plot(in, c.options);
        ASSERT_TRUE(image);
        WavePlotOptions options;
        options.width = image->width;
        options.height = image->height;
        options.frequency_scale = c.scale;
        // Rebuilds the tool's layout in this process from the picture's actual size and the case's
        // scale (one channel, one second). Rows then map to hertz exactly as the tool drew them.
        const WavePlotLayout layout = wave_plot_layout(options, 1, c.rate, 1.0);
        const Rect& area = layout.spectrogram;
        // Frequency resolution of the analysis: the rate divided by the FFT size chosen for that
        // rate. This is one bin of the tolerance below.
        const double bin_width = c.rate / spectrum_fft_size(c.rate);
        // Samples three columns, at a quarter, half and three quarters of the width, so the peak
        // is checked at more than one point in time.
        for (int x : {area.left + area.width() / 4, area.left + area.width() / 2, area.right - area.width() / 4}) {
            // Finds the highest lightness in the column and the first and last rows that reach it.
            // Equal rows widen the run, because a peak can cover several rows.
            int brightest = -1, first = 0, last = 0;
            for (int y = area.top; y < area.bottom; ++y) {
                const int l = plot_pixel_lightness(image->at(x, y));
                if (l > brightest) {
                    brightest = l;
                    first = last = y;
                } else if (l == brightest) {
                    last = y;
                }
            }
            EXPECT_GT(brightest, 180);  // the sine lies at -2 dBFS
            // Centre of the run in pixel coordinates: rows 300..302 give (300 + 302 + 1) / 2 =
            // 301.5, the middle of that three-row span.
            const double y = (first + last + 1) / 2.0;
            // Height in hertz of one pixel row at the peak. On the logarithmic scale it grows with
            // frequency, so high tones get a wider tolerance.
            const double row_band = layout.hz_at_y(y - 0.5) - layout.hz_at_y(y + 0.5);
            // Tolerance is one FFT bin plus one pixel row: a bin for the spectral resolution, a
            // row for the rounding of frequency to pixels.
            EXPECT_NEAR(layout.hz_at_y(y), c.hz, bin_width + row_band)
                << "column " << x << ", rows " << first << ".." << last;
        }
    }
}

TEST_F(ToolPlot, BurstShowsAtItsTime) {
    const std::string in = wav("burst.wav", {plot_test_burst(1.5, 44100.0, 2.0)});
    const struct {
        const char* options;
        double from, to;
    } cases[] = {{"", 0.0, 2.0},
                 {"--width 2000", 0.0, 2.0},
                 {"--seconds 1:2", 1.0, 2.0},
                 {"--seconds 1.45:", 1.45, 2.0},
                 {"--seconds :4", 0.0, 4.0}};
    // The burst lies at 1.5 s in a 2 s file. Each window must still show it at the column where
    // the tool's mapping puts 1.5 s.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const auto image = plot(in, c.options);
        ASSERT_TRUE(image);
        WavePlotOptions options;
        options.width = image->width;
        options.height = image->height;
        options.from_seconds = c.from;
        options.to_seconds = c.to;
        // The file stays 2 s long in every case. With ":4" the window reaches past the end of the
        // audio, and the x mapping spans 0..4 s.
        const WavePlotLayout layout = wave_plot_layout(options, 1, 44100.0, 2.0);
        ASSERT_EQ(layout.lanes.size(), 1u);
        const std::vector<int> loud = loud_columns(*image, layout.lanes[0]);
        ASSERT_FALSE(loud.empty());
        // The first loud column may sit at most one pixel left of where 1.5 s maps, allowing for
        // rounding.
        EXPECT_GE(loud.front(), std::floor(layout.x_of_seconds(1.5)) - 1);
        // The last loud column may sit at most one pixel right of 1.51 s, the end of the burst.
        EXPECT_LE(loud.back(), std::ceil(layout.x_of_seconds(1.51)) + 1);
        // The loud span must cover at least the burst's 10 ms in pixels. With 1:2 the window is
        // half as long as 0:2, so the burst must span about twice as many columns; a burst drawn
        // as a single column would fail.
        EXPECT_GE(loud.back() - loud.front() + 1, std::floor(layout.x_of_seconds(1.51) - layout.x_of_seconds(1.5)));
    }
}

TEST_F(ToolPlot, EachChannelHasALaneOfItsOwn) {
    const std::string in = wav("stereo.wav", {plot_test_burst(0.5, 44100.0, 2.0), plot_test_burst(1.5, 44100.0, 2.0)});
    const auto image = plot(in);
    ASSERT_TRUE(image);
    // Default options match the 1200 × 700 picture `plot(in)` makes when no size is given.
    const WavePlotLayout layout = wave_plot_layout(WavePlotOptions{}, 2, 44100.0, 2.0);
    ASSERT_EQ(layout.lanes.size(), 2u);
    // Lane 0 lies wholly above lane 1, so the two lanes never share rows.
    EXPECT_LE(layout.lanes[0].bottom, layout.lanes[1].top);
    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        const double at = channel == 0 ? 0.5 : 1.5;
        // Each lane must show only its own channel's burst. If the other channel's burst, 1 s
        // away, leaked into the lane, its columns would push front() or back() out of range.
        const std::vector<int> loud = loud_columns(*image, layout.lanes[channel]);
        ASSERT_FALSE(loud.empty());
        EXPECT_GE(loud.front(), std::floor(layout.x_of_seconds(at)) - 1);
        EXPECT_LE(loud.back(), std::ceil(layout.x_of_seconds(at + 0.01)) + 1);
    }
    // A mono file's one lane takes the room of both.
    const WavePlotLayout mono = wave_plot_layout(WavePlotOptions{}, 1, 44100.0, 2.0);
    // Equal top of lane 0 and bottom of lane 1 show that the stacked lanes and the single lane
    // fill the same band of the picture.
    EXPECT_EQ(mono.lanes[0].top, layout.lanes[0].top);
    EXPECT_EQ(mono.lanes[0].bottom, layout.lanes[1].bottom);
}

TEST_F(ToolPlot, FileWithoutSamplesDrawsEmptyAxes) {
    // A stereo file with zero frames. The tool must still produce a picture rather than fail.
    const std::string in = wav("empty.wav", {{}, {}});
    const auto image = plot(in, "--width 500 --height 300");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 500);
    // Width 500 and height 300, with the other three members value-initialised from empty braces;
    // the duration is 0 s.
    const WavePlotLayout layout = wave_plot_layout(WavePlotOptions{500, 300, {}, {}, {}}, 2, 44100.0, 0.0);
    // No lane has a column that is bright over a third of its height, so no waveform is drawn
    // anywhere.
    for (const Rect& lane : layout.lanes) EXPECT_TRUE(loud_columns(*image, lane).empty());
}

TEST_F(ToolPlot, BadInputAndUnwritableOutputExitWithOne) {
    const std::string good = wav("good.wav", {plot_test_sine(440.0, 44100.0, 0.1)});
    // The name ends in .wav but the content is text, so opening succeeds and parsing fails. The
    // message must name the file.
    std::ofstream(dir + "text.wav") << "this is not a WAVE file";
    const struct {
        std::string arguments;
        const char* expected;
    } cases[] = {
        {"plot " + shell_quote(dir + "none.wav") + " -o " + shell_quote(dir + "x.png"), "cannot open WAVE file"},
        {"plot " + shell_quote(dir + "text.wav") + " -o " + shell_quote(dir + "x.png"), "text.wav"},
        {"plot " + shell_quote(good) + " -o " + shell_quote(dir + "no/such/folder/x.png"), "cannot write"},
        {"plot " + shell_quote(good) + " -o " + shell_quote(dir), "cannot write"},
    };
    // Runtime failures (a missing input, an unparsable input, an output in a missing folder, an
    // output that is a directory) all exit with 1 and say why.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto r = run_tool(c.arguments);
        EXPECT_EQ(r.exit_code, 1) << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
    }
}

TEST_F(ToolPlot, BadOptionsPrintUsageAndExitWithTwo) {
    const struct {
        const char* arguments;
        const char* expected;
    } cases[] = {
        {"plot", "no WAV file given"},
        {"plot in.wav", "no output file given"},
        {"plot in.wav -o", "-o needs a value"},
        {"plot in.wav -o x.png --width", "--width needs a value"},
        {"plot in.wav -o x.png --width 100", "--width expects a whole number from 320"},
        {"plot in.wav -o x.png --height 20000", "--height expects a whole number from 240"},
        {"plot in.wav -o x.png --width 8x", "--width expects"},
        {"plot in.wav -o x.png --seconds 3", "--seconds expects FROM:TO"},
        {"plot in.wav -o x.png --seconds 3:1", "the end must come after the start"},
        {"plot in.wav -o x.png --seconds -1:2", "--seconds expects FROM:TO"},
        {"plot in.wav -o x.png --seconds a:b", "--seconds expects FROM:TO"},
        {"plot in.wav -o x.png --freq mel", "--freq expects log or linear"},
        {"plot in.wav -o x.png --frobnicate", "unknown option --frobnicate"},
        {"plot a.wav b.wav -o x.png", "more than one WAV file given"},
        {"render plug.so -o x.wav --plot", "--plot needs a value"},
    };
    // Every malformed command line exits with 2 and prints the usage as well as the reason. For
    // example, "--width 100" falls below the minimum of 320, and "-1:2" is rejected as a malformed
    // FROM:TO rather than as a range.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto r = run_tool(c.arguments);
        EXPECT_EQ(r.exit_code, 2) << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("usage: tessaform"), std::string::npos) << r.output;
    }
    // Help exits with 0. Plot help shows the --seconds syntax, top-level help mentions plot, and
    // render help lists --plot.
    const auto help = run_tool("plot --help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.output.find("--seconds FROM:TO"), std::string::npos) << help.output;
    EXPECT_NE(run_tool("--help").output.find("plot"), std::string::npos);
    EXPECT_NE(run_tool("render --help").output.find("--plot OUT.png"), std::string::npos);
}

TEST_F(ToolPlot, RenderPlotsTheFileItWrote) {
    // TF_SOURCE_DIR names the source tree, so the example patch and MIDI file are found wherever
    // the tests run.
    const std::string patch = std::string(TF_SOURCE_DIR) + "/examples/classic-synth.txt";
    const std::string midi = std::string(TF_SOURCE_DIR) + "/examples/arpeggio.mid";
    const std::string out = dir + "render.wav", png = dir + "render.png";
    const auto r = run_tool("render " + shell_quote(patch) + " --midi " + shell_quote(midi) + " --seconds 1 -o " +
                            shell_quote(out) + " --plot " + shell_quote(png));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // The WAV must be readable and non-empty before the picture of it is judged.
    const WavAudio audio = load_wav_file(out);
    ASSERT_GT(audio.frames(), 0u);
    const auto image = read_png(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1200);
    EXPECT_EQ(image->height, 700);
    // The synth sounds, so some lane shows its waveform away from the centre line.
    const WavePlotLayout layout = wave_plot_layout(WavePlotOptions{}, audio.channel_count(), audio.sample_rate, 1.0);
    std::size_t drawn = 0;
    for (const Rect& lane : layout.lanes)
        for (int x = lane.left; x < lane.right; ++x)
            for (int y = lane.top; y < lane.bottom; ++y) drawn += plot_pixel_lightness(image->at(x, y)) > 160;
    // More than 1000 light pixels inside the lanes shows a waveform was drawn.
    EXPECT_GT(drawn, 1000u);

    // Even with the WAV written, a picture that cannot be written is a runtime failure with exit
    // 1.
    const auto bad = run_tool("render " + shell_quote(patch) + " --seconds 0.1 -o " + shell_quote(out) + " --plot " +
                              shell_quote(dir + "no/such/folder/x.png"));
    EXPECT_EQ(bad.exit_code, 1) << bad.output;
    EXPECT_NE(bad.output.find("cannot write"), std::string::npos) << bad.output;
}

}  // namespace
}  // namespace tf
