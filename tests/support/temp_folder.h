#pragma once
// The tests' scratch folder: a new folder of its own under the system's
// temporary directory, removed with its contents when the object goes. Its
// name is made unique by mkdtemp, so that tests running side by side (ctest
// -j, or two folders in one test) never share one.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tf::test {

class TempFolder {
public:
    // `tag` starts the folder's name, so that a folder left behind by a
    // crashed test tells where it came from.
    explicit TempFolder(std::string_view tag = "tf") {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tag) + "_XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder from " + pattern);
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }
    // The full name of a file in the folder.
    std::string file(std::string_view relative) const { return (path_ / relative).string(); }

    // Writes `bytes` at the relative path, making its folders; returns the
    // file's full name.
    std::string write(std::string_view relative, const std::vector<std::uint8_t>& bytes) const {
        const std::filesystem::path full = path_ / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + full.string());
        return full.string();
    }
    std::string write_text(std::string_view relative, std::string_view text) const {
        return write(relative, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

private:
    std::filesystem::path path_;
};

}  // namespace tf::test
