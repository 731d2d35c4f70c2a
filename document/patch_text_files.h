#pragma once
// The embedded files of a patch in patch text:
//     file "Kick.wav" from "samples/kick.wav"   # read from disk when compiled
//     file "samples/kick.wav"                   # the same, named by its file-name part
//     file "Kick.wav" base64 { … }              # the bytes in the text itself

#include <memory>
#include <string>
#include <vector>

#include "document/patch_text.h"
#include "document/text_tree.h"

namespace tf {

class imbedded_file;

std::vector<TextStatement> print_embedded_files(const std::vector<std::unique_ptr<imbedded_file>>& files,
                                                const EmbeddedFilePath& file_path);
// Builds the file a `file` statement names. Throws PatchTextError.
std::unique_ptr<imbedded_file> read_embedded_file(const TextStatement& st, const std::string& file_folder);

}  // namespace tf
