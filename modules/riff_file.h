#pragma once
// A RIFF chunk reader shared by the wave and SoundFont readers. The caller
// lists the chunks it wants (riff_match requests): a chunk's identifier, the
// RIFF form or LIST type that must hold it, and whether its contents are read
// into a block or only its size and file position are noted. The reader walks
// the first RIFF form of the file, descends into LIST chunks, and fills the
// first chunk met for each request. Every size it meets is checked against
// the chunk that holds it and against the file, so a file that lies about a
// size is refused instead of being read beyond its end.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/readable_file.h"

namespace tf {

// A four-character code as the file stores it, read as a little-endian word:
// riff_fourcc("WAVE") == 0x45564157.
constexpr std::uint32_t riff_fourcc(std::string_view four) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(four[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(four[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(four[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(four[3])) << 24;
}

struct riff_match {
    enum class take : std::uint8_t { contents, position };

    riff_match(std::uint32_t chunk, std::uint32_t container, std::string_view name, take taken,
               std::size_t max_bytes = std::size_t{1} << 20)
        : chunk_id(chunk), container_type(container), display_name(name), how(taken), max_contents(max_bytes) {}

    std::uint32_t chunk_id = 0;        // riff_fourcc("fmt ")
    std::uint32_t container_type = 0;  // the RIFF form or LIST type holding it: riff_fourcc("WAVE")
    std::string_view display_name;     // "Format"
    take how = take::position;
    // Contents: at most this many bytes are read (a chunk may be longer than
    // its reader needs; `size` still tells the stored size).
    std::size_t max_contents;

    // Filled by CRiffFile::Read.
    bool found = false;
    std::uint64_t position = 0;  // file position of the chunk's first data byte
    std::uint32_t size = 0;      // the chunk's size as stored
    std::vector<std::uint8_t> contents;
};

class CRiffFile {
public:
    // LIST chunks nested deeper than this are refused.
    static constexpr int max_depth = 8;

    explicit CRiffFile(ReadableFile& file) : file_(file) {}

    // Walks the file and fills the requests whose chunks it meets (earlier
    // results are cleared first). False when the file is not a RIFF file, is
    // truncated, or holds a chunk that runs past the chunk or file holding it.
    // A missing pad byte after the last chunk of a list is tolerated.
    bool Read(std::span<riff_match> requests);

    // The form type of the RIFF chunk, as a little-endian word; 0 before a read.
    std::uint32_t form_type() const { return form_type_; }
    // What made the last Read fail (for diagnostics); empty after a success.
    const std::string& failure() const { return failure_; }

private:
    bool WalkList(std::uint64_t begin, std::uint64_t end, std::uint32_t container, int depth,
                  std::span<riff_match> requests);
    bool ReadAt(std::uint64_t position, void* dest, std::size_t count);
    bool Fail(std::string_view why);

    ReadableFile& file_;
    std::uint32_t form_type_ = 0;
    std::string failure_;
};

}  // namespace tf
