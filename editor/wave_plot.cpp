/*
 * Renders audio into an RGB image with cairo: one waveform lane per channel on top, a spectrogram
 * of the mixed channels below, and axes, labels and a dB colour bar around them. wave_plot_layout
 * fixes every rectangle and the time and frequency mappings once, and every drawing step reads
 * that same layout, so waveform columns, grid lines and spectrogram columns line up in x. The
 * waveforms, spectrogram and colour bar are written straight into the surface's memory through
 * PlotPixels between cairo's drawing. The finished surface is copied out with the top byte masked
 * off.
 */
#include "editor/wave_plot.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "editor/font_families.h"
#include "editor/spectrogram.h"

namespace tf {

namespace {

// Margins around the plotted areas, in pixels: level and frequency labels on
// the left, the dB colour bar and its labels on the right, the title above,
// the time labels below each part.
constexpr int kPlotLeftMargin = 64;
constexpr int kPlotRightMargin = 78;
constexpr int kPlotTitleHeight = 28;
constexpr int kPlotTimeAxisHeight = 22;
constexpr int kPlotBottomHeight = 38;
constexpr int kPlotLaneGap = 6;
// The waveform lanes get this share of the height left after the title and the two axis bands, and
// the spectrogram takes the rest. Example: a height of 600 leaves 512, of which the lanes get 230.
constexpr double kPlotWaveShare = 0.45;  // of the height the two parts share
constexpr double kPlotFontSize = 11.0;

constexpr std::uint32_t kPlotBackground = 0x202124;
constexpr std::uint32_t kPlotLaneBackground = 0x111318;
constexpr std::uint32_t kPlotWaveColour = 0x6FC3FF;
constexpr std::uint32_t kPlotGridColour = 0x2C3038;
constexpr std::uint32_t kPlotZeroLineColour = 0x4A505A;
constexpr std::uint32_t kPlotTextColour = 0xD8D8D8;
constexpr std::uint32_t kPlotTickColour = 0x8A8F98;

// Deleters let the surface and context be freed on every exit from plot_wave, including the throw
// after they are created.
struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoFree {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

void plot_set_colour(cairo_t* cr, std::uint32_t rgb) {
    // Splits a 0xRRGGBB value into the channel fractions cairo takes. Example: 0x204080 gives
    // 32/255, 64/255, 128/255.
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void plot_fill(cairo_t* cr, const Rect& r, std::uint32_t rgb) {
    plot_set_colour(cr, rgb);
    cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    cairo_fill(cr);
}

// A one-pixel line between pixel centres.
void plot_line(cairo_t* cr, double x0, double y0, double x1, double y1, std::uint32_t rgb) {
    plot_set_colour(cr, rgb);
    cairo_set_line_width(cr, 1.0);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
}

// The project's sans-serif fonts, the first one installed.
std::string plot_font_family() {
    // Families are checked in order; when neither is installed, cairo gets the generic
    // "sans-serif" name.
    for (const char* family : {"DejaVu Sans", "Liberation Sans"})
        if (auto installed = installed_font_family(family)) return *installed;
    return "sans-serif";
}

enum class PlotAnchor { left, centre, right };

// Text whose vertical middle sits at `y`.
void plot_text(cairo_t* cr, const std::string& text, double x, double y, PlotAnchor anchor,
               std::uint32_t rgb = kPlotTextColour) {
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    double left = x;
    // Anchoring uses the advance width, so centred and right-aligned text measure to where a
    // following glyph would start.
    if (anchor == PlotAnchor::centre) left = x - ext.x_advance / 2;
    if (anchor == PlotAnchor::right) left = x - ext.x_advance;
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    plot_set_colour(cr, rgb);
    // The baseline goes (ascent − descent)/2 below y so the glyph box centres on y, and rounding
    // puts the text on whole pixels. Example: ascent 10 and descent 3 put the baseline at y + 3.5,
    // rounded.
    cairo_move_to(cr, std::round(left), std::round(y + (font.ascent - font.descent) / 2));
    cairo_show_text(cr, text.c_str());
}

// A step of 1, 2 or 5 times a power of ten that cuts `range` into about `count` parts.
double plot_tick_step(double range, double count) {
    // Example: a range of 7.3 and a count of 7 give raw 1.04 and power 1; 1 is too small, so the
    // step is 2. Raw 6 fits no multiple below 10 and gets 10 × power.
    const double raw = range / std::max(count, 1.0);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) return m * power;
    return 10.0 * power;
}

std::string plot_number(double value, double step) {
    // Decimals follow the step: 0.5 gives 1 decimal, and 2 or 20 give 0. The 1e-9 keeps an exact
    // power such as 0.1, whose log10 may come out just below −1, from gaining a second decimal.
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    char text[32];
    // Values within a millionth of a step print as 0, so leftovers from repeated addition never
    // show as "-0.0".
    std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value) < step * 1e-6 ? 0.0 : value);
    return text;
}

std::string plot_hz_label(double hz) {
    char text[32];
    // %g drops trailing zeros, so 2000 reads "2k" and 1500 reads "1.5k".
    if (hz >= 1000.0)
        std::snprintf(text, sizeof text, "%gk", hz / 1000.0);
    else
        std::snprintf(text, sizeof text, "%g", hz);
    return text;
}

// Pixels of the image surface, written directly between cairo's drawing.
class PlotPixels {
public:
    explicit PlotPixels(cairo_surface_t* surface)
        : surface_(surface),
          data_(reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface))),
          stride_(cairo_image_surface_get_stride(surface) / 4) {
        // Flushing makes cairo finish pending drawing before the raw writes, and marking the
        // surface dirty in the destructor tells cairo its memory changed. A PlotPixels' scope
        // therefore brackets the direct writes.
        cairo_surface_flush(surface_);
    }
    ~PlotPixels() { cairo_surface_mark_dirty(surface_); }
    PlotPixels(const PlotPixels&) = delete;
    PlotPixels& operator=(const PlotPixels&) = delete;

    void set(int x, int y, std::uint32_t rgb) {
        // cairo gives the stride in bytes, divided by 4 above for 32-bit pixels. set writes an
        // opaque pixel and checks no bounds, so callers keep x and y inside the surface.
        data_[static_cast<std::ptrdiff_t>(y) * stride_ + x] = 0xFF000000u | rgb;
    }

