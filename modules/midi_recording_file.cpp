#include "modules/midi_recording_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tf {

namespace {

void put_be32(std::uint8_t* out, std::uint32_t v) {
    out[0] = static_cast<std::uint8_t>(v >> 24);
    out[1] = static_cast<std::uint8_t>(v >> 16);
    out[2] = static_cast<std::uint8_t>(v >> 8);
    out[3] = static_cast<std::uint8_t>(v);
}

// The file's first 24 bytes for a track of `track_bytes` bytes: a header
// chunk of 8 bytes (format 0, one track, the millisecond division, two zero
// bytes), then the track chunk's identifier and length.
void make_header(std::uint8_t* out, std::uint32_t track_bytes) {
    const std::uint8_t fixed[20] = {'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 0, 0, 1, 0xE7, 0x28, 0, 0, 'M', 'T', 'r', 'k'};
    for (int i = 0; i < 20; ++i) out[i] = fixed[i];
    put_be32(out + 20, track_bytes);
}

}  // namespace

MidiRecordingFile::~MidiRecordingFile() {
    // A recording dropped without Close is still completed: nothing recorded is lost.
    Close();
}

bool MidiRecordingFile::Create(const std::string& path) {
    if (fd_ >= 0) Close();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
    buffer_.assign(kBufferBytes, 0);
    used_ = 0;
    track_bytes_ = 0;
    std::uint8_t header[kHeaderBytes];
    make_header(header, 0);
    return WriteAll(header, sizeof header);
}

bool MidiRecordingFile::Append(std::uint32_t delta_ms, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    // Delta: seven bits a byte, most significant group first, bit 7 on all but the last.
    std::uint8_t bytes[8];
    std::size_t n = 0;
    std::uint8_t groups[5];
    int g = 0;
    do {
        groups[g++] = static_cast<std::uint8_t>(delta_ms & 0x7F);
        delta_ms >>= 7;
    } while (delta_ms != 0 && g < 4);  // a file's quantities hold 28 bits
    while (g > 0) {
        --g;
        bytes[n++] = static_cast<std::uint8_t>(groups[g] | (g > 0 ? 0x80 : 0));
    }
    bytes[n++] = status;
    bytes[n++] = data1;
    const std::uint8_t kind = status & 0xF0;
    if (kind != 0xC0 && kind != 0xD0) bytes[n++] = data2;
    return Put(bytes, n);
}

bool MidiRecordingFile::Close() {
    if (fd_ < 0) return true;
    // The track ends with an End of Track meta event, as readers expect.
    const std::uint8_t end_of_track[4] = {0x00, 0xFF, 0x2F, 0x00};
    bool ok = Put(end_of_track, sizeof end_of_track) && Flush();
    if (ok) {
        std::uint8_t header[kHeaderBytes];
        make_header(header, track_bytes_);
        ok = ::lseek(fd_, 0, SEEK_SET) == 0 && WriteAll(header, sizeof header);
    }
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    return ok;
}

bool MidiRecordingFile::Put(const std::uint8_t* bytes, std::size_t count) {
    if (fd_ < 0) return false;
    if (buffer_.size() - used_ < count && !Flush()) return false;
    for (std::size_t i = 0; i < count; ++i) buffer_[used_ + i] = bytes[i];
    used_ += count;
    track_bytes_ += static_cast<std::uint32_t>(count);
    return true;
}

bool MidiRecordingFile::Flush() {
    const bool ok = WriteAll(buffer_.data(), used_);
    used_ = 0;
    return ok;
}

bool MidiRecordingFile::WriteAll(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd_, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace tf
