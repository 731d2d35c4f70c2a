#pragma once
// Where skin files come from: first a base folder on disk, then the files
// built into the runtime. Paths are relative with forward slashes,
// "default/knob_med.png". Editor thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tf {

class SkinFileSource {
public:
    // The built-in files: the runtime's table unless replaced.
    using BuiltinLookup = std::function<std::optional<std::span<const unsigned char>>(std::string_view path)>;

    // No disk folder; the runtime's built-in files.
    SkinFileSource();
    // The base folder from the environment variable TESSAFORM_SKINS (none
    // when unset or empty): a plug-in never reads relative paths from its
    // host's working directory.
    static SkinFileSource from_environment();

    // An empty folder turns disk lookup off.
    void set_base_folder(std::string folder) { base_folder_ = std::move(folder); }
    const std::string& base_folder() const { return base_folder_; }
    void set_builtin(BuiltinLookup lookup) { builtin_ = std::move(lookup); }

    bool exists(std::string_view path) const;
    // The file's bytes, or none when neither source has it (or it is larger
    // than any skin file may be).
    std::optional<std::vector<std::uint8_t>> read(std::string_view path) const;
    // The path as a user should look for it (with the base folder when set).
    std::string display_path(std::string_view path) const;

private:
    std::optional<std::string> disk_path(std::string_view path) const;

    std::string base_folder_;
    BuiltinLookup builtin_;
};

// True for a relative path of plain names: no empty, "." or ".." part, no
// backslash, no leading slash. Names in a patch build paths; these keep them
// inside the skin folders.
bool is_safe_skin_path(std::string_view path);

}  // namespace tf