private:
    cairo_surface_t* surface_;
    std::uint32_t* data_;
    std::ptrdiff_t stride_;
};

// One lane: each column spans the lowest to the highest sample it covers.
void plot_waveform(PlotPixels& pixels, const Rect& lane, const std::vector<float>& samples, double first,
                   double per_column) {
    // Example: a lane from top 28 to bottom 128 gives centre 77.5 and half 49, so +1 maps to 28.5
    // and −1 to 126.5, one pixel inside each edge.
    const double centre = (lane.top + lane.bottom - 1) / 2.0;
    const double half = (lane.height() - 2) / 2.0;
    const auto length = static_cast<std::int64_t>(samples.size());
    for (int i = 0; i < lane.width(); ++i) {
        // Column i covers samples from first + i·per_column up to first + (i+1)·per_column. When
        // that is less than one sample, end is pushed to begin + 1, so zoomed-in columns still
        // show the sample under them. Columns outside the samples are clamped and skipped.
        std::int64_t begin = static_cast<std::int64_t>(std::floor(first + i * per_column));
        std::int64_t end = static_cast<std::int64_t>(std::floor(first + (i + 1) * per_column));
        end = std::max(end, begin + 1);
        begin = std::max<std::int64_t>(begin, 0);
        end = std::min(end, length);
        if (begin >= end) continue;
        float low = samples[begin], high = samples[begin];
        for (std::int64_t s = begin + 1; s < end; ++s) {
            low = std::min(low, samples[s]);
            high = std::max(high, samples[s]);
        }
        if (std::isnan(low) || std::isnan(high)) continue;
        // Clamping to ±1 pins clipped audio to the lane edge. Flooring the top and ceiling the
        // bottom, with at least one pixel, makes a silent column draw a single pixel at the centre
        // (77.5 gives row 77).
        const double top = centre - std::clamp(double(high), -1.0, 1.0) * half;
        const double bottom = centre - std::clamp(double(low), -1.0, 1.0) * half;
        const int y0 = std::clamp(static_cast<int>(std::floor(top)), lane.top, lane.bottom - 1);
        const int y1 = std::clamp(static_cast<int>(std::ceil(bottom)), y0 + 1, lane.bottom);
        for (int y = y0; y < y1; ++y) pixels.set(lane.left + i, y, kPlotWaveColour);
    }
}

