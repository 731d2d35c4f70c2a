/*
 * Finds the per-user VST 2 plug-in folder from the environment or the home folder, and moves a
 * staged plug-in file into place. A file already at the target is replaced only when forced, or
 * when it is a regular file with exactly the staged file's bytes, so reinstalling the same build
 * passes quietly. Whenever nothing is moved, the staged file is deleted.
 */
#include "tools/vst_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace tf {

namespace {

// Returns the first non-empty entry of a colon-separated list. For example, "::/a:/b" skips the
// empty spans at 0 and 1 and returns "/a". Null, empty or all-colon text gives an empty string.
std::string first_entry(const char* list) {
    if (!list) return {};
    std::string text = list;
    std::size_t start = 0;
    // The loop uses <= so the span after the last colon is also tried. When no colon is left, end
    // becomes size and start moves past it, which ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(':', start), text.size());
        if (end > start) return text.substr(start, end - start);
        start = end + 1;
    }
    return {};
}

std::string home_folder() {
    // A set, non-empty $HOME wins; otherwise the password database entry of the real user is used.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

// Plug-ins are megabytes (a debugging build's hundreds): compared by size
// first, then block by block.
bool same_contents(const std::string& a, const std::string& b) {
    std::error_code ec_a, ec_b;
    // On error file_size returns the same value for both files, so the error codes are checked too
    // and two unreadable files are not taken as equal.
    if (std::filesystem::file_size(a, ec_a) != std::filesystem::file_size(b, ec_b) || ec_a || ec_b) return false;
    std::ifstream in_a(a, std::ios::binary), in_b(b, std::ios::binary);
    std::vector<char> block_a(1 << 16), block_b(1 << 16);
    while (in_a && in_b) {
        in_a.read(block_a.data(), static_cast<std::streamsize>(block_a.size()));
        in_b.read(block_b.data(), static_cast<std::streamsize>(block_b.size()));
        // The last block may be short, so only gcount bytes are compared.
        if (in_a.gcount() != in_b.gcount() ||
            std::memcmp(block_a.data(), block_b.data(), static_cast<std::size_t>(in_a.gcount())) != 0)
            return false;
    }
    // Both streams must have stopped at end of file; a read failure earlier counts as different.
    return in_a.eof() && in_b.eof();
}

}  // namespace

std::string user_vst_folder() {
    for (const char* variable : {"LXVST_PATH", "VST_PATH"})
        if (std::string folder = first_entry(std::getenv(variable)); !folder.empty()) return folder;
    const std::string home = home_folder();
    return home.empty() ? std::string() : home + "/.vst";
}

bool install_plugin_file(const std::string& staged, const std::string& target, bool force, std::string& error) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link still counts as taken. A lookup
    // error, such as no such file, leaves taken false.
    const auto status = std::filesystem::symlink_status(target, ec);
    const bool taken = !ec && std::filesystem::exists(status);
    if (taken && !force) {
        // A target that is not a regular file, or whose check fails, counts as different and is
        // kept.
        const bool same = std::filesystem::is_regular_file(target, ec) && same_contents(target, staged);
        if (!same) {
            std::remove(staged.c_str());
            error = target + " already exists and is a different file; --force replaces it";
            return false;
        }
    }
    // rename overwrites an existing target.
    std::filesystem::rename(staged, target, ec);
    if (ec) {
        std::remove(staged.c_str());
        error = "cannot write " + target + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace tf
