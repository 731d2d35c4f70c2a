#pragma once
// Patch text: a readable, editable form of a patch document. dump_patch_text
// prints a document; compile_patch_text builds one back. Writing the compiled
// document gives the same archive bytes as the document that was printed, for
// any archive at the current version whose classes this build can read. The
// format is described in docs/patch-text.md.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace tf {

class CTessaformDocVST;
class imbedded_file;

class PatchTextError : public std::runtime_error {
public:
    PatchTextError(int line, const std::string& what);
    int line() const { return line_; }

private:
    int line_;
};

// Prints the document. Throws PatchTextError for a document it cannot print
// (an object of a class the text has no statement for, a wire without ends).
// `file_path`, when given, is asked for each embedded file: a non-empty
// answer is printed as the file's `from` path (the caller has put the file
// there); an empty one prints the file's bytes in the text.
using EmbeddedFilePath = std::function<std::string(const imbedded_file&)>;
std::string dump_patch_text(const CTessaformDocVST& doc, const EmbeddedFilePath& file_path = {});

// Builds a document from patch text. Throws PatchTextError naming the line.
// The document is as it would be stored: no post-load pass has run on it.
// `file_folder`: the folder that embedded files' `from` paths are relative
// to (the text file's own folder); empty for the working folder.
std::unique_ptr<CTessaformDocVST> compile_patch_text(const std::string& text, const std::string& file_folder = {});

}  // namespace tf