// The bins each row of the spectrogram shows: the loudest bin whose centre
// falls in the row's band, or, where the rows are finer than the bins, the
// level between the two nearest bins.
struct RowBins {
    int first = 0;
    int last = -1;  // inclusive; below `first` when the row interpolates
    // Used only when interpolating: the level runs from bin `below` to bin `below` + 1 by
    // `fraction`, from 0 to 1.
    int below = 0;
    double fraction = 0.0;
};

std::vector<RowBins> plot_row_bins(const WavePlotLayout& layout, const Spectrogram& s) {
    std::vector<RowBins> rows(static_cast<std::size_t>(layout.spectrogram.height()));
    // Bin k is centred at k·bin_width. Example: 48000 Hz and an FFT of 2048 give 23.4375 Hz per
    // bin.
    const double bin_width = s.sample_rate / s.fft_size;
    for (int r = 0; r < layout.spectrogram.height(); ++r) {
        const double y = layout.spectrogram.top + r;
        const double top_hz = layout.hz_at_y(y), bottom_hz = layout.hz_at_y(y + 1);
        RowBins& row = rows[r];
        // first is the lowest bin centre at or above the row's bottom frequency, and last is the
        // highest strictly below its top. Example: a band of 100–150 Hz at 23.4375 Hz per bin
        // gives bins 5 and 6. A band narrower than a bin holds no centre, so last < first and the
        // row interpolates at its middle.
        row.first = std::max(0, static_cast<int>(std::ceil(bottom_hz / bin_width)));
        row.last = std::min(s.bins - 1, static_cast<int>(std::ceil(top_hz / bin_width)) - 1);
        const double at = std::clamp(layout.hz_at_y(y + 0.5) / bin_width, 0.0, double(s.bins - 1));
        // below is capped at bins − 2 so that below + 1 stays a real bin; at the top bin, fraction
        // becomes 1.
        row.below = std::min(static_cast<int>(at), s.bins - 2);
        row.fraction = at - row.below;
    }
    return rows;
}

void plot_spectrogram(PlotPixels& pixels, const WavePlotLayout& layout, const WavAudio& audio) {
    const Rect& area = layout.spectrogram;
    const int fft_size = spectrum_fft_size(audio.sample_rate);
    const double first = layout.from_seconds * audio.sample_rate;
    const double span = (layout.to_seconds - layout.from_seconds) * audio.sample_rate;
    // The channels mixed, over the shown time and half a frame on each side.
    const auto frames = static_cast<std::int64_t>(audio.frames());
    // The mix reaches fft_size frames before and after the shown stretch, clamped to the available
    // frames, so frames near the edges have samples around them.
    const std::int64_t begin = std::clamp<std::int64_t>(static_cast<std::int64_t>(first) - fft_size, 0, frames);
    const std::int64_t end =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(first + span) + fft_size, begin, frames);
    std::vector<float> mix(static_cast<std::size_t>(end - begin), 0.0f);
    // Each channel is weighted by 1/channel count, so the mix is the mean of the channels. With no
    // channels the gain is 0 and the loop is empty.
    const float gain = audio.channels.empty() ? 0.0f : 1.0f / static_cast<float>(audio.channel_count());
    for (const std::vector<float>& channel : audio.channels)
        for (std::int64_t i = begin; i < end; ++i) mix[i - begin] += channel[i] * gain;

    const Spectrogram s =
        compute_spectrogram(mix, audio.sample_rate, fft_size, first - double(begin), span, area.width());
    const std::vector<RowBins> rows = plot_row_bins(layout, s);
    for (int c = 0; c < area.width(); ++c) {
        for (int r = 0; r < area.height(); ++r) {
            const RowBins& row = rows[r];
            // Rows with bins take the loudest one, starting from the floor level so nothing falls
            // below it. Interpolating rows blend the two neighbouring bins linearly in dB.
            float db = kSpectrumFloorDb;
            if (row.last >= row.first) {
                for (int k = row.first; k <= row.last; ++k) db = std::max(db, s.at(c, k));
            } else {
                const float a = s.at(c, row.below), b = s.at(c, row.below + 1);
                db = a + (b - a) * static_cast<float>(row.fraction);
            }
            // The same dB range as the colour bar, so the bar matches the spectrogram's colours.
            pixels.set(area.left + c, area.top + r, spectrum_colour(db, kWavePlotLowDb, kWavePlotHighDb));
        }
    }
}

