#pragma once
// The file a "MIDI Recorder" writes: a format 0 Standard MIDI File with one
// track whose ticks are milliseconds (the division word 0xE728: 25 frames per
// second of 40 ticks). The header is written as a placeholder when the file
// is made and completed with the track's length when it is closed.
//
// Events collect in a buffer reserved when the file is made, so appending
// neither allocates nor locks; a full buffer is handed to the system with one
// write call.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tf {

class MidiRecordingFile {
public:
    static constexpr std::size_t kBufferBytes = 64 * 1024;
    static constexpr std::size_t kHeaderBytes = 24;  // "MThd" chunk and the track chunk's header

    MidiRecordingFile() = default;
    ~MidiRecordingFile();
    MidiRecordingFile(const MidiRecordingFile&) = delete;
    MidiRecordingFile& operator=(const MidiRecordingFile&) = delete;

    // Creates (or empties) the file and writes the placeholder header. False
    // when the file cannot be made. Build thread.
    bool Create(const std::string& path);
    // Appends one channel message after `delta_ms` milliseconds; one data
    // byte for program change and channel pressure. False when a write
    // failed. Audio thread: no allocation, no lock.
    bool Append(std::uint32_t delta_ms, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    // Ends the track, writes the final header and closes. False when a write
    // failed (the file is closed all the same). Build thread.
    bool Close();

    bool is_open() const { return fd_ >= 0; }
    // Bytes of track data so far (delta times and messages).
    std::uint32_t track_bytes() const { return track_bytes_; }

private:
    bool Put(const std::uint8_t* bytes, std::size_t count);
    bool Flush();
    bool WriteAll(const std::uint8_t* bytes, std::size_t count);

    int fd_ = -1;
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0;
    std::uint32_t track_bytes_ = 0;
};

}  // namespace tf
