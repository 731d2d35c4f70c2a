#include "document/builtin_skin_files.h"

namespace tf {

// No skin files are built in yet.
std::optional<std::span<const unsigned char>> builtin_skin_file(std::string_view) { return std::nullopt; }
std::vector<std::string> builtin_skin_file_names() { return {}; }

}  // namespace tf
