/*
 * Writes a WAVE file in three steps: Create writes a header with zero sizes, Write appends sample
 * bytes and counts them, and Finish seeks back and writes the header again with the counted size.
 * Write after Finish returns false.
 */
#include "modules/wave_writer.h"

#include <algorithm>
#include <cstring>

namespace tf {

namespace {

void Put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

void WaveWriter::MakeHeader(std::uint8_t (&h)[header_bytes], int channels, std::uint32_t sample_rate, Format format,
                            std::uint32_t data_bytes) {
    const std::uint32_t bits = format == Format::float32 ? 32 : 16;
    const auto ch = static_cast<std::uint32_t>(channels);
    std::memcpy(h, "RIFF", 4);
    // 36 is the header minus the 8 bytes of "RIFF" and its size field.
    Put32(h + 4, data_bytes + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, format == Format::float32 ? 3 : 1);
    Put16(h + 22, ch);
    Put32(h + 24, sample_rate);
    // Stereo 16-bit at 44100 Hz gives 176400 bytes a second and 4-byte frames.
    Put32(h + 28, ch * bits * sample_rate / 8);
    Put16(h + 32, ch * bits / 8);
    Put16(h + 34, bits);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, data_bytes);
}

bool WaveWriter::Create(const std::string& path, int channels, std::uint32_t sample_rate, Format format) {
    // Reopening closes any earlier file without rewriting its header.
    file_.reset(std::fopen(path.c_str(), "wb"));
    if (!file_) return false;
    channels_ = channels;
    sample_rate_ = sample_rate;
    format_ = format;
    data_bytes_ = 0;
    std::uint8_t header[header_bytes];
    MakeHeader(header, channels_, sample_rate_, format_, 0);
    return std::fwrite(header, 1, sizeof header, file_.get()) == sizeof header;
}

bool WaveWriter::Write(std::span<const std::uint8_t> bytes) {
    if (!file_) return false;
    if (bytes.empty()) return true;
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file_.get());
    // Counts the bytes that were actually written, even after a partial write.
    data_bytes_ += written;
    return written == bytes.size();
}

bool WaveWriter::Finish() {
    if (!file_) return true;
    std::uint8_t header[header_bytes];
    MakeHeader(header, channels_, sample_rate_, format_,
               static_cast<std::uint32_t>(std::min(data_bytes_, max_data_bytes)));
    bool ok = std::fseek(file_.get(), 0, SEEK_SET) == 0 &&
              std::fwrite(header, 1, sizeof header, file_.get()) == sizeof header;
    // Released before closing so the Closer does not close it a second time. A later Finish finds
    // no file and returns true.
    ok = std::fclose(file_.release()) == 0 && ok;
    return ok;
}

}  // namespace tf
