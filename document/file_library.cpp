/*
 * Finds files for a plug-in instance by name: on disk under its extraction folder, in a per-user
 * fallback folder, or among the embedded files of its patch. It also writes non-media embedded
 * files out to disk. adopt_embedded_files passes each non-media file to extract. The manifest,
 * read once and written once per adoption, holds the hash of every file this runtime wrote, and
 * extract overwrites an existing file only when that hash still matches. writable_folder chooses
 * the extraction or fallback folder once under call_once. open_file and path_for_writing map paths
 * under the extraction folder onto the fallback when that folder is in use.
 */
#include "document/file_library.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "base/message_box.h"

namespace tf {

namespace {

// file_extension returns lowercase, so "LOOP.WAV" matches "wav".
bool is_media_kind(std::string_view ext) { return ext == "mid" || ext == "wav" || ext == "sf2"; }

// Last-write time in nanoseconds; 0 when the file cannot be found.
std::int64_t write_time(const std::string& path) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) return 0;
    // A result of 0 also means a missing file, and extract relies on that.
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

bool is_folder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates `folder` and any missing parents; true when it exists afterwards.
bool make_folders(const std::string& folder) {
    if (folder.empty()) return false;
    // Each prefix that ends before a "/", and then the whole path, is created in turn. "/a/b"
    // makes "/a" and then "/a/b". EEXIST is tolerated for existing parents, and the final
    // is_folder check catches a plain file in the way.
    for (std::size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/') continue;
        const std::string part = folder.substr(0, i);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return is_folder(folder);
}

// Execute permission on a folder is needed to create entries in it, as well as write permission.
bool can_write_in(const std::string& folder) { return is_folder(folder) && access(folder.c_str(), W_OK | X_OK) == 0; }

std::uint64_t fnv1a(const std::uint8_t* data, std::size_t size) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // 64-bit FNV-1a, with its standard offset basis and prime.
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ull;
    return hash;
}

std::optional<std::vector<std::uint8_t>> read_whole(const std::string& path) {
    std::unique_ptr<DiskFile> file = DiskFile::open(path);
    // The same limit as an embedded record, so a larger file on disk never counts as matching.
    if (!file || file->size() > imbedded_file::max_length) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->size()));
    // A short read counts as unreadable.
    if (file->read(bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
    return bytes;
}

// Writes beside the target and renames, so a reader never sees half a file.
bool write_whole(const std::string& target, const std::vector<std::uint8_t>& bytes) {
    // The process id in the name keeps two processes that write the same target from sharing one
    // temporary file.
    const std::string part = target + ".part" + std::to_string(getpid());
    std::FILE* file = std::fopen(part.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    // rename replaces the target in one step. On any failure the temporary file is removed and the
    // target is left untouched.
    if (written && closed && std::rename(part.c_str(), target.c_str()) == 0) return true;
    std::remove(part.c_str());
    return false;
}

// The manifest: one line per file this runtime wrote, "<hash> <name>".
using Manifest = std::map<std::string, std::uint64_t>;

Manifest read_manifest(const std::string& folder) {
    Manifest manifest;
    std::ifstream in(join_path(folder, FileLibrary::manifest_name));
    std::string line;
    // A missing manifest leaves the stream failed, so the loop does not run and the manifest is
    // empty.
    while (std::getline(in, line)) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos || space == 0) continue;
        char* end = nullptr;
        const std::uint64_t hash = std::strtoull(line.c_str(), &end, 16);
        // The hex hash must reach exactly to the first space. "00ab name" is kept, and "00xy name"
        // is skipped.
        if (end != line.c_str() + space) continue;
        // Everything after the first space is the name, spaces included. A repeated name keeps its
        // last hash.
        manifest[line.substr(space + 1)] = hash;
    }
    return manifest;
}

