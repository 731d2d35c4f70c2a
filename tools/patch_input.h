#pragma once
// The patch a command works on, whatever form the user names it in: patch
// text (".txt"), a patch archive, or a bundled plug-in library that carries
// one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tf {

class CTessaformDocVST;

// The archive bytes of the patch at `path`: patch text compiled, the patch a
// plug-in library carries, or the file as it is. Throws std::runtime_error
// saying why the patch cannot be had.
std::vector<std::uint8_t> read_patch_archive(const std::string& path);

// The document of that patch, loaded as the plug-in loads it (post-load
// passes run). Throws std::runtime_error with the reader's reason.
std::unique_ptr<CTessaformDocVST> load_patch_document(const std::string& path);

}  // namespace tf
