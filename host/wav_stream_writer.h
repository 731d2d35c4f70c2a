#pragma once
// Writes a 32-bit float WAVE file while the audio is still coming: the header
// first with sizes of zero, then the frames block by block, and the sizes at
// close. The bytes are those encode_wav_float32 makes of the whole audio. A
// file that was not closed successfully is removed, so that a failed render
// leaves nothing that looks finished.
//
// Threads: one thread (a render's user-interface thread); it does file I/O,
// so it is never called from a rendering thread.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tf {

class WavStreamWriter {
public:
    // Creates `path` (emptying a file of that name) and writes the header.
    // Throws WavFileError with the system's reason.
    WavStreamWriter(std::string path, int channels, uint32_t sample_rate);
    // Without a successful close(), closes and removes what was written.
    ~WavStreamWriter();
    WavStreamWriter(const WavStreamWriter&) = delete;
    WavStreamWriter& operator=(const WavStreamWriter&) = delete;

    // Appends `frames` frames; channels[k] points at channel k's samples.
    // Throws WavFileError when the file refuses them (a full disk) or would
    // grow past the 4 GiB a WAVE file can hold; the file is then removed.
    void append(const float* const* channels, std::size_t frames);
    // Writes the sizes into the header and closes the file. Throws
    // WavFileError (the file is then removed).
    void close();

    uint64_t frames() const { return frames_; }
    const std::string& path() const { return path_; }

private:
    [[noreturn]] void fail(const std::string& what);
    void flush_buffer();
    void discard() noexcept;

    std::string path_;
    std::FILE* file_ = nullptr;
    int channels_ = 0;
    uint32_t sample_rate_ = 0;
    uint64_t frames_ = 0;
    uint64_t max_frames_ = 0;
    bool regular_file_ = false;  // only a regular file is removed on failure, never a device
    std::vector<uint8_t> buffer_;  // interleaved little-endian samples waiting to be written
};

}  // namespace tf
