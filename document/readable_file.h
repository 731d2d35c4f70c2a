#pragma once
// A file opened for reading, on disk or held in memory. The file readers of
// the modules (wave files, MIDI files, SoundFonts) read through this, so an
// embedded file and a disk file are read alike. Each object has its own read
// position; a memory file reads its bytes in place and never owns them.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace tf {

class ReadableFile {
public:
    virtual ~ReadableFile() = default;
    // Copies up to `count` bytes from the read position; returns the number
    // copied (fewer only at the end of the file or on a read error).
    virtual std::size_t read(void* dest, std::size_t count) = 0;
    // Moves the read position; false (position unchanged) beyond the end.
    virtual bool seek(std::uint64_t position) = 0;
    virtual std::uint64_t position() const = 0;
    virtual std::uint64_t size() const = 0;
    // The whole file's bytes when it is held in memory; empty for a disk file.
    virtual std::span<const std::uint8_t> bytes_in_memory() const { return {}; }
};

class MemoryFile final : public ReadableFile {
public:
    explicit MemoryFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t read(void* dest, std::size_t count) override;
    bool seek(std::uint64_t position) override;
    std::uint64_t position() const override { return position_; }
    std::uint64_t size() const override { return bytes_.size(); }
    std::span<const std::uint8_t> bytes_in_memory() const override { return bytes_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

class DiskFile final : public ReadableFile {
public:
    // Null when the path cannot be opened for reading (or is a folder).
    static std::unique_ptr<DiskFile> open(const std::string& path);
    ~DiskFile() override;
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    std::size_t read(void* dest, std::size_t count) override;
    bool seek(std::uint64_t position) override;
    std::uint64_t position() const override { return position_; }
    std::uint64_t size() const override { return size_; }

private:
    DiskFile(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {}
    std::FILE* file_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
};

}  // namespace tf
