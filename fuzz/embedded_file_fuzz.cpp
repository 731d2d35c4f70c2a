// libFuzzer target: embedded-file records on arbitrary bytes, then the name
// rules and the file library's lookup over what was read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/base64.h"
#include "document/archive.h"
#include "document/embedded_file.h"
#include "document/file_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::unique_ptr<tf::imbedded_file>> files;
    try {
        tf::CArchive ar({data, size});
        while (ar.bytes_left() != 0 && files.size() < 8) {
            auto file = std::make_unique<tf::imbedded_file>();
            file->Serialize(ar);
            if (file->data.size() > size) __builtin_trap();  // never more than the input held
            files.push_back(std::move(file));
        }
    } catch (const tf::CArchiveException&) {
    }
    std::vector<std::string> names;
    for (const auto& file : files) {
        names.push_back(file->name);
        const std::string safe = tf::safe_plain_name(file->name);
        if (safe.find_first_of("/\\") != std::string::npos || safe == ".." || safe == ".") __builtin_trap();
        (void)tf::file_extension(file->name);
        (void)tf::without_extension(file->name);
        const std::string text(file->data.begin(), file->data.end());
        if (auto decoded = tf::decode_base64(text)) {
            if (tf::encode_base64(*decoded) != text) __builtin_trap();
        }
    }
    // No library path: nothing is extracted, lookups stay in memory.
    tf::FileLibrary library;
    library.adopt_embedded_files(std::move(files));
    for (const std::string& name : names) {
        if (name.empty() || name.front() == '/') continue;  // never touch the disk by absolute path
        if (auto file = library.open_file(name, "wav")) {
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(file->size()));
            if (file->read(buffer.data(), buffer.size()) != buffer.size()) __builtin_trap();
        }
    }
    return 0;
}
