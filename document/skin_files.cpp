/*
 * Looks up skin files by relative path, first under a base folder on disk, then in the built-in
 * table. exists and read first check the path with is_safe_skin_path, then disk_path joins it to
 * the folder. A disk file that is missing, not regular, unreadable or too large falls through to
 * the built-in table.
 */
#include "document/skin_files.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "document/builtin_skin_files.h"

namespace tf {

namespace {

// No skin file is larger than this (a 16M-pixel image as an uncompressed BMP).
constexpr long kMaxSkinFileBytes = 80L << 20;

bool is_regular_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool is_safe_skin_path(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    // Loops while start ≤ size, so a trailing slash leaves an empty last part and is refused.
    // "a//b" and "a/../b" are refused the same way.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

SkinFileSource::SkinFileSource() : builtin_(builtin_skin_file) {}

SkinFileSource SkinFileSource::from_environment() {
    SkinFileSource source;
    // An empty value sets an empty folder, which keeps disk lookup off.
    if (const char* folder = std::getenv("TESSAFORM_SKINS")) source.set_base_folder(folder);
    return source;
}

std::optional<std::string> SkinFileSource::disk_path(std::string_view path) const {
    if (base_folder_.empty()) return std::nullopt;
    std::string full = base_folder_;
    // Adds the separator only when the folder lacks one.
    if (full.back() != '/') full += '/';
    full += path;
    return full;
}

bool SkinFileSource::exists(std::string_view path) const {
    if (!is_safe_skin_path(path)) return false;
    if (auto full = disk_path(path); full && is_regular_file(*full)) return true;
    return builtin_ && builtin_(path).has_value();
}

std::optional<std::vector<std::uint8_t>> SkinFileSource::read(std::string_view path) const {
    if (!is_safe_skin_path(path)) return std::nullopt;
    if (auto full = disk_path(path); full && is_regular_file(*full)) {
        if (std::FILE* file = std::fopen(full->c_str(), "rb")) {
            std::vector<std::uint8_t> bytes;
            // The size comes from seeking to the end. A failed seek or tell, or a size above the
            // limit, sends the lookup to the built-in table.
            bool ok = std::fseek(file, 0, SEEK_END) == 0;
            const long size = ok ? std::ftell(file) : -1;
            ok = ok && size >= 0 && size <= kMaxSkinFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
            if (ok) {
                bytes.resize(static_cast<std::size_t>(size));
                ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
            }
            std::fclose(file);
            // A short read also falls through, instead of returning part of the file.
            if (ok) return bytes;
        }
    }
    if (builtin_) {
        // The built-in bytes are copied into a vector the caller owns.
        if (auto bytes = builtin_(path)) return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
    }
    return std::nullopt;
}

std::string SkinFileSource::display_path(std::string_view path) const {
    // The path is not checked here; this only builds text to show.
    if (auto full = disk_path(path)) return *full;
    return std::string(path);
}

}  // namespace tf
