/*
 * Streams 32-bit float samples into a WAVE file. The constructor opens the file and queues a
 * header with zero sizes, append interleaves each frame's channels into a byte buffer flushed with
 * fwrite, and close flushes, rewrites the header with the final frame count and closes. A failure
 * goes through fail, which discards the file and throws. A null file_ marks the closed state:
 * append and close reject it, and the destructor's discard does nothing once close has cleared it.
 */
#include "host/wav_stream_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#include "modules/wav_file.h"

namespace tf {

namespace {

// Interleaved bytes gathered before one write call.
constexpr std::size_t kStreamBufferBytes = std::size_t(1) << 16;

// Callers zero errno before each call, so an error reported without errno gets generic text.
std::string system_reason(int error) { return error ? std::strerror(error) : "write error"; }

}  // namespace

WavStreamWriter::WavStreamWriter(std::string path, int channels, uint32_t sample_rate)
    : path_(std::move(path)), channels_(channels), sample_rate_(sample_rate) {
    if (channels < 1) throw WavFileError("a WAVE file needs at least one channel");
    const std::vector<uint8_t> header = float_wav_header(channels, sample_rate, 0);
    // Caps the frame count so the data stays within kMaxFloatWavDataBytes; a stereo frame takes 8
    // bytes.
    max_frames_ = kMaxFloatWavDataBytes / (4u * uint64_t(channels));
    errno = 0;
    file_ = std::fopen(path_.c_str(), "wb");
    if (!file_) throw WavFileError("cannot create WAVE file '" + path_ + "': " + system_reason(errno));
    struct stat info {};
    // Decided once at creation: a device or pipe is closed on failure but never removed.
    regular_file_ = fstat(fileno(file_), &info) == 0 && S_ISREG(info.st_mode);
    buffer_.reserve(kStreamBufferBytes);
    // The header leads the buffer and reaches the file with the first flush; close later seeks
    // back and writes it again.
    buffer_.assign(header.begin(), header.end());
}

WavStreamWriter::~WavStreamWriter() { discard(); }

void WavStreamWriter::append(const float* const* channels, std::size_t frames) {
    if (!file_) throw WavFileError("WAVE file '" + path_ + "' is closed");
    // Subtraction instead of addition keeps the test from overflowing; frames_ never passes
    // max_frames_, so it cannot underflow either.
    if (frames > max_frames_ - frames_) fail("the audio is too long for a WAVE file (4 GiB)");
    const std::size_t frame_bytes = 4 * std::size_t(channels_);
    std::size_t done = 0;
    while (done < frames) {
        if (buffer_.size() + frame_bytes > kStreamBufferBytes) flush_buffer();
        // At least one frame per pass, even when a single frame is wider than the buffer. For
        // stereo, an empty buffer takes 8192 frames per pass.
        const std::size_t room = std::max<std::size_t>((kStreamBufferBytes - buffer_.size()) / frame_bytes, 1);
        const std::size_t n = std::min(frames - done, room);
        const std::size_t at = buffer_.size();
        buffer_.resize(at + n * frame_bytes);
        uint8_t* out = buffer_.data() + at;
        for (std::size_t i = done; i < done + n; ++i) {
            for (int c = 0; c < channels_; ++c) {
                // Little-endian, whatever the machine's order.
                const uint32_t bits = std::bit_cast<uint32_t>(channels[c][i]);
                for (int b = 0; b < 4; ++b) *out++ = uint8_t(bits >> (8 * b));
            }
        }
        done += n;
    }
    frames_ += frames;
}

void WavStreamWriter::close() {
    if (!file_) throw WavFileError("WAVE file '" + path_ + "' is closed");
    // The remaining samples go out before the seek, so they follow the data already written.
    flush_buffer();
    const std::vector<uint8_t> header = float_wav_header(channels_, sample_rate_, frames_);
    errno = 0;
    if (std::fseek(file_, 0, SEEK_SET) != 0) fail("cannot go back to the header: " + system_reason(errno));
    if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) fail(system_reason(errno));
    // file_ is cleared before fclose, so a failing close is not repeated by the destructor; this
    // path removes the file itself.
    std::FILE* file = std::exchange(file_, nullptr);
    errno = 0;
    // The data may only reach the disk now: a full disk shows here.
    if (std::fclose(file) != 0) {
        const int error = errno;
        if (regular_file_) std::remove(path_.c_str());
        throw WavFileError("cannot write WAVE file '" + path_ + "': " + system_reason(error));
    }
}

void WavStreamWriter::flush_buffer() {
    if (buffer_.empty()) return;
    errno = 0;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) fail(system_reason(errno));
    buffer_.clear();
}

void WavStreamWriter::fail(const std::string& what) {
    // The message is built before discard runs, which leaves the object closed.
    const std::string text = "cannot write WAVE file '" + path_ + "': " + what;
    discard();
    throw WavFileError(text);
}

// noexcept because the destructor calls it; the result of fclose is ignored, since the file is
// being given up.
void WavStreamWriter::discard() noexcept {
    if (!file_) return;
    std::fclose(std::exchange(file_, nullptr));
    if (regular_file_) std::remove(path_.c_str());
}

}  // namespace tf
