#pragma once
// The skins built into the runtime: files by their path inside the skin
// folder, as "default/knob_med.png" or "default/global.txt".

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tf {

// The file's bytes (static storage), or none when the runtime has no such file.
std::optional<std::span<const unsigned char>> builtin_skin_file(std::string_view path);
// Every built-in path, sorted.
std::vector<std::string> builtin_skin_file_names();

}  // namespace tf
