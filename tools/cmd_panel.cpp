// tessaform panel PATCH|PLUGIN.so [-o panel.png]: the plug-in's panel as the
// editor would show it, painted without a display.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "document/container.h"
#include "document/patch_source.h"
#include "document/tessaform_doc.h"
#include "editor/panel_snapshot.h"
#include "editor/panel_view.h"
#include "host/plugin_library.h"
#include "tools/file_bytes.h"
#include "tools/plugin_runtime.h"

namespace tf {

namespace {

constexpr const char* USAGE = "usage: tessaform panel PATCH.dat|PLUGIN.so [--program N] [--size WxH] -o PANEL.png\n";

// Parses WIDTHxHEIGHT. For "800x600", w is 800, the separator is 'x' and h is 600. Both sides must
// lie from 1 to 16384, and on any failure size is left unchanged.
bool parse_size(const char* text, Size& size) {
    int w = 0, h = 0;
    char x = 0;
    if (std::sscanf(text, "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 1 || h < 1 || w > 16384 ||
        h > 16384)
        return false;
    size = {w, h};
    return true;
}

}  // namespace

int run_panel(int argc, char** argv) {
    // Help is recognized only when it is the sole argument; anywhere else "--help" starts with '-'
    // and is rejected as an unexpected argument.
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::printf("%s"
                    "Paints the panel of a patch archive, or of a plug-in that carries one, as\n"
                    "the editor window shows it, and writes it as a PNG image.\n"
                    "  --program N   the program whose values the controls show (default 0)\n"
                    "  --size WxH    the window size (default: the size the panel asks for)\n",
                    USAGE);
        return 0;
    }
    std::string input, output;
    int program = 0;
    // Stays 0 by 0 unless --size is given, so the view keeps the size the panel asks for.
    Size size{};
    for (int i = 1; i < argc; ++i) {
        // An option given as the last argument has no value, so it falls through the checks below
        // and is reported as unexpected.
        if (!std::strcmp(argv[i], "-o") && i + 1 < argc) {
            output = argv[++i];
        } else if (!std::strcmp(argv[i], "--program") && i + 1 < argc) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            // The whole text must be a number: *end is nonzero when anything follows the digits,
            // as in "5a".
            if (*end || n < 0 || n > 127) {
                std::fprintf(stderr, "tessaform panel: --program takes a number from 0 to 127\n");
                return 2;
            }
            program = static_cast<int>(n);
        } else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            if (!parse_size(argv[++i], size)) {
                std::fprintf(stderr, "tessaform panel: --size takes WIDTHxHEIGHT, as 800x600\n");
                return 2;
            }
        } else if (input.empty() && argv[i][0] != '-') {
            input = argv[i];
        } else {
            std::fprintf(stderr, "tessaform panel: unexpected argument '%s'\n%s", argv[i], USAGE);
            return 2;
        }
    }
    if (input.empty() || output.empty()) {
        std::fprintf(stderr, "%s", USAGE);
        return 2;
    }
    try {
        std::vector<std::uint8_t> bytes;
        // A plug-in library carries its patch inside it, so the patch bytes come from its embedded
        // stream rather than from the file's own contents.
        if (looks_like_library(input)) {
            const PatchOrigin origin = bundled_patch_origin(input);
            auto stream = load_patch_stream(origin.library_path, origin.embedded);
            if (!stream) return 1;  // the message said why
            bytes = std::move(*stream);
        } else {
            bytes = read_file_bytes(input);
        }
        CTessaformDocVST doc;
        const auto loaded = doc.load(bytes);
        if (!loaded.ok) {
            std::fprintf(stderr, "tessaform panel: %s: %s\n", input.c_str(), loaded.error.c_str());
            return 1;
        }
        CContainer* main = doc.main_container();
        if (!main) {
            std::fprintf(stderr, "tessaform panel: %s: the patch holds no container\n", input.c_str());
            return 1;
        }
        // The program is chosen before the view is made, so that the controls show that program's
        // values.
        main->set_program(program);
        auto view = make_panel_view(*main);
        // Resized only when --size was given; width is at least 1 then.
        if (size.width > 0) resize_panel_view(*view, size);
        // The view is attached with no parent window before it is painted into the image.
        view->attach(nullptr);
        const PanelImage image = snapshot(*view);
        std::string error;
        if (!write_png(output, image, error)) {
            std::fprintf(stderr, "tessaform panel: %s: %s\n", output.c_str(), error.c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessaform panel: %s\n", e.what());
        return 1;
    }
}

}  // namespace tf
