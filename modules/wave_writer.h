#pragma once
// Writes a WAVE file as the recorders make it: a 44-byte header (written as
// a placeholder at creation and again with the final sizes at Finish), then
// 16-bit integer or 32-bit float samples, interleaved when stereo.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace tf {

class WaveWriter {
public:
    enum class Format { pcm16, float32 };
    static constexpr int header_bytes = 44;
    // The most data bytes whose sizes the header can still state.
    static constexpr std::uint64_t max_data_bytes = 0xFFFFFFFFull - 36;

    // Creates the file at `path` and writes the placeholder header. False
    // when it cannot be created or written.
    bool Create(const std::string& path, int channels, std::uint32_t sample_rate, Format format);
    // Appends raw sample bytes; false when the write failed.
    bool Write(std::span<const std::uint8_t> bytes);
    // Rewrites the header with the final sizes and closes the file; false
    // when the header could not be written. Nothing happens without a file.
    bool Finish();
    bool is_open() const { return file_ != nullptr; }
    std::uint64_t data_bytes() const { return data_bytes_; }

    // The header for `data_bytes` of data.
    static void MakeHeader(std::uint8_t (&header)[header_bytes], int channels, std::uint32_t sample_rate,
                           Format format, std::uint32_t data_bytes);

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    int channels_ = 1;
    std::uint32_t sample_rate_ = 0;
    Format format_ = Format::pcm16;
    std::uint64_t data_bytes_ = 0;
};

}  // namespace tf