// Calls tick(seconds, x, step) for each labelled time in the plotted stretch,
// about one per 90 pixels of `width`; x is the middle of its pixel column.
template <class Tick>
void for_each_time_tick(const WavePlotLayout& layout, double width, Tick tick) {
    const double range = layout.to_seconds - layout.from_seconds;
    const double step = plot_tick_step(range, width / 90.0);
    // The first tick is the first multiple of the step at or after from_seconds. The 1e-9 margins
    // keep a tick that lands exactly on either end from being lost to rounding. Example: 0–7.3 s
    // over 630 px gives a step of 2 and ticks at 0, 2, 4 and 6.
    for (double t = std::ceil(layout.from_seconds / step - 1e-9) * step; t <= layout.to_seconds + step * 1e-9;
         t += step)
        tick(t, std::floor(layout.x_of_seconds(t)) + 0.5, step);
}

void plot_time_axis(cairo_t* cr, const WavePlotLayout& layout, const Rect& above, bool caption) {
    for_each_time_tick(layout, above.width(), [&](double t, double x, double step) {
        // Tick marks hang below the bottom edge of `above`, with their labels 12 px lower.
        plot_line(cr, x, above.bottom + 0.5, x, above.bottom + 4.5, kPlotTickColour);
        plot_text(cr, plot_number(t, step), x, above.bottom + 12, PlotAnchor::centre);
    });
    if (caption) plot_text(cr, "time (s)", (above.left + above.right) / 2.0, above.bottom + 27, PlotAnchor::centre);
}

void plot_lane_axes(cairo_t* cr, const WavePlotLayout& layout, const Rect& lane, int channel) {
    // Grid at the time ticks, drawn before the waveform covers it.
    for_each_time_tick(layout, lane.width(), [&](double, double x, double) {
        // A grid line on the lane's left or right edge is skipped, so the edge itself stays clear.
        if (x > lane.left && x < lane.right) plot_line(cr, x, lane.top, x, lane.bottom, kPlotGridColour);
    });
    const double centre = (lane.top + lane.bottom - 1) / 2.0;
    const double half = (lane.height() - 2) / 2.0;
    plot_line(cr, lane.left, std::floor(centre) + 0.5, lane.right, std::floor(centre) + 0.5, kPlotZeroLineColour);
    std::vector<double> levels;
    // Level labels thin out with the lane height: five need 90 px, three need 48, and lower lanes
    // get none.
    if (lane.height() >= 90)
        levels = {1.0, 0.5, 0.0, -0.5, -1.0};
    else if (lane.height() >= 48)
        levels = {1.0, 0.0, -1.0};
    for (double v : levels) {
        const double y = std::floor(centre - v * half) + 0.5;
        plot_line(cr, lane.left - 4, y, lane.left, y, kPlotTickColour);
        // A step of 0.5 makes every level print with one decimal.
        plot_text(cr, plot_number(v, 0.5), lane.left - 7, y, PlotAnchor::right);
    }
    if (lane.height() >= 20) {
        char name[16];
        std::snprintf(name, sizeof name, "ch %d", channel + 1);
        plot_text(cr, name, lane.left + 6, lane.top + 9, PlotAnchor::left, kPlotTickColour);
    }
}

