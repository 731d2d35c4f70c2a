// tessaform bundle PATCH -o NAME.so: makes a VST 2 plug-in that plays PATCH;
// with --install, in the user's plug-in folder.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "document/patch_source.h"
#include "host/patch_bundle.h"
#include "tools/plugin_runtime.h"
#include "tools/vst_folder.h"

namespace tf {

namespace {

// Takes the stream as a parameter so the same text serves --help on standard output and argument
// errors on standard error.
void print_usage(FILE* out) {
    std::fprintf(out,
                 "usage: tessaform bundle PATCH.dat|PATCH.txt -o NAME.so [--runtime LIB.so] [--about FILE]\n"
                 "       tessaform bundle PATCH.dat|PATCH.txt --install [-o NAME.so] [--force] ...\n"
                 "Makes a VST 2 plug-in library that carries PATCH inside itself.\n"
                 "  -o NAME.so       the plug-in to write\n"
                 "  --install        write it into the user's plug-in folder: the first folder of\n"
                 "                   $LXVST_PATH, else of $VST_PATH, else ~/.vst (made if missing);\n"
                 "                   -o then names the file only (default: the patch's name)\n"
                 "  --force          with --install, replace a different file of that name\n"
                 "  --about FILE     a text file the panel shows under \"About...\"\n"
                 "  --runtime LIB    the plug-in runtime library (default: $TESSAFORM_PLUGIN_RUNTIME,\n"
                 "                   else libtessaform_plugin.so beside this tool or, installed,\n"
                 "                   in lib/tessaform/ beside its bin/)\n");
}

// Bundles into the user's plug-in folder: made beside the target under a name
// hosts do not load, then moved over it, so a host scanning the folder never
// meets half a file and a failed bundle leaves the user's file as it was.
int install_bundle(const std::string& patch, const std::string& library, std::string name, const std::string& about,
                   bool force) {
    // Without -o, the file takes the name library_display_name gives for the patch plus ".so".
    if (name.empty()) name = library_display_name(patch) + ".so";
    // A slash would put the file somewhere other than the plug-in folder, so only a bare name is
    // accepted. Exit code 2 marks a usage error, as in run_bundle.
    if (name.find('/') != std::string::npos) {
        std::fprintf(stderr, "tessaform bundle: with --install, -o names the file only, not a folder: %s\n",
                     name.c_str());
        return 2;
    }
    const std::string folder = user_vst_folder();
    if (folder.empty()) {
        std::fprintf(stderr, "tessaform bundle: no plug-in folder: set VST_PATH or HOME\n");
        return 1;
    }
    // create_directories reports through ec instead of throwing, and its result is not tested
    // because the folder may already exist. The is_directory check below decides.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "tessaform bundle: cannot make the plug-in folder %s\n", folder.c_str());
        return 1;
    }
    const std::string target = folder + "/" + name;
    // For a name "Pad.so", the staged file is ".Pad.so.new" in the same folder as "Pad.so".
    const std::string staged = folder + "/." + name + ".new";
    // A BundleError is reported with the patch path and exit code 1, and the install step is never
    // reached.
    try {
        bundle_patch_file(patch, library, staged, about);
    } catch (const BundleError& e) {
        std::fprintf(stderr, "tessaform bundle: %s: %s\n", patch.c_str(), e.what());
        return 1;
    }
    std::string error;
    // install_plugin_file moves the staged file over the target, using force to decide whether a
    // different existing file may be replaced. It returns false and fills error when it refuses or
    // fails.
    if (!install_plugin_file(staged, target, force, error)) {
        std::fprintf(stderr, "tessaform bundle: %s\n", error.c_str());
        return 1;
    }
    std::printf("installed %s\n", target.c_str());
    return 0;
}

}  // namespace

// Exit codes are 0 for success or --help, 2 for a usage error, and 1 when the runtime library is
// not found or bundling or installing fails.
int run_bundle(int argc, char** argv) {
    std::string patch, out, runtime, about;
    bool install = false, force = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // --help is answered as soon as the scan reaches it. An error in an earlier argument has
        // already returned by then.
        if (arg == "--help" || arg == "-h") {
            print_usage(stdout);
            return 0;
        }
        // Repeating a flag does no harm. --force without --install is accepted, but only
        // install_bundle reads it.
        if (arg == "--install" || arg == "--force") {
            (arg == "--install" ? install : force) = true;
            continue;
        }
        // A value-taking option consumes the next argument whatever it looks like, so "-o
        // --install" sets the output to "--install". A repeated option overwrites the earlier
        // value, and -o and --out set the same string.
        if (arg == "-o" || arg == "--out" || arg == "--runtime" || arg == "--about") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tessaform bundle: %s needs a value\n\n", arg.c_str());
                print_usage(stderr);
                return 2;
            }
            (arg == "--runtime" ? runtime : arg == "--about" ? about : out) = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "tessaform bundle: unknown option %s\n\n", arg.c_str());
            print_usage(stderr);
            return 2;
        } else if (patch.empty()) {
            patch = arg;
        } else {
            std::fprintf(stderr, "tessaform bundle: more than one patch given\n\n");
            print_usage(stderr);
            return 2;
        }
    }
    // -o is required only without --install. With --install, an empty out means "use the patch's
    // name".
    if (patch.empty() || (out.empty() && !install)) {
        std::fprintf(stderr, "tessaform bundle: %s\n\n", patch.empty() ? "no patch given" : "no output given (-o NAME.so)");
        print_usage(stderr);
        return 2;
    }
    // The --runtime value, possibly empty, is handed to find_plugin_runtime, which answers an
    // empty string when nothing is found. The message appends the path only when one was given.
    const std::string library = find_plugin_runtime(runtime);
    if (library.empty()) {
        std::fprintf(stderr, "tessaform bundle: the plug-in runtime library was not found%s%s\n",
                     runtime.empty() ? "" : ": ", runtime.c_str());
        return 1;
    }
    // With --install, out is only a file name inside the plug-in folder.
    if (install) return install_bundle(patch, library, out, about, force);
    // Without --install, the library is written straight to out, with no staged file.
    try {
        bundle_patch_file(patch, library, out, about);
    } catch (const BundleError& e) {
        std::fprintf(stderr, "tessaform bundle: %s: %s\n", patch.c_str(), e.what());
        return 1;
    }
    // Prints only the output path on success.
    std::printf("%s\n", out.c_str());
    return 0;
}

}  // namespace tf
