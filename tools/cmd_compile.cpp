// tessaform compile PATCH.txt -o PATCH.dat: builds a patch archive from patch text.

#include <cstdio>
#include <cstring>
#include <string>

#include "document/embedded_file.h"
#include "document/patch_text.h"
#include "document/tessaform_doc.h"
#include "tools/file_bytes.h"

namespace tf {

// Exit codes are 0 after writing the archive, 2 for a usage error, and 1 for a PatchTextError.
int run_compile(int argc, char** argv) {
    const char* usage = "usage: tessaform compile PATCH.txt -o PATCH.dat\n";
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::printf("%sBuilds a patch archive from patch text (docs/patch-text.md).\n", usage);
        return 0;
    }
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        // A trailing "-o" with no value fails the first test and also the second, because it
        // starts with '-', so it lands in the error branch. A second input name does the same.
        if (!std::strcmp(argv[i], "-o") && i + 1 < argc) output = argv[++i];
        else if (input.empty() && argv[i][0] != '-') input = argv[i];
        else {
            std::fprintf(stderr, "tessaform compile: unexpected argument '%s'\n%s", argv[i], usage);
            return 2;
        }
    }
    if (input.empty() || output.empty()) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    std::unique_ptr<CTessaformDocVST> doc;
    try {
        // Only PatchTextError is caught here. Any other exception leaves run_compile uncaught.
        doc = compile_patch_text(read_file_text(input), folder_of(input));
    } catch (const PatchTextError& e) {
        std::fprintf(stderr, "tessaform compile: %s: %s\n", input.c_str(), e.what());
        return 1;
    }
    // The archive bytes come from the compiled document's write().
    write_file_bytes(output, doc->write());
    return 0;
}

}  // namespace tf
