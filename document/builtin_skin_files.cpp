/*
 * Serves built-in skin files from the build-time table: lookup is a linear scan for an exact path
 * match, giving the stored bytes or none, and the name list copies every path and sorts it.
 */
#include "document/builtin_skin_files.h"

#include <algorithm>

#include "document/builtin_skin_table.h"

namespace tf {

std::optional<std::span<const unsigned char>> builtin_skin_file(std::string_view path) {
  const std::span<const BuiltinSkinEntry> table = builtin_skin_table();
  const auto found = std::find_if(table.begin(), table.end(), [&](const BuiltinSkinEntry& e) { return e.path == path; });
  if (found == table.end()) return std::nullopt;
  return found->bytes;
}

std::vector<std::string> builtin_skin_file_names() {
  std::vector<std::string> names;
  for (const BuiltinSkinEntry& entry : builtin_skin_table()) names.emplace_back(entry.path);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tf