void plot_frequency_axis(cairo_t* cr, const WavePlotLayout& layout) {
    const Rect& area = layout.spectrogram;
    std::vector<double> ticks;
    // A log scale ticks at 1, 2 and 5 per decade from 10 Hz. A linear scale ticks from 0 with
    // about one tick per 40 px. Ticks outside low to high are skipped below.
    if (layout.frequency_scale == FrequencyScale::logarithmic) {
        for (double decade = 10.0; decade <= layout.high_hz; decade *= 10.0)
            for (double m : {1.0, 2.0, 5.0}) ticks.push_back(m * decade);
    } else {
        const double step = plot_tick_step(layout.high_hz - layout.low_hz, area.height() / 40.0);
        for (double f = 0.0; f <= layout.high_hz; f += step) ticks.push_back(f);
    }
    // Ticks are visited from low to high frequency, so y falls. A label is drawn only when it sits
    // a text line above the last one; the large start lets the first label always draw. Tick marks
    // are drawn either way.
    double last_label = 1e9;  // labels closer than a line of text are left out
    for (double hz : ticks) {
        if (hz < layout.low_hz || hz > layout.high_hz) continue;
        // Clamping keeps the top tick, at area.top, on the area's first row instead of above it.
        const double y = std::clamp(std::floor(layout.y_of_hz(hz)), double(area.top), double(area.bottom - 1)) + 0.5;
        plot_line(cr, area.left - 4, y, area.left, y, kPlotTickColour);
        if (last_label - y < kPlotFontSize + 2) continue;
        plot_text(cr, plot_hz_label(hz), area.left - 7, y, PlotAnchor::right);
        last_label = y;
    }
    cairo_save(cr);
    // The caption turns a quarter counter-clockwise about a point 12 px from the left at the
    // area's middle, so it reads from bottom to top.
    cairo_translate(cr, 12, (area.top + area.bottom) / 2.0);
    cairo_rotate(cr, -std::numbers::pi / 2);
    plot_text(cr, "frequency (Hz)", 0, 0, PlotAnchor::centre);
    cairo_restore(cr);
}

void plot_colour_bar(PlotPixels& pixels, const Rect& bar) {
    for (int y = bar.top; y < bar.bottom; ++y) {
        // The top row is the high level and the bottom row the low level, linear in between;
        // max(1, …) keeps a one-row bar from dividing by zero.
        const float db =
            kWavePlotHighDb - (kWavePlotHighDb - kWavePlotLowDb) * (y - bar.top) / float(std::max(1, bar.height() - 1));
        const std::uint32_t colour = spectrum_colour(db, kWavePlotLowDb, kWavePlotHighDb);
        for (int x = bar.left; x < bar.right; ++x) pixels.set(x, y, colour);
    }
}

void plot_colour_bar_labels(cairo_t* cr, const Rect& bar) {
    // Labels go every 20 dB down from the high end; the −1e-3 lets the low end still be labelled
    // after float steps. Each label's y uses the same mapping as the bar's rows.
    for (float db = kWavePlotHighDb; db >= kWavePlotLowDb - 1e-3f; db -= 20.0f) {
        const double y =
            std::floor(bar.top + (kWavePlotHighDb - db) / (kWavePlotHighDb - kWavePlotLowDb) * (bar.height() - 1)) +
            0.5;
        plot_line(cr, bar.right, y, bar.right + 4, y, kPlotTickColour);
        plot_text(cr, plot_number(db, 1.0), bar.right + 7, y, PlotAnchor::left);
    }
    plot_text(cr, "dBFS", (bar.left + bar.right) / 2.0 + 8, bar.top - 10, PlotAnchor::centre);
}

