#include "tools/vst_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace tf {

namespace {

std::string first_entry(const char* list) {
    if (!list) return {};
    std::string text = list;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(':', start), text.size());
        if (end > start) return text.substr(start, end - start);
        start = end + 1;
    }
    return {};
}

std::string home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

std::vector<char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    const auto status = std::filesystem::symlink_status(target, ec);
    const bool taken = !ec && std::filesystem::exists(status);
    if (taken && !force) {
        const bool same = std::filesystem::is_regular_file(target, ec) && file_bytes(target) == file_bytes(staged);
        if (!same) {
            std::remove(staged.c_str());
            error = target + " already exists and is a different file; --force replaces it";
            return false;
        }
    }
    std::filesystem::rename(staged, target, ec);
    if (ec) {
        std::remove(staged.c_str());
        error = "cannot write " + target + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace tf
