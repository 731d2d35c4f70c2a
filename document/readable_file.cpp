/*
 * Implements the two readable files: a memory file copies from its span, clamping reads to what
 * remains, and a disk file wraps a binary stdio handle, counting its position itself.
 */
#include "document/readable_file.h"

#include <sys/stat.h>

#include <cstring>

namespace tf {

std::size_t MemoryFile::read(void* dest, std::size_t count) {
    // Seek refuses positions past the end and reads are clamped, so this never wraps; at the end
    // it is 0 and read returns 0.
    const std::size_t available = bytes_.size() - position_;
    if (count > available) count = available;
    if (count != 0) std::memcpy(dest, bytes_.data() + position_, count);
    position_ += count;
    return count;
}

bool MemoryFile::seek(std::uint64_t position) {
    if (position > bytes_.size()) return false;
    position_ = static_cast<std::size_t>(position);
    return true;
}

std::unique_ptr<DiskFile> DiskFile::open(const std::string& path) {
    if (path.empty()) return nullptr;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return nullptr;
    struct stat info {};
    // A folder or other non-regular file is refused and its handle closed.
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return std::unique_ptr<DiskFile>(new DiskFile(file, static_cast<std::uint64_t>(info.st_size)));
}

DiskFile::~DiskFile() { std::fclose(file_); }

std::size_t DiskFile::read(void* dest, std::size_t count) {
    const std::size_t got = std::fread(dest, 1, count, file_);
    position_ += got;
    return got;
}

bool DiskFile::seek(std::uint64_t position) {
    // Checked against the size taken at open, so seeking exactly to the end succeeds.
    if (position > size_) return false;
    if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) return false;
    position_ = position;
    return true;
}

}  // namespace tf
