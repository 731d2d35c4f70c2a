#pragma once
// Short-time spectra of a signal for the wave plot: a radix-2 FFT, a
// Hann-windowed STFT that reads levels in dB below full scale, and the colour
// ramp that shows them. Any thread; nothing here is meant for the audio thread.

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace tf {

// In-place forward FFT (no scaling). The size must be a power of two.
void fft_radix2(std::span<std::complex<float>> data);

// The window the spectra use: a periodic Hann window of `size` points.
std::vector<float> hann_window(int size);

// Spectral frames, one per output column: `db` holds `columns` rows of
// `bins` levels (bin k is k * sample_rate / fft_size Hz). A full-scale sine
// that falls on a bin reads 0 dB; silence reads `floor_db`.
struct Spectrogram {
    int columns = 0;
    int bins = 0;  // fft_size / 2 + 1
    int fft_size = 0;
    double sample_rate = 0.0;
    std::vector<float> db;

    float at(int column, int bin) const { return db[static_cast<std::size_t>(column) * bins + bin]; }
    double bin_hz(int bin) const { return bin * sample_rate / fft_size; }
};

constexpr float kSpectrumFloorDb = -160.0f;

// The FFT size for a sample rate: the first power of two at or above 40 ms
// of signal (2048 points at 44.1 and 48 kHz), from 256 to 16384.
int spectrum_fft_size(double sample_rate);

// Column c covers the samples from first + c * span / columns up to the next
// column's start. Its spectrum is that of a frame centred on it; when the
// column spans more than half a frame, frames at most half a frame apart
// cover it and each bin keeps its loudest reading, so that a short event is
// not stepped over (up to 256 frames a column: beyond some hours of audio in
// a picture, the frames thin out). Samples outside `signal` count as silence.
Spectrogram compute_spectrogram(std::span<const float> signal, double sample_rate, int fft_size, double first,
                                double span, int columns);

// The colour of a level on a perceptual ramp (dark violet through orange to
// pale yellow) whose lightness rises steadily: `low_db` and below are the
// darkest, `high_db` and above the lightest. Returns 0xRRGGBB.
std::uint32_t spectrum_colour(float db, float low_db, float high_db);

}  // namespace tf
