/*
 * Finds which loaded shared library holds a given address, then builds a PatchOrigin whose lookups
 * read the patch and about sections from that library's ELF file each time they are called. An ELF
 * read error turns into an empty result rather than an exception.
 */
#include "host/plugin_library.h"

#include <dlfcn.h>

#include <memory>

#include "host/elf_patch_section.h"

namespace tf {

std::string library_path_of(const void* address) {
    Dl_info info{};
    // Empty when dladdr finds no loaded object at the address or gives it no file name.
    if (!dladdr(address, &info) || !info.dli_fname) return {};
    return info.dli_fname;
}

PatchOrigin bundled_patch_origin(const std::string& library_path) {
    PatchOrigin origin;
    origin.library_path = library_path;
    // The lookup keeps the bytes alive for as long as the caller may read them.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    origin.embedded = [library_path, bytes]() -> std::optional<std::span<const std::uint8_t>> {
        try {
            auto section = read_elf_section(library_path, patch_section_name);
            if (!section) return std::nullopt;
            *bytes = std::move(*section);
            return std::span<const std::uint8_t>(*bytes);
        } catch (const ElfError&) {
            return std::nullopt;
        }
    };
    origin.about = [library_path]() -> std::string {
        try {
            auto section = read_elf_section(library_path, about_section_name);
            return section ? std::string(section->begin(), section->end()) : std::string();
        } catch (const ElfError&) {
            return {};
        }
    };
    return origin;
}

}  // namespace tf