std::string plot_heading(const WavAudio& audio, const std::string& title) {
    char text[160];
    // A sample rate of 0 shows a duration of 0 s.
    const double seconds = audio.sample_rate > 0 ? double(audio.frames()) / audio.sample_rate : 0.0;
    std::snprintf(text, sizeof text, "  %g Hz, %d channel%s, %zu samples (%.3f s)", audio.sample_rate,
                  audio.channel_count(), audio.channel_count() == 1 ? "" : "s", audio.frames(), seconds);
    return title + text;
}

}  // namespace

double WavePlotLayout::x_of_seconds(double seconds) const {
    const Rect& area = spectrogram;
    return area.left + (seconds - from_seconds) / (to_seconds - from_seconds) * area.width();
}

double WavePlotLayout::seconds_at_x(double x) const {
    const Rect& area = spectrogram;
    return from_seconds + (x - area.left) / area.width() * (to_seconds - from_seconds);
}

double WavePlotLayout::y_of_hz(double hz) const {
    const Rect& area = spectrogram;
    const double v = frequency_scale == FrequencyScale::logarithmic
                         ? std::log(std::max(hz, 1e-9) / low_hz) / std::log(high_hz / low_hz)
                         : (hz - low_hz) / (high_hz - low_hz);
    return area.bottom - v * area.height();
}

double WavePlotLayout::hz_at_y(double y) const {
    const Rect& area = spectrogram;
    // The inverse of y_of_hz: the area's bottom edge gives low_hz and its top gives high_hz.
    const double v = (area.bottom - y) / area.height();
    return frequency_scale == FrequencyScale::logarithmic ? low_hz * std::pow(high_hz / low_hz, v)
                                                          : low_hz + (high_hz - low_hz) * v;
}

WavePlotLayout wave_plot_layout(const WavePlotOptions& options, int channel_count, double sample_rate,
                                double duration_seconds) {
    WavePlotLayout layout;
    layout.from_seconds = options.from_seconds.value_or(0.0);
    layout.to_seconds = options.to_seconds.value_or(duration_seconds);
    // A file without samples still gets an axis: its first second.
    if (!(layout.to_seconds > layout.from_seconds)) layout.to_seconds = layout.from_seconds + 1.0;

    const double nyquist = sample_rate / 2;
    layout.frequency_scale = options.frequency_scale;
    // A log scale needs the Nyquist frequency above twice the lowest log frequency. Otherwise the
    // layout falls back to linear from 0 Hz and records that, so the axes follow the fallback.
    if (layout.frequency_scale == FrequencyScale::logarithmic && nyquist > 2 * kWavePlotLowestLogHz) {
        layout.low_hz = kWavePlotLowestLogHz;
    } else {
        layout.frequency_scale = FrequencyScale::linear;
        layout.low_hz = 0.0;
    }
    // Keeps the frequency span above zero when the sample rate is 0.
    layout.high_hz = std::max(nyquist, layout.low_hz + 1.0);

    const int left = kPlotLeftMargin;
    const int right = options.width - kPlotRightMargin;
    const int shared = options.height - kPlotTitleHeight - kPlotTimeAxisHeight - kPlotBottomHeight;
    const int wave_top = kPlotTitleHeight;
    const int wave_bottom = wave_top + static_cast<int>(std::lround(shared * kPlotWaveShare));
    // At least one lane, so lanes.front() and lanes.back() always exist.
    const int lanes = std::max(channel_count, 1);
    // The gap shrinks to 1 px when a lane would be no taller than three gaps. Example: 230 px for
    // 2 channels gives gap 6 and lanes 28–140 and 146–258; rounding from doubles makes the last
    // lane end at wave_bottom.
    const int gap = (wave_bottom - wave_top) / lanes > 3 * kPlotLaneGap ? kPlotLaneGap : 1;
    const double lane_height = double(wave_bottom - wave_top - (lanes - 1) * gap) / lanes;
    for (int i = 0; i < lanes; ++i) {
        const int top = wave_top + static_cast<int>(std::lround(i * (lane_height + gap)));
        const int bottom =
            std::max(top + 1, static_cast<int>(std::lround(wave_top + i * (lane_height + gap) + lane_height)));
        layout.lanes.push_back({left, top, right, bottom});
    }
    layout.spectrogram = {left, wave_bottom + kPlotTimeAxisHeight, right, options.height - kPlotBottomHeight};
    // The bar is 12 px wide and starts 14 px right of the plots; its top drops 14 px to leave room
    // for the "dBFS" caption.
    layout.colour_bar = {right + 14, layout.spectrogram.top + 14, right + 26, layout.spectrogram.bottom};
    return layout;
}

