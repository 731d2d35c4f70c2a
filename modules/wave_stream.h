#pragma once
// What the wave players read from a WAVE file: its layout (format, where the
// sample data lies, the first "smpl" loop), and the stream that fills their
// buffer of float samples from it block by block, wrapping at the loop while
// the gate is held.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "document/readable_file.h"

namespace tf {

struct WaveLayout {
    int format_tag = 0;  // 1 integer PCM, 3 IEEE float (32 bits)
    int channels = 0;    // 1 or 2
    std::uint32_t sample_rate = 0;
    int bits = 0;        // 8 or 16 for PCM, 32 for float
    std::uint64_t data_position = 0;
    std::uint32_t data_size = 0;  // bytes, whole frames only
    // Loop in bytes from the start of the data. Without a usable loop the
    // start is 0 and the end lies beyond the data (data size + 20).
    std::uint32_t loop_start = 0;
    std::uint64_t loop_end = 0;

    int frame_bytes() const { return bits / 8 * channels; }
    int sample_bytes() const { return bits / 8; }
    bool loops() const { return loop_end <= data_size; }
};

enum class WaveLoadError { none, not_valid, multichannel, bit_depth, compression };

// The user's message for a refused file; empty for none.
std::string_view WaveLoadMessage(WaveLoadError error);

// Reads the chunks of a WAVE file and checks that the players can use it.
WaveLoadError ReadWaveLayout(ReadableFile& file, WaveLayout& layout);

// One player's view of its file. The buffer is made by Allocate (build
// thread) and never reallocated, so loading another file and filling the
// buffer allocate nothing. Filling reads from the file: a disk read, or a
// copy for a file held in memory.
class WaveStream {
public:
    static constexpr int buffer_samples = 4096;
    // Frames kept from the previous fill in front of the new ones: the
    // interpolation reads three frames behind and four ahead of its position.
    static constexpr int history_frames = 8;

    // Build thread: makes the buffer.
    void Allocate();
    void Attach(std::unique_ptr<ReadableFile> file, const WaveLayout& layout);
    void Detach();
    bool loaded() const { return file_ != nullptr; }
    const WaveLayout& layout() const { return layout_; }

    // Back to the start of the data with a silent history, then a fill.
    // False when nothing could be read.
    bool Restart(bool gate_high);
    // Keeps the last history frames and reads the following ones; wraps at
    // the loop end while `gate_high`. False when the data was exhausted
    // before this fill (the buffer is then silent).
    bool Refill(bool gate_high);

    // The interleaved buffer: frames() frames of channels() samples.
    const float* samples() const { return buffer_.data(); }
    int frames() const { return frames_; }
    int channels() const { return layout_.channels; }

private:
    void ReadNewFrames(bool gate_high);

    std::unique_ptr<ReadableFile> file_;
    WaveLayout layout_{};
    std::vector<float> buffer_;
    int frames_ = 0;
    std::uint64_t read_position_ = 0;  // bytes from the start of the data
};

}  // namespace tf
