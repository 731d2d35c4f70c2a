/*
 * Walks the chunks of a RIFF file and fills the caller's requests. Read checks the outer header
 * against the file size, then WalkList steps through each list, recursing into LIST chunks with
 * their type as the new container. Every size is checked against its holder before use, and any
 * failure stores a reason through Fail and stops the whole walk.
 */
#include "modules/riff_file.h"

#include <algorithm>

namespace tf {

namespace {

constexpr std::uint32_t riff_id = riff_fourcc("RIFF");
constexpr std::uint32_t list_id = riff_fourcc("LIST");

std::uint32_t LittleEndian32(const std::uint8_t* b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

}  // namespace

bool CRiffFile::Fail(std::string_view why) {
    failure_.assign(why);
    return false;
}

bool CRiffFile::ReadAt(std::uint64_t position, void* dest, std::size_t count) {
    if (!file_.seek(position)) return false;
    return file_.read(dest, count) == count;
}

bool CRiffFile::Read(std::span<riff_match> requests) {
    failure_.clear();
    form_type_ = 0;
    for (riff_match& r : requests) {
        r.found = false;
        r.position = 0;
        r.size = 0;
        r.contents.clear();
    }
    std::uint8_t header[12];
    if (!ReadAt(0, header, sizeof header)) return Fail("shorter than a RIFF header");
    if (LittleEndian32(header) != riff_id) return Fail("not a RIFF file");
    // The stored size counts from after the size field, so a size of 4, enough for the form type
    // alone, gives an end of 12.
    const std::uint64_t end = 8 + std::uint64_t{LittleEndian32(header + 4)};
    if (end < 12) return Fail("the RIFF chunk is too small to hold its form type");
    if (end > file_.size()) return Fail("the RIFF chunk runs past the end of the file");
    form_type_ = LittleEndian32(header + 8);
    return WalkList(12, end, form_type_, 0, requests);
}

bool CRiffFile::WalkList(std::uint64_t begin, std::uint64_t end, std::uint32_t container, int depth,
                         std::span<riff_match> requests) {
    if (depth > max_depth) return Fail("LIST chunks nested too deeply");
    std::uint64_t position = begin;
    // Fewer than 8 remaining bytes cannot hold a chunk header and are left unread; the break below
    // keeps position at or before end, so this unsigned subtraction does not wrap.
    while (end - position >= 8) {
        std::uint8_t header[8];
        if (!ReadAt(position, header, sizeof header)) return Fail("a chunk header cannot be read");
        const std::uint32_t id = LittleEndian32(header);
        const std::uint32_t size = LittleEndian32(header + 4);
        const std::uint64_t data = position + 8;
        // The size is a 32-bit value added to a 64-bit position, so this sum cannot overflow.
        const std::uint64_t data_end = data + size;
        if (data_end > end) return Fail("a chunk runs past the end of the list holding it");
        if (id == list_id) {
            if (size < 4) return Fail("a LIST chunk too small to hold its type");
            std::uint8_t type[4];
            if (!ReadAt(data, type, sizeof type)) return Fail("a LIST type cannot be read");
            if (!WalkList(data + 4, data_end, LittleEndian32(type), depth + 1, requests)) return false;
        } else {
            for (riff_match& r : requests) {
                // The first matching chunk wins. The loop does not stop at a match, so two
                // requests with the same identifier and container are both filled from that one
                // chunk.
                if (r.found || r.chunk_id != id || r.container_type != container) continue;
                r.found = true;
                r.position = data;
                r.size = size;
                if (r.how == riff_match::take::contents) {
                    r.contents.resize(std::min<std::size_t>(size, r.max_contents));
                    if (!ReadAt(data, r.contents.data(), r.contents.size())) {
                        r.contents.clear();
                        return Fail(std::string("the chunk \"") + std::string(r.display_name) + "\" cannot be read");
                    }
                }
            }
        }
        // Chunks start on even positions: an odd-sized chunk is followed by a pad byte.
        position = data_end + (size & 1u);
        // A chunk of size 5 whose data starts at 20 ends at 25, and the next chunk starts at 26.
        // When that pad byte would lie past end, the walk stops instead.
        if (position > end) break;
    }
    return true;
}

}  // namespace tf
