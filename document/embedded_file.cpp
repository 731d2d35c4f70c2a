/*
 * Reads and writes the record of an embedded file, and holds the text helpers that work on file
 * names that may come from either kind of system. When loading, the stored length is checked
 * against max_length and against the bytes left in the archive before any memory is reserved. The
 * helpers all treat "\" and "/" alike and scan from the end of the name.
 */
#include "document/embedded_file.h"

#include <cctype>

#include "document/doc_ob.h"

namespace tf {

namespace {

bool is_divider(char c) { return c == '\\' || c == '/'; }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

imbedded_file::imbedded_file(std::string file_name, std::vector<std::uint8_t> bytes)
    : name(std::move(file_name)), data(std::move(bytes)) {}

const ArchiveClass& imbedded_file::archive_class() const {
    static const ArchiveClass& cls = archive_class_named("imbedded_file");
    return cls;
}

void imbedded_file::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteText(name);
        ar.WriteInt(length());
        ar.WriteRaw(data.data(), data.size());
        return;
    }
    name = ar.ReadText();
    const std::int32_t count = ar.ReadInt();
    // A negative count would turn into a huge size_t below, so it is refused here along with
    // oversized ones.
    if (count < 0 || count > max_length)
        throw CArchiveException(ArchiveError::generic, "embedded file \"" + name + "\" has an impossible length");
    // The bytes must be there before anything is allocated for them.
    if (static_cast<std::size_t>(count) > ar.bytes_left()) throw CArchiveException(ArchiveError::end_of_file);
    data.resize(static_cast<std::size_t>(count));
    ar.ReadRaw(data.data(), data.size());
}

std::string folder_of(std::string_view path) {
    const std::size_t divider = path.find_last_of("\\/");
    if (divider == std::string_view::npos) return {};
    // A divider at position 0 keeps the root: "/a.wav" gives "/" and "a/b.wav" gives "a".
    return std::string(path.substr(0, divider == 0 ? 1 : divider));
}

std::string_view file_name_part(std::string_view path) {
    const std::size_t divider = path.find_last_of("\\/");
    return divider == std::string_view::npos ? path : path.substr(divider + 1);
}

std::string file_extension(std::string_view name) {
    // The loop stops before index 0, so a leading dot never counts. "a.WAV" finds the dot at i = 2
    // and gives "wav", while ".wav" gives nothing.
    for (std::size_t i = name.size(); i > 1; --i) {
        const char c = name[i - 1];
        if (is_divider(c)) return {};
        if (c == '.') {
            std::string ext(name.substr(i));
            for (char& e : ext) e = lower(e);
            return ext;
        }
    }
    return {};
}

std::string_view without_extension(std::string_view name) {
    for (std::size_t i = name.size(); i > 1; --i) {
        const char c = name[i - 1];
        if (is_divider(c)) break;
        // This uses the same scan as file_extension, so "dir.v2/take" is returned whole because
        // the divider is met first.
        if (c == '.') return name.substr(0, i - 1);
    }
    return name;
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string result(folder);
    // No divider is added to an empty folder, so a bare name stays relative.
    if (!result.empty() && !is_divider(result.back())) result += '/';
    if (!name.empty() && is_divider(name.front())) name.remove_prefix(1);
    result += name;
    return result;
}

std::string safe_plain_name(std::string_view name) {
    const std::string_view plain = file_name_part(name);
    // The folder part is dropped first, so "..\\x.wav" gives "x.wav", while a name that is just
    // ".." is refused.
    if (plain.empty() || plain == "." || plain == "..") return {};
    for (char c : plain)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ':') return {};
    return std::string(plain);
}

bool same_file_name(std::string_view a, std::string_view b) {
    // A length mismatch ends the comparison early. Letters are compared after lower(), and other
    // bytes compare exactly.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

namespace {
// Registering the factory during static initialisation lets the archive create an imbedded_file
// from its class name.
[[maybe_unused]] const bool embedded_file_bound =
    ArchiveClassRegistry::instance().bind("imbedded_file", [] { return std::make_unique<imbedded_file>(); });
}  // namespace

}  // namespace tf