void write_manifest(const std::string& folder, const Manifest& manifest) {
    std::ostringstream text;
    for (const auto& [name, hash] : manifest) {
        char digits[20];
        // Sixteen hex digits and the terminator fit in the buffer.
        std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
        text << digits << ' ' << name << '\n';
    }
    const std::string body = text.str();
    write_whole(join_path(folder, FileLibrary::manifest_name), std::vector<std::uint8_t>(body.begin(), body.end()));
}

std::string display_name(const std::string& library_path) {
    const std::string_view name = file_name_part(library_path);
    return name.empty() ? std::string("Tessaform") : std::string(name);
}

}  // namespace

std::string extraction_folder_of(std::string_view library_path) {
    if (library_path.empty()) return {};
    const std::string_view name = file_name_part(library_path);
    // The divider stays with the folder: "/p/lib.so" gives "/p/" + "lib" + "/", which is
    // "/p/lib/".
    std::string folder(library_path.substr(0, library_path.size() - name.size()));
    folder += without_extension(name);
    folder += '/';
    return folder;
}

FileLibrary::FileLibrary(std::string library_path)
    : library_path_(std::move(library_path)), folder_(extraction_folder_of(library_path_)) {}

std::string FileLibrary::fallback_folder() const {
    std::string base;
    // Only absolute values are accepted. A relative $XDG_CACHE_HOME falls through to $HOME.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') {
        base = cache;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        base = join_path(home, ".cache");
    } else {
        return {};
    }
    const std::string library = std::string(without_extension(file_name_part(library_path_)));
    // With HOME=/home/u and the library "/p/lib.so", this gives "/home/u/.cache/tessaform/lib/".
    return join_path(join_path(base, "tessaform"), library.empty() ? std::string("patch") : library) + "/";
}

const std::string& FileLibrary::writable_folder() {
    // The choice is made once, even when it fails. Later calls, from any thread, return the same
    // folder without trying again.
    std::call_once(writable_once_, [this] {
        if (folder_.empty()) return;
        if (make_folders(folder_) && can_write_in(folder_)) {
            writable_folder_ = folder_;
            return;
        }
        const std::string fallback = fallback_folder();
        if (!fallback.empty() && make_folders(fallback) && can_write_in(fallback)) {
            writable_folder_ = fallback;
            show_message(display_name(library_path_) + ": the folder \"" + folder_ +
                             "\" cannot be written; the patch's files are kept in \"" + fallback + "\" instead.",
                         MessageIcon::information);
        }
    });
    return writable_folder_;
}

struct FileLibrary::ExtractionRecord {
    std::string folder;
    Manifest written;
    bool changed = false;
};

void FileLibrary::adopt_embedded_files(std::vector<std::unique_ptr<imbedded_file>> incoming) {
    // This also returns when embedded_ already holds files, so later patches cannot replace the
    // first one's.
    if (incoming.empty() || !embedded_.empty()) return;  // the first patch's files stay in force
    for (auto& file : incoming)
        if (file) embedded_.push_back(std::move(file));

    bool first_extraction = true;
    std::int64_t library_time = 0;
    ExtractionRecord record;
    // Media files stay in memory. Every other file is erased after its extraction attempt, whether
    // or not that attempt worked.
    for (auto it = embedded_.begin(); it != embedded_.end();) {
        if (is_media_kind(file_extension((*it)->name))) {
            ++it;
            continue;
        }
        // The folder is chosen and the manifest read only at the first non-media file, so a patch
        // holding only media files creates no folder.
        if (first_extraction) {
            first_extraction = false;
            library_time = write_time(library_path_);
            record.folder = writable_folder();
            if (!record.folder.empty()) record.written = read_manifest(record.folder);
        }
        // With no writable folder the file is simply dropped.
        if (!record.folder.empty()) {
            const std::string path = extract(**it, record, library_time);
            if (!path.empty()) extracted_.push_back(path);
        }
        it = embedded_.erase(it);
    }
    // The manifest is written once, and only when some file was actually written.
    if (record.changed) write_manifest(record.folder, record.written);
}