PanelImage plot_wave(const WavAudio& audio, const std::string& title, const WavePlotOptions& options) {
    // The size is checked before any surface is allocated.
    if (options.width < kWavePlotMinWidth || options.height < kWavePlotMinHeight || options.width > kWavePlotMaxSide ||
        options.height > kWavePlotMaxSide)
        throw std::invalid_argument("the picture's size lies outside the sizes a plot can have");
    const double duration = audio.sample_rate > 0 ? double(audio.frames()) / audio.sample_rate : 0.0;
    const WavePlotLayout layout = wave_plot_layout(options, audio.channel_count(), audio.sample_rate, duration);

    std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, options.width, options.height));
    std::unique_ptr<cairo_t, CairoFree> context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    // cairo returns objects in an error state rather than null, so this status check catches a
    // surface that could not be made.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot draw an image of this size");
    cairo_select_font_face(cr, plot_font_family().c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kPlotFontSize);

    // The order matters: background, lanes and their grid come first, then the raw pixels over
    // them, then the text last so nothing covers the labels.
    plot_fill(cr, {0, 0, options.width, options.height}, kPlotBackground);
    for (std::size_t i = 0; i < layout.lanes.size(); ++i) {
        plot_fill(cr, layout.lanes[i], kPlotLaneBackground);
        plot_lane_axes(cr, layout, layout.lanes[i], static_cast<int>(i));
    }

    const double first = layout.from_seconds * audio.sample_rate;
    // Uses the spectrogram's width; the lanes share its left and right, so waveform and
    // spectrogram columns match.
    const double per_column =
        (layout.to_seconds - layout.from_seconds) * audio.sample_rate / layout.spectrogram.width();
    {
        PlotPixels pixels(surface.get());
        for (std::size_t i = 0; i < audio.channels.size(); ++i)
            plot_waveform(pixels, layout.lanes[i], audio.channels[i], first, per_column);
        plot_spectrogram(pixels, layout, audio);
        plot_colour_bar(pixels, layout.colour_bar);
    }

    plot_text(cr, plot_heading(audio, title), kPlotLeftMargin, kPlotTitleHeight / 2.0, PlotAnchor::left);
    if (audio.frames() == 0) {
        const Rect& lane = layout.lanes.front();
        plot_text(cr, "no samples", (lane.left + lane.right) / 2.0, (lane.top + lane.bottom) / 2.0 - 8,
                  PlotAnchor::centre);
    }
    // Only the bottom and the width of this rect matter: the time labels go under the last lane,
    // without a caption.
    plot_time_axis(cr, layout, {layout.lanes.back().left, 0, layout.lanes.back().right, layout.lanes.back().bottom},
                   false);
    plot_time_axis(cr, layout, layout.spectrogram, true);
    plot_frequency_axis(cr, layout);
    plot_colour_bar_labels(cr, layout.colour_bar);

    // Flushing finishes cairo's drawing before the memory is read.
    cairo_surface_flush(surface.get());
    PanelImage image;
    image.size = {options.width, options.height};
    image.pixels.resize(static_cast<std::size_t>(options.width) * options.height);
    const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface.get()));
    const int stride = cairo_image_surface_get_stride(surface.get()) / 4;
    for (int y = 0; y < options.height; ++y)
        for (int x = 0; x < options.width; ++x)
            image.pixels[static_cast<std::size_t>(y) * options.width + x] =
                data[static_cast<std::size_t>(y) * stride + x] & 0xFFFFFFu;
    return image;
}

}  // namespace tf
