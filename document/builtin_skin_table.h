#pragma once
// The table behind builtin_skin_file: made at build time from the files under
// skins/ (cmake/embed_skin_files.cmake writes its definition).

#include <span>
#include <string_view>

namespace tf {

struct BuiltinSkinEntry {
  std::string_view path;  // relative to the skins folder, '/' separated
  std::span<const unsigned char> bytes;
};

// Every built-in skin file, sorted by path; static storage.
std::span<const BuiltinSkinEntry> builtin_skin_table();

}  // namespace tf
