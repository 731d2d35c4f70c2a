/*
 * Finds the runtime library used to turn patches into plug-ins, and loads a file as a plug-in,
 * bundling it first when it is not a shared library. TemporaryBundle owns a temporary folder
 * holding the bundled library and deletes it when destroyed, so it must outlive the loaded
 * plug-in.
 */
#include "tools/plugin_runtime.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "document/patch_source.h"
#include "host/patch_bundle.h"
#include "host/vst_host.h"

namespace tf {

namespace {
constexpr const char* runtime_file_name = "libtessaform_plugin.so";

bool exists(const std::string& path) {
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_regular_file(path, ignored);
}
}  // namespace

std::string find_plugin_runtime(const std::string& given) {
    // An explicit path is final: when it does not exist the result is empty and no other place is
    // tried.
    if (!given.empty()) return exists(given) ? given : std::string();
    if (const char* env = std::getenv("TESSAFORM_PLUGIN_RUNTIME"); env && exists(env)) return env;
    std::error_code ignored;
    // The tool's own executable path, from Linux's /proc; without it only the two earlier sources
    // can succeed.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    if (ignored) return {};
    // In the build tree the runtime sits beside the tool; installed, the tool
    // is PREFIX/bin/tessaform and the runtime PREFIX/<install dir>/. The
    // build tree's path is never compiled in: an installed or packaged tool
    // must not reach back into the tree it was built in.
    const std::filesystem::path folder = self.parent_path();
    // Beside the executable first, then the install directory under its parent, so a build-tree
    // copy wins.
    for (const std::filesystem::path& candidate :
         {folder / runtime_file_name, folder.parent_path() / TF_RUNTIME_INSTALL_DIR / runtime_file_name}) {
        if (exists(candidate.string())) return candidate.string();
    }
    return {};
}

TemporaryBundle::TemporaryBundle(const std::string& patch_path, const std::string& runtime) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessaform_bundle_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string in place, so pattern then holds the created
    // folder's name.
    if (!mkdtemp(pattern.data())) throw BundleError("cannot make a temporary folder");
    folder_ = pattern;
    path_ = folder_ + "/" + library_display_name(patch_path) + ".so";
    bundle_patch_file(patch_path, runtime, path_);
}

TemporaryBundle::~TemporaryBundle() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool looks_like_library(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    return in.gcount() == 4 && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
}

std::unique_ptr<VstHost> open_plugin_or_patch(const std::string& path, std::unique_ptr<TemporaryBundle>& bundle) {
    // A name ending in .so is trusted without reading the file; only other names are checked for
    // the ELF header.
    const bool named_library = path.size() > 3 && path.compare(path.size() - 3, 3, ".so") == 0;
    if (!named_library && !looks_like_library(path)) {
        const std::string runtime = find_plugin_runtime({});
        if (runtime.empty()) throw std::runtime_error("the plug-in runtime library was not found");
        bundle = std::make_unique<TemporaryBundle>(path, runtime);
    }
    return VstHost::load_library(bundle ? bundle->path() : path);
}

}  // namespace tf