std::string FileLibrary::extract(const imbedded_file& file, ExtractionRecord& manifest_record,
                                 std::int64_t library_time) {
    const std::string& folder = manifest_record.folder;
    Manifest& manifest = manifest_record.written;
    const std::string name = safe_plain_name(file.name);
    // Refusing the manifest's own name stops an embedded file from overwriting the record.
    if (name.empty() || name == manifest_name) {
        show_message(display_name(library_path_) + ": the embedded file \"" + file.name +
                         "\" was not extracted: its name is not a plain file name.",
                     MessageIcon::warning);
        return {};
    }
    const std::string target = join_path(folder, name);
    const std::uint64_t hash = fnv1a(file.data.data(), file.data.size());
    auto record = [&] {
        manifest[name] = hash;
        manifest_record.changed = true;
    };

    const std::int64_t target_time = write_time(target);
    // When nothing is at the target, the file is written and recorded.
    if (target_time == 0) {
        if (!write_whole(target, file.data)) return {};
        record();
        return target;
    }
    const std::optional<std::vector<std::uint8_t>> on_disk = read_whole(target);
    // Identical bytes are left alone and not recorded again.
    if (on_disk && *on_disk == file.data) return target;
    const auto written = manifest.find(name);
    // A file counts as ours only when its present bytes hash to the value recorded. A file edited
    // after extraction, or one with no entry, is kept.
    const bool ours = on_disk && written != manifest.end() && written->second == fnv1a(on_disk->data(), on_disk->size());
    if (!ours) {
        show_message(display_name(library_path_) + ": \"" + target +
                         "\" differs from the file the patch carries; the file on disk is kept.",
                     MessageIcon::warning);
        return target;
    }
    // Our own earlier copy: refreshed only by a strictly newer library.
    if (library_time > target_time) {
        if (!write_whole(target, file.data)) return {};
        record();
    }
    return target;
}

std::string FileLibrary::resolve_file_name(std::string_view name, std::string_view default_extension) const {
    std::string result(name);
    // "loop" with the default "wav" becomes "loop.wav" before it is joined to the folder.
    if (file_extension(result).empty()) {
        result += '.';
        result += default_extension;
    }
    return full_path(result);
}

std::string FileLibrary::full_path(std::string_view name) const {
    // A full path: absolute here, or one made on a system with drive letters.
    if (name.empty() || name.front() == '/' || name.find(':') != std::string_view::npos) return std::string(name);
    return folder_.empty() ? std::string(name) : join_path(folder_, name);
}

std::unique_ptr<ReadableFile> FileLibrary::open_file(std::string_view name, std::string_view default_extension) const {
    const std::string path = resolve_file_name(name, default_extension);
    if (std::unique_ptr<DiskFile> file = DiskFile::open(path)) return file;
    const std::string_view wanted = file_name_part(path);
    // rfind at position 0 tests whether the path starts with the extraction folder.
    if (!folder_.empty() && path.rfind(folder_, 0) == 0) {
        // Files a recorder wrote to the fallback folder are found there too.
        const std::string fallback = fallback_folder();
        if (!fallback.empty())
            if (std::unique_ptr<DiskFile> file = DiskFile::open(join_path(fallback, path.substr(folder_.size()))))
                return file;
    }
    for (const auto& file : embedded_)
        if (same_file_name(file_name_part(file->name), wanted)) return std::make_unique<MemoryFile>(file->data);
    return nullptr;
}

std::string FileLibrary::path_for_writing(std::string_view name, std::string_view default_extension) {
    const std::string path = resolve_file_name(name, default_extension);
    // Paths outside the extraction folder are written exactly where they point.
    if (folder_.empty() || path.rfind(folder_, 0) != 0) return path;
    const std::string& folder = writable_folder();
    if (folder.empty() || folder == folder_) return path;
    return join_path(folder, path.substr(folder_.size()));
}

}  // namespace tf
