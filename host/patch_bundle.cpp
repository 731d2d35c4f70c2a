/*
 * Builds a plug-in binary that carries a patch. bundle_patch_image checks that the patch loads and
 * has a main container, scrambles a copy, and adds it to the runtime image as an ELF section, plus
 * an optional about-text section. bundle_patch_file reads the three inputs from disk, compiling
 * ".txt" patch text into an archive first. It writes the result to a ".partial" file and renames
 * that over the target, so the target never holds a half-written image. Each failure, load,
 * compile, ELF or I/O, is reported as BundleError.
 */
#include "host/patch_bundle.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "document/patch_scramble.h"
#include "document/patch_text.h"
#include "document/tessaform_doc.h"
#include "host/elf_patch_section.h"

namespace tf {

namespace {

std::vector<std::uint8_t> read_all(const std::string& path, const char* what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BundleError(std::string("cannot open the ") + what + " '" + path + "'");
    // Read in large blocks: a runtime built with debugging data is tens of
    // megabytes, far too slow to take a character at a time.
    std::vector<std::uint8_t> bytes;
    // 1 MiB per read.
    constexpr std::size_t block = 1 << 20;
    for (;;) {
        const std::size_t used = bytes.size();
        bytes.resize(used + block);
        in.read(reinterpret_cast<char*>(bytes.data() + used), static_cast<std::streamsize>(block));
        // The vector shrinks to the bytes actually read; a short read at end of file sets failbit
        // and ends the loop.
        bytes.resize(used + static_cast<std::size_t>(in.gcount()));
        if (!in) break;
    }
    // End of file sets failbit as expected; only badbit marks a read error.
    if (in.bad()) throw BundleError(std::string("cannot read the ") + what + " '" + path + "'");
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> bundle_patch_image(std::span<const std::uint8_t> runtime_image,
                                             std::span<const std::uint8_t> patch, std::string_view about) {
    // A patch the plug-in could not load would only fail in the host.
    CTessaformDocVST doc;
    const CTessaformDocVST::LoadResult loaded = doc.load(patch);
    if (!loaded.ok) throw BundleError("the patch cannot be read: " + loaded.error);
    if (!doc.main_container()) throw BundleError("the patch holds no container for the plug-in to present");

    std::vector<std::uint8_t> scrambled(patch.begin(), patch.end());
    // Only the copy is scrambled; the span passed in is left as it was.
    scramble(scrambled.data(), scrambled.size());
    try {
        std::vector<std::uint8_t> image = add_elf_section(runtime_image, patch_section_name, scrambled);
        // An empty about text adds no about section at all.
        if (about.empty()) return image;
        const auto* text = reinterpret_cast<const std::uint8_t*>(about.data());
        return add_elf_section(image, about_section_name, std::span<const std::uint8_t>(text, about.size()));
    } catch (const ElfError& e) {
        throw BundleError(std::string("the runtime library cannot take the patch: ") + e.what());
    }
}

void bundle_patch_file(const std::string& patch_path, const std::string& runtime_path, const std::string& out_path,
                       const std::string& about_path) {
    std::vector<std::uint8_t> patch = read_all(patch_path, "patch");
    // Patch text is compiled to the archive the plug-in reads.
    if (patch_path.size() > 4 && patch_path.compare(patch_path.size() - 4, 4, ".txt") == 0) {
        try {
            patch = compile_patch_text(std::string(patch.begin(), patch.end()), folder_of(patch_path))->write();
        } catch (const std::exception& e) {
            throw BundleError(std::string("the patch text cannot be compiled: ") + e.what());
        }
    }
    const std::vector<std::uint8_t> runtime = read_all(runtime_path, "plug-in runtime");
    std::string about;
    if (!about_path.empty()) {
        const std::vector<std::uint8_t> text = read_all(about_path, "about text");
        about.assign(text.begin(), text.end());
    }
    const std::vector<std::uint8_t> image = bundle_patch_image(runtime, patch, about);

    const std::string temporary = out_path + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            throw BundleError("cannot write '" + out_path + "'");
        }
    }
    // rwxr-xr-x is set before the rename, so the file appears at the target already executable.
    chmod(temporary.c_str(), 0755);
    // A failed rename leaves no ".partial" file behind.
    if (std::rename(temporary.c_str(), out_path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw BundleError("cannot write '" + out_path + "'");
    }
}

}  // namespace tf
