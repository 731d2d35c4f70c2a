/*
 * Gets the archive bytes of a patch from a path in one of three forms, tried in this order: a name
 * ending in .txt is compiled as patch text, a path that looks like a plug-in library yields the
 * patch it carries, and anything else is read as an archive file. load_patch_document then loads
 * those bytes into a new document and reports failures as std::runtime_error.
 */
#include "tools/patch_input.h"

#include <stdexcept>

#include "document/patch_source.h"
#include "document/patch_text.h"
#include "document/tessaform_doc.h"
#include "host/plugin_library.h"
#include "tools/file_bytes.h"
#include "tools/plugin_runtime.h"

namespace tf {

namespace {

bool named_as_text(const std::string& path) {
    // At least one character must come before the suffix, and the comparison is case-sensitive, so
    // neither ".txt" alone nor "a.TXT" counts as patch text.
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0;
}

}  // namespace

std::vector<std::uint8_t> read_patch_archive(const std::string& path) {
    if (named_as_text(path)) {
        try {
            // The text's own folder is passed along with it to the compiler.
            return compile_patch_text(read_file_text(path), folder_of(path))->write();
        } catch (const PatchTextError& e) {
            throw std::runtime_error(std::string("the patch text cannot be compiled: ") + e.what());
        }
    }
    if (looks_like_library(path)) {
        const PatchOrigin origin = bundled_patch_origin(path);
        auto stream = load_patch_stream(origin.library_path, origin.embedded);
        // A library that carries no patch is an error rather than an empty archive.
        if (!stream) throw std::runtime_error("the plug-in carries no patch");
        return std::move(*stream);
    }
    return read_file_bytes(path);
}

std::unique_ptr<CTessaformDocVST> load_patch_document(const std::string& path) {
    const std::vector<std::uint8_t> bytes = read_patch_archive(path);
    auto document = std::make_unique<CTessaformDocVST>();
    const auto loaded = document->load(bytes);
    if (!loaded.ok) throw std::runtime_error(loaded.error);
    // A load that succeeds but yields no root is still rejected, so callers can rely on root()
    // being set.
    if (!document->root()) throw std::runtime_error("the patch holds no modules");
    return document;
}

}  // namespace tf
