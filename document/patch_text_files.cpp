/*
 * Converts a patch's embedded files to and from `file` statements of patch text.
 * print_embedded_files writes each file in one of two forms: a reference to a path, when the path
 * callback gives one, or its bytes in base64 split into child lines. read_embedded_file accepts
 * those two forms plus a bare path, and rebuilds an imbedded_file, reading disk files relative to
 * file_folder. A malformed statement, or a file that cannot be read or is too large, is reported
 * as a PatchTextError carrying the statement's line.
 */
#include "document/patch_text_files.h"

#include <fstream>
#include <iterator>

#include "base/base64.h"
#include "document/embedded_file.h"

namespace tf {

namespace {

// Characters of base64 per line of the text.
constexpr std::size_t line_width = 76;

TextToken file_word(std::string text) { return {std::move(text), false, false}; }
TextToken file_quoted(std::string text) { return {std::move(text), true, false}; }

std::vector<std::uint8_t> read_disk_file(const TextStatement& st, const std::string& path,
                                         const std::string& file_folder) {
    // Absolute paths, or any path when no folder is given, are opened as written; others are
    // joined to the folder. Both callers reject an empty path before calling, which front() relies
    // on.
    const std::string full = path.front() == '/' || file_folder.empty() ? path : join_path(file_folder, path);
    std::ifstream in(full, std::ios::binary);
    if (!in) throw PatchTextError(st.line, "cannot read the file to embed: " + full);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The open check alone misses a read that fails partway through; bad() catches that after the
    // whole file has been pulled in.
    if (in.bad()) throw PatchTextError(st.line, "cannot read the file to embed: " + full);
    // The limit is checked after the whole file is read, so an oversized file is still loaded
    // before it is refused.
    if (bytes.size() > static_cast<std::size_t>(imbedded_file::max_length))
        throw PatchTextError(st.line, "the file to embed is too large: " + full);
    return bytes;
}

std::vector<std::uint8_t> read_base64_block(const TextStatement& st) {
    std::string text;
    // Tokens are joined with nothing between them, so how the base64 was split across lines does
    // not matter.
    for (const TextStatement& line : st.children)
        for (const TextToken& token : line.tokens) text += token.text;
    std::optional<std::vector<std::uint8_t>> bytes = decode_base64(text);
    if (!bytes) throw PatchTextError(st.line, "the file's base64 data is damaged");
    return std::move(*bytes);
}

}  // namespace

std::vector<TextStatement> print_embedded_files(const std::vector<std::unique_ptr<imbedded_file>>& files,
                                                const EmbeddedFilePath& file_path) {
    std::vector<TextStatement> out;
    for (const auto& file : files) {
        TextStatement st;
        st.tokens = {file_word("file"), file_quoted(file->name)};
        // An empty path, or no callback at all, selects the inline base64 form.
        const std::string path = file_path ? file_path(*file) : std::string();
        if (!path.empty()) {
            st.tokens.push_back(file_word("from"));
            st.tokens.push_back(file_quoted(path));
        } else {
            st.tokens.push_back(file_word("base64"));
            st.has_block = true;
            const std::string text = encode_base64(file->data);
            // The encoding is cut into lines of line_width characters, with a shorter last line; a
            // 136-character encoding gives lines of 76 and 60.
            for (std::size_t at = 0; at < text.size(); at += line_width) {
                TextStatement line;
                line.tokens = {file_word(text.substr(at, line_width))};
                st.children.push_back(std::move(line));
            }
        }
        out.push_back(std::move(st));
    }
    return out;
}

std::unique_ptr<imbedded_file> read_embedded_file(const TextStatement& st, const std::string& file_folder) {
    const std::string usage = "'file' takes NAME from PATH, PATH, or NAME base64 { … }";
    // In the bare-path form the file takes the file-name part of the path as its name;
    // print_embedded_files never writes this form.
    if (st.size() == 2 && !st.has_block) {
        const std::string& path = st.word(1);
        if (path.empty()) throw PatchTextError(st.line, usage);
        return std::make_unique<imbedded_file>(std::string(file_name_part(path)), read_disk_file(st, path, file_folder));
    }
    if (st.size() == 4 && st.word(2) == "from" && !st.has_block && !st.word(3).empty())
        return std::make_unique<imbedded_file>(st.word(1), read_disk_file(st, st.word(3), file_folder));
    if (st.size() == 3 && st.word(2) == "base64" && st.has_block)
        return std::make_unique<imbedded_file>(st.word(1), read_base64_block(st));
    throw PatchTextError(st.line, usage);
}

}  // namespace tf
