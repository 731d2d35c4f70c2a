/*
 * Computes and colours short-time spectra. compute_spectrogram windows frames of the signal with
 * hann_window and transforms each with fft_radix2. For every output column it keeps each bin's
 * loudest magnitude, then converts that to dB. spectrum_fft_size picks a transform length from the
 * sample rate, and spectrum_colour maps a level onto a fixed colour table.
 */
#include "editor/spectrogram.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tf {

void fft_radix2(std::span<std::complex<float>> data) {
    const std::size_t n = data.size();
    // Bit-reversed order first, then butterflies of growing length.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        // j carries the bit-reversed count of i, adding from the top bit down. Example: with n =
        // 8, i = 1 gives j = 4.
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        // Swapping only when i < j exchanges each pair once.
        if (i < j) std::swap(data[i], data[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::size_t half = len / 2;
        for (std::size_t k = 0; k < half; ++k) {
            // Twiddles in double: the error of a repeated float product grows with the size.
            const double angle = -2.0 * std::numbers::pi * double(k) / double(len);
            const std::complex<float> w(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
            for (std::size_t i = k; i < n; i += len) {
                // Each butterfly joins two half-length transforms into entries k and k + half of a
                // block.
                const std::complex<float> odd = data[i + half] * w;
                data[i + half] = data[i] - odd;
                data[i] += odd;
            }
        }
    }
}

std::vector<float> hann_window(int size) {
    // A negative size gives an empty window; a size of 0 skips the loop, so nothing divides by
    // zero.
    std::vector<float> w(static_cast<std::size_t>(std::max(size, 0)));
    // Dividing by size rather than size − 1 makes the window periodic.
    for (int i = 0; i < size; ++i) w[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / size));
    return w;
}

int spectrum_fft_size(double sample_rate) {
    int n = 256;
    while (n < 16384 && n < sample_rate * 0.04) n *= 2;
    return n;
}

Spectrogram compute_spectrogram(std::span<const float> signal, double sample_rate, int fft_size, double first,
                                double span, int columns) {
    Spectrogram s;
    s.columns = std::max(columns, 0);
    s.fft_size = fft_size;
    s.bins = fft_size / 2 + 1;
    s.sample_rate = sample_rate;
    // Every cell starts at the floor, so the early return still hands back a full grid of silence.
    s.db.assign(static_cast<std::size_t>(s.columns) * s.bins, kSpectrumFloorDb);
    if (s.columns == 0 || fft_size < 2) return s;

    const std::vector<float> window = hann_window(fft_size);
    double window_sum = 0.0;
    for (float w : window) window_sum += w;
    // A sine of amplitude A on a bin gives |X| = A * sum(w) / 2.
    const double to_amplitude = 2.0 / window_sum;

    const double per_column = span / s.columns;
    // Example: 441000 samples over 100 columns is 4410 a column. With 2048 points that is
    // ceil(4410 / 1024) = 5 frames.
    const int frames_per_column = std::clamp(static_cast<int>(std::ceil(per_column / (fft_size / 2.0))), 1, 256);
    std::vector<std::complex<float>> frame(static_cast<std::size_t>(fft_size));
    std::vector<double> loudest(static_cast<std::size_t>(s.bins));
    const auto length = static_cast<std::int64_t>(signal.size());
    for (int c = 0; c < s.columns; ++c) {
        std::fill(loudest.begin(), loudest.end(), 0.0);
        for (int f = 0; f < frames_per_column; ++f) {
            // With 5 frames, the centres sit at 0.1, 0.3, 0.5, 0.7 and 0.9 of the column's width.
            const double centre = first + per_column * (c + (f + 0.5) / frames_per_column);
            // The frame starts half a frame before its centre. Positions stay 64-bit and may be
            // negative; those samples read as zero below.
            const auto start = static_cast<std::int64_t>(std::floor(centre)) - fft_size / 2;
            for (int i = 0; i < fft_size; ++i) {
                const std::int64_t at = start + i;
                frame[i] = (at >= 0 && at < length) ? signal[static_cast<std::size_t>(at)] * window[i] : 0.0f;
            }
            fft_radix2(frame);
            // Only bins 0 to fft_size / 2 are kept; for a real signal the upper half mirrors them.
            for (int k = 0; k < s.bins; ++k) loudest[k] = std::max(loudest[k], double(std::abs(frame[k])));
        }
        float* row = s.db.data() + static_cast<std::size_t>(c) * s.bins;
        for (int k = 0; k < s.bins; ++k) {
            const double amplitude = loudest[k] * to_amplitude;
            // Amplitude 1 gives 0 dB and 0.5 gives about −6 dB. Anything quieter than the floor is
            // held at the floor.
            row[k] = amplitude > 0.0 ? std::max(kSpectrumFloorDb, static_cast<float>(20.0 * std::log10(amplitude)))
                                     : kSpectrumFloorDb;
        }
    }
    return s;
}

std::uint32_t spectrum_colour(float db, float low_db, float high_db) {
    // Eleven evenly spaced stops of a ramp from near black to pale yellow
    // whose lightness rises at every step.
    static constexpr std::array<std::uint32_t, 11> stops = {0x000004, 0x160B39, 0x420A68, 0x6A176E, 0x932667, 0xBC3754,
                                                            0xDD513A, 0xF37819, 0xFCA50A, 0xF6D746, 0xFCFFA4};
    const float t = std::clamp((db - low_db) / (high_db - low_db), 0.0f, 1.0f);
    if (!(t >= 0.0f)) return stops.front();  // NaN
    // Example: t = 0.55 gives at = 5.5, which is halfway between stops 5 and 6.
    const float at = t * (stops.size() - 1);
    // At t = 1, at is 10; the cap holds i at 9 with f = 1, so the result is exactly the last stop.
    const auto i = std::min(static_cast<std::size_t>(at), stops.size() - 2);
    const float f = at - static_cast<float>(i);
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const float a = static_cast<float>((stops[i] >> shift) & 0xFF);
        const float b = static_cast<float>((stops[i + 1] >> shift) & 0xFF);
        // Each channel is interpolated on its own and rounded to the nearest integer.
        out |= static_cast<std::uint32_t>(std::lround(a + (b - a) * f)) << shift;
    }
    return out;
}

}  // namespace tf
