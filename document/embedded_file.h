#pragma once
// A file a patch carries with it (a sample, a MIDI file, a SoundFont or any
// other file), stored in the document header before the root container, and
// the text operations on the file names that come with such files. Names may
// have been made on another system: both "\" and "/" divide folders when a
// name is reduced to its file-name part.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/archive.h"

namespace tf {

class imbedded_file : public ArchiveObject {
public:
    // Embedded files larger than this are refused when read: a patch is held
    // whole in memory, and a length beyond this is a damaged record.
    static constexpr std::int32_t max_length = 512 * 1024 * 1024;

    imbedded_file() = default;
    imbedded_file(std::string file_name, std::vector<std::uint8_t> bytes);

    const ArchiveClass& archive_class() const override;
    // The record: the name, the length as an int, then exactly that many bytes.
    void Serialize(CArchive& ar) override;

    std::string name;  // as given when the file was embedded; may include a folder
    std::vector<std::uint8_t> data;
    std::int32_t length() const { return static_cast<std::int32_t>(data.size()); }
};

// The folder part of a path, without its last divider; empty for a bare name.
std::string folder_of(std::string_view path);
// The text after the last "\" or "/"; the whole text when it has neither.
std::string_view file_name_part(std::string_view path);
// Scanning back from the last character towards the second, the text after
// the first "." met, in lower case; empty when a folder divider comes first
// or there is no "." (so ".wav" has no extension).
std::string file_extension(std::string_view name);
// The text before the "." that file_extension uses; the whole text when none.
std::string_view without_extension(std::string_view name);
// folder, a "/" unless it ends with a divider, then name without one
// leading divider.
std::string join_path(std::string_view folder, std::string_view name);
// The plain file name an embedded file may be written or found under: its
// file-name part, or empty when that is no safe name on its own ("", ".",
// "..", a drive such as "C:", or a name holding control characters).
std::string safe_plain_name(std::string_view name);
// Case-insensitive equality of two names (ASCII letters; other bytes as they are).
bool same_file_name(std::string_view a, std::string_view b);

}  // namespace tf
