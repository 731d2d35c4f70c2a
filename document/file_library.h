#pragma once
// The files a plug-in instance can open by name: files on disk in its
// extraction folder (or given by full path) and the files its patch carries.
// Wave, SoundFont and MIDI files stay in memory; every other embedded file is
// written to the extraction folder (the library's folder, then the library's
// name without extension) when the patch is adopted.
//
// Threads: adopt runs on the loading thread before any engine exists. After
// that the embedded list never changes, so open_file and resolve_file_name
// may be called from the editor and the audio thread at once; each opened
// file has its own read position over shared, unchanging bytes.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "document/embedded_file.h"
#include "document/readable_file.h"

namespace tf {

class FileLibrary {
public:
    // Name of the record, inside an extraction folder, of the files this
    // runtime wrote there: a file it did not write is never overwritten.
    static constexpr const char* manifest_name = ".tessaform-extracted";

    // `library_path`: the plug-in library's full path; empty for none (then
    // plain names are looked for in the working folder and nothing is extracted).
    explicit FileLibrary(std::string library_path = {});
    FileLibrary(const FileLibrary&) = delete;
    FileLibrary& operator=(const FileLibrary&) = delete;

    // Takes over the files of a patch just read. A second patch's files are
    // dropped while the first one's are held. Wave, MIDI and SoundFont files
    // stay; the others are extracted and dropped.
    void adopt_embedded_files(std::vector<std::unique_ptr<imbedded_file>> incoming);

    // The path under which `name` is looked for or created on disk: `name`
    // with "." and `default_extension` appended when it has no extension,
    // joined to the extraction folder unless it is a full path.
    std::string resolve_file_name(std::string_view name, std::string_view default_extension) const;
    // `name` joined to the extraction folder unless it is a full path, with
    // no extension added: a file or folder handed to the desktop as named.
    std::string full_path(std::string_view name) const;
    // Opens `name` for reading: the resolved path on disk first, then the
    // embedded file whose file-name part matches (ignoring case). Null when
    // neither exists; the caller reports it in its own words.
    std::unique_ptr<ReadableFile> open_file(std::string_view name, std::string_view default_extension) const;
    // Where a module creates the file `name` (a recorder): the resolved path,
    // but in the per-user fallback folder when the extraction folder cannot be
    // written. Creates the folder when needed.
    std::string path_for_writing(std::string_view name, std::string_view default_extension);

    const std::string& library_path() const { return library_path_; }
    const std::string& extraction_folder() const { return folder_; }
    // The per-user folder used when the extraction folder is read-only:
    // $XDG_CACHE_HOME (else ~/.cache), "tessaform", the library's name.
    std::string fallback_folder() const;
    const std::vector<std::unique_ptr<imbedded_file>>& embedded_files() const { return embedded_; }
    // The files written to (or found up to date on) disk by the adoption.
    const std::vector<std::string>& extracted_files() const { return extracted_; }

private:
    // The folder files are written to: the extraction folder when it can be
    // made and written, else the fallback (said once). Empty when neither.
    const std::string& writable_folder();
    // The record, inside a folder, of the files this runtime wrote there:
    // file name to content hash. Read once and written once per adoption.
    struct ExtractionRecord;
    std::string extract(const imbedded_file& file, ExtractionRecord& record, std::int64_t library_time);

    std::string library_path_;
    std::string folder_;
    std::vector<std::unique_ptr<imbedded_file>> embedded_;
    std::vector<std::string> extracted_;
    std::once_flag writable_once_;
    std::string writable_folder_;
};

// The extraction folder of the library at `library_path`: its folder, its
// file name without extension, then "/".
std::string extraction_folder_of(std::string_view library_path);

}  // namespace tf
