// tessaform dump PATCH.dat: prints a patch archive as patch text.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "document/embedded_file.h"
#include "document/patch_text.h"
#include "document/tessaform_doc.h"
#include "tools/file_bytes.h"

namespace tf {

namespace {

const char* usage = "usage: tessaform dump PATCH.dat [-o PATCH.txt] [--extract DIR]\n";

// Writes each embedded file into `folder` and answers the path the text
// names it by, relative to the text's own folder. A name that is no plain
// file name stays in the text as base64.
class FileExtractor {
public:
    // The text path is made absolute now, so every path returned later is measured from the folder
    // the text will live in, even if that file does not exist yet.
    FileExtractor(std::string folder, const std::string& text_path)
        : folder_(std::move(folder)), text_folder_(std::filesystem::absolute(text_path).parent_path()) {}

    std::string operator()(const imbedded_file& file) {
        std::string name = safe_plain_name(file.name);
        if (name.empty()) {
            std::fprintf(stderr, "tessaform dump: \"%s\" is not a plain file name; its bytes stay in the text\n",
                         file.name.c_str());
            return {};
        }
        // Two files of the same name keep apart: the later one gets a number.
        const std::string stem(without_extension(name));
        const std::string rest = name.substr(stem.size());
        // When "kick.wav" is already taken, the name becomes "kick (2).wav", then "kick (3).wav",
        // and so on until insert succeeds. This relies on one extractor seeing every file of the
        // dump.
        for (int n = 2; !taken_.insert(name).second; ++n) name = stem + " (" + std::to_string(n) + ")" + rest;
        const std::filesystem::path target = std::filesystem::path(folder_) / name;
        write_file_bytes(target.string(), file.data);
        // proximate falls back to the absolute target when no relative path exists. generic_string
        // writes forward slashes.
        return std::filesystem::proximate(std::filesystem::absolute(target), text_folder_).generic_string();
    }

private:
    std::string folder_;
    std::filesystem::path text_folder_;
    // Every name written so far by this extractor, used to keep later files apart.
    std::set<std::string> taken_;
};

}  // namespace

// Exit codes are 0 after printing, 2 for a usage error, and 1 when the archive does not load or
// the extract folder cannot be made.
int run_dump(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::printf("%sPrints the patch archive as patch text (docs/patch-text.md). The patch's\n"
                    "embedded files are printed in the text, or with --extract written to DIR\n"
                    "and named in the text by their path.\n",
                    usage);
        return 0;
    }
    std::string input, output, extract;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-o") && i + 1 < argc) output = argv[++i];
        else if (!std::strcmp(argv[i], "--extract") && i + 1 < argc) extract = argv[++i];
        else if (input.empty() && argv[i][0] != '-') input = argv[i];
        else {
            std::fprintf(stderr, "tessaform dump: unexpected argument '%s'\n%s", argv[i], usage);
            return 2;
        }
    }
    if (input.empty()) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    const auto bytes = read_file_bytes(input);
    CTessaformDocVST doc;
    // load reports failure through result.ok and result.error instead of throwing.
    const auto result = doc.load(bytes);
    if (!result.ok) {
        std::fprintf(stderr, "tessaform dump: %s: %s\n", input.c_str(), result.error.c_str());
        return 1;
    }
    // Without --extract, file_path stays default-constructed. With it, the extractor is assigned
    // into it.
    EmbeddedFilePath file_path;
    if (!extract.empty()) {
        std::error_code error;
        // The error code is ignored because the folder may already exist. is_directory below
        // decides.
        std::filesystem::create_directories(extract, error);
        if (!std::filesystem::is_directory(extract)) {
            std::fprintf(stderr, "tessaform dump: cannot make the folder %s\n", extract.c_str());
            return 1;
        }
        // Without -o the text goes to standard output, so "./patch.txt" stands in the current
        // folder and paths are made relative to it.
        file_path = FileExtractor(extract, output.empty() ? std::string("./patch.txt") : output);
    }
    const std::string text = dump_patch_text(doc, file_path);
    // Raw bytes go to standard output, with no newline added.
    if (output.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
    else write_file_text(output, text);
    return 0;
}

}  // namespace tf
