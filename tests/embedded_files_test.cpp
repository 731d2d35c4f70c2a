// The files a patch carries: the stored record, the file-name rules, and the
// file library that adopts them, extracts the non-media ones and opens files
// by name.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/message_box.h"
#include "document/embedded_file.h"
#include "document/file_library.h"
#include "skin_test_support.h"

namespace tf {
namespace {

namespace fs = std::filesystem;
using skin_test::TempFolder;

// Copies each character of text into a byte vector with no terminator, so the size matches the
// string length exactly.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Sizes the buffer from file->size() and reads it in one call; a short read fails the expectation
// but still returns the full-size string, its unread tail left as zero characters.
std::string read_all(const std::unique_ptr<ReadableFile>& file) {
    std::string text(static_cast<std::size_t>(file->size()), '\0');
    EXPECT_EQ(file->read(text.data(), text.size()), text.size());
    return text;
}

// Reads the whole file in binary mode; a missing file opens in a failed state and yields an empty
// string instead of throwing.
std::string disk_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds owned records in the given order, which matters where two entries share a file name and
// the first adopted one is expected to win.
std::vector<std::unique_ptr<imbedded_file>> files(
    std::initializer_list<std::pair<const char*, const char*>> entries) {
    std::vector<std::unique_ptr<imbedded_file>> out;
    for (const auto& [name, text] : entries) out.push_back(std::make_unique<imbedded_file>(name, bytes_of(text)));
    return out;
}

// Sets access and modification time to the same whole second; a failed ASSERT in this void helper
// returns only from the helper, so the calling test goes on.
void set_write_time(const fs::path& path, std::int64_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A plug-in library file in its own folder; its extraction folder is beside it.
struct LibraryFixture : ::testing::Test {
    TempFolder root;
    fs::path library = root.path() / "Pad.so";
    // The extraction folder: the library's path without its extension, so Pad.so gives Pad, in the
    // same folder.
    fs::path folder = root.path() / "Pad";
    std::vector<std::string> messages;
    // Collects every message text passed to the sink, icon ignored, so tests can count the
    // warnings an adoption raised.
    ScopedMessageSink sink{[this](const std::string& text, MessageIcon) { messages.push_back(text); }};

    // The library file must exist before a FileLibrary is built; its write time is what the
    // folder's copies are compared with.
    void SetUp() override { root.write("Pad.so", bytes_of("library")); }
};

// Each case checks three functions at once. The file-name part is cut after the last slash or
// backslash. The extension is lowercased and is empty when the only dot is the first character or
// lies before a separator. The stem loses ".ext" only when an extension was found. In "a.b.Mid"
// only the last dot counts: extension "mid", stem "a.b".
TEST(EmbeddedFileNames, TextOperations) {
    struct Case {
        const char* name;
        const char* part;
        const char* extension;
        const char* stem;
    } cases[] = {
        {"Loops\\Drum.WAV", "Drum.WAV", "wav", "Loops\\Drum"},
        {"samples/kick.wav", "kick.wav", "wav", "samples/kick"},
        {"Bass", "Bass", "", "Bass"},
        {".wav", ".wav", "", ".wav"},  // the first character is never a dot that counts
        {"old.dir\\file", "file", "", "old.dir\\file"},
        {"a.b.Mid", "a.b.Mid", "mid", "a.b"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file_name_part(c.name), c.part) << c.name;
        EXPECT_EQ(file_extension(c.name), c.extension) << c.name;
        EXPECT_EQ(without_extension(c.name), c.stem) << c.name;
    }
    // One slash joins the parts whether either side already has one or both do.
    EXPECT_EQ(join_path("/a/b/", "/c.wav"), "/a/b/c.wav");
    EXPECT_EQ(join_path("/a/b", "c.wav"), "/a/b/c.wav");
    // The comparison ignores case but not length, so a name one character short never matches.
    EXPECT_TRUE(same_file_name("DRUM.wav", "drum.WAV"));
    EXPECT_FALSE(same_file_name("drum.wav", "drum.wa"));
}

// Names are first reduced to their file-name part. A part that is empty, "." or "..", a
// drive-relative name or one holding a newline gives an empty result. "sub/.." reduces to "..",
// which is then refused.
TEST(EmbeddedFileNames, OnlyPlainNamesAreSafe) {
    struct Case {
        const char* name;
        const char* safe;
    } cases[] = {
        {"Bass.tfm", "Bass.tfm"},
        {"../../etc/evil.so", "evil.so"},  // reduced to its file-name part
        {"C:\\Windows\\evil.dll", "evil.dll"},
        {"/usr/lib/evil.so", "evil.so"},
        {"..", ""},
        {"sub/..", ""},
        {".", ""},
        {"", ""},
        {"dir/", ""},
        {"C:evil.dll", ""},  // a drive-relative name
        {"bad\nname", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(safe_plain_name(c.name), c.safe) << c.name;
}

TEST(EmbeddedFileRecord, StoresNameLengthAndBytes) {
    imbedded_file file("Loops\\Drum.WAV", {1, 2, 0, 255});
    CArchive out;
    file.Serialize(out);
    const std::vector<std::uint8_t> stored = out.bytes();
    // The name as a text (length byte and characters), the length as an int, the raw bytes.
    const std::vector<std::uint8_t> expected_tail = {4, 0, 0, 0, 1, 2, 0, 255};
    // 23 bytes: one length byte, the 14 characters of the name, then 4 as a little-endian int and
    // the four data bytes.
    ASSERT_EQ(stored.size(), 1 + 14 + expected_tail.size());
    // Only the last eight bytes are compared; the name is checked through the total size and the
    // read-back below.
    EXPECT_TRUE(std::equal(expected_tail.begin(), expected_tail.end(), stored.end() - 8));

    // Reading into a default record restores the name and every byte, including 0 and 255.
    CArchive in(stored);
    imbedded_file back;
    back.Serialize(in);
    EXPECT_EQ(back.name, file.name);
    EXPECT_EQ(back.data, file.data);
}

TEST(EmbeddedFileRecord, ImpossibleLengthsFailTheRead) {
    // Writes a record whose stored length claims `length` bytes while only `bytes_present` bytes
    // actually follow.
    auto record = [](std::int32_t length, std::size_t bytes_present) {
        CArchive out;
        out.WriteText("x.wav");
        out.WriteInt(length);
        std::vector<std::uint8_t> data(bytes_present, 7);
        out.WriteRaw(data.data(), data.size());
        return out.bytes();
    };
    // A negative length, one byte too few, and the largest int32 with just 16 bytes behind it:
    // each must throw CArchiveException from Serialize.
    for (const auto& [length, present] : {std::pair{-1, 0}, std::pair{100, 99}, std::pair{0x7FFFFFFF, 16}}) {
        const std::vector<std::uint8_t> stored = record(length, static_cast<std::size_t>(present));
        CArchive in(stored);
        imbedded_file file;
        EXPECT_THROW(file.Serialize(in), CArchiveException) << length;
    }
}

// An empty list leaves the disk untouched, yet extraction_folder still reports the folder path,
// with a trailing slash.
TEST_F(LibraryFixture, NoFilesMakeNoFolder) {
    FileLibrary library_files(library.string());
    library_files.adopt_embedded_files({});
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(library_files.embedded_files().empty());
    EXPECT_EQ(library_files.extraction_folder(), folder.string() + "/");
}

// .wav and .mid records stay in memory. Lookup keeps only the file-name part of the requested
// name, adds the requested extension when the name has none, and ignores case: "sub/DRUM" with
// "wav" looks for "DRUM.wav". Two records share drum.wav, and the first adopted is returned.
TEST_F(LibraryFixture, MediaFilesStayInMemoryAndAreFoundByTheirFileName) {
    FileLibrary library_files(library.string());
    library_files.adopt_embedded_files(
        files({{"Loops\\Drum.WAV", "drum"}, {"song.mid", "song"}, {"other/drum.wav", "second drum"}}));
    EXPECT_FALSE(fs::exists(folder)) << "media files are not extracted";
    ASSERT_EQ(library_files.embedded_files().size(), 3u);

    for (const char* name : {"Drum.wav", "Drum", "C:\\Other\\DRUM.WAV", "/nowhere/drum.wav", "sub/DRUM"}) {
        auto file = library_files.open_file(name, "wav");
        ASSERT_TRUE(file) << name;
        EXPECT_EQ(read_all(file), "drum") << name << ": the first of two files of that name";
        // The handle reads from the record's bytes, not from a file on disk.
        EXPECT_FALSE(file->bytes_in_memory().empty());
    }
    EXPECT_TRUE(library_files.open_file("song", "mid"));
    // The requested extension is added to "song", so song.mid is not found as song.wav.
    EXPECT_FALSE(library_files.open_file("song", "wav"));
    EXPECT_FALSE(library_files.open_file("", "wav"));
}

// A file already in the extraction folder is preferred to an embedded record of the same name, and
// resolve_file_name returns its full path.
TEST_F(LibraryFixture, AFileOnDiskComesBeforeTheEmbeddedOne) {
    root.write("Pad/Kick.wav", bytes_of("disk kick"));
    FileLibrary library_files(library.string());
    library_files.adopt_embedded_files(files({{"Kick.wav", "embedded kick"}}));
    EXPECT_EQ(read_all(library_files.open_file("Kick", "wav")), "disk kick");
    const std::string full = (root.path() / "Pad" / "Kick.wav").string();
    EXPECT_EQ(library_files.resolve_file_name("Kick", "wav"), full);
    // A name that is already that full path comes back unchanged.
    EXPECT_EQ(library_files.resolve_file_name(full, "wav"), full);
}

TEST_F(LibraryFixture, MemoryFilesReadAndSeekWithinTheirBytes) {
    FileLibrary library_files(library.string());
    library_files.adopt_embedded_files(files({{"a.wav", "0123456789"}}));
    auto file = library_files.open_file("a", "wav");
    // Two handles over the same ten bytes.
    auto other = library_files.open_file("a", "wav");
    char buffer[8] = {};
    EXPECT_TRUE(file->seek(7));
    // From position 7 only three of the eight requested bytes remain; the read returns 3 and
    // leaves the position at 10.
    EXPECT_EQ(file->read(buffer, 8), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    // Seeking past the end (11 of 10) fails and the position stays where the read left it.
    EXPECT_FALSE(file->seek(11));
    EXPECT_EQ(file->position(), 10u);
    EXPECT_EQ(other->read(buffer, 2), 2u) << "each opened file has its own position";
    EXPECT_EQ(std::string(buffer, 2), "01");
}

// Records other than .wav and .mid are written to the folder under their safe plain name.
// "..\\..\\evil.so" becomes "evil.so", while ".." has no usable name, is skipped and raises one
// message.
TEST_F(LibraryFixture, OtherFilesAreExtractedUnderTheirPlainNameOnly) {
    FileLibrary library_files(library.string());
    library_files.adopt_embedded_files(files({{"Bass", "bass data"},
                                              {"..\\..\\evil.so", "evil"},
                                              {"..", "nothing"},
                                              {"Loops\\Drum.wav", "drum"}}));
    EXPECT_EQ(disk_text(folder / "Bass"), "bass data");
    EXPECT_EQ(disk_text(folder / "evil.so"), "evil") << "a name with folders is reduced to its file name";
    // Nothing is written into the library's own folder or above it.
    EXPECT_FALSE(fs::exists(root.path() / "evil.so"));
    EXPECT_FALSE(fs::exists(root.path().parent_path() / "evil.so"));
    ASSERT_EQ(messages.size(), 1u) << "the name '..' is refused";
    EXPECT_NE(messages[0].find("not a plain file name"), std::string::npos) << messages[0];
    ASSERT_EQ(library_files.embedded_files().size(), 1u) << "only the wave file stays in memory";
    EXPECT_EQ(library_files.embedded_files()[0]->name, "Loops\\Drum.wav");
    // Bass and evil.so; the skipped ".." is not counted.
    EXPECT_EQ(library_files.extracted_files().size(), 2u);
    // The name already carries an extension, so "wav" is not added and the extracted file is found
    // on disk.
    EXPECT_EQ(read_all(library_files.open_file("evil.so", "wav")), "evil") << "found on disk in the folder";
}

// Once files have been adopted, a later call changes nothing: the first a.wav stays and Extra is
// never extracted.
TEST_F(LibraryFixture, ASecondPatchsFilesAreDropped) {
    FileLibrary library_files(library.string());
    library_files.adopt_embedded_files(files({{"a.wav", "first"}}));
    library_files.adopt_embedded_files(files({{"a.wav", "second"}, {"Extra", "x"}}));
    EXPECT_EQ(read_all(library_files.open_file("a", "wav")), "first");
    EXPECT_FALSE(fs::exists(folder / "Extra"));
}

TEST_F(LibraryFixture, OwnCopiesAreRefreshedOnlyByANewerLibrary) {
    set_write_time(library, 1000);
    {
        FileLibrary first(library.string());
        first.adopt_embedded_files(files({{"Module.tfm", "version 1"}}));
    }
    ASSERT_EQ(disk_text(folder / "Module.tfm"), "version 1");

    // The same library time as the copy: left alone.
    set_write_time(folder / "Module.tfm", 1000);
    {
        // The copy's time equals the library's, so the differing version 2 is not written.
        FileLibrary same(library.string());
        same.adopt_embedded_files(files({{"Module.tfm", "version 2"}}));
    }
    EXPECT_EQ(disk_text(folder / "Module.tfm"), "version 1");

    // A strictly newer library rewrites its own copy.
    set_write_time(library, 2000);
    {
        // The library at 2000 is now later than the copy at 1000, so the copy is replaced.
        FileLibrary newer(library.string());
        newer.adopt_embedded_files(files({{"Module.tfm", "version 2"}}));
    }
    EXPECT_EQ(disk_text(folder / "Module.tfm"), "version 2");
    // Writing, keeping or replacing the library's own copy raised no message in any of the three
    // steps.
    EXPECT_TRUE(messages.empty());
}

TEST_F(LibraryFixture, AUsersFileOfTheSameNameIsKept) {
    root.write("Pad/Settings.txt", bytes_of("the user's own settings"));
    set_write_time(folder / "Settings.txt", 10);
    set_write_time(library, 5000);
    FileLibrary library_files(library.string());
    // The library is far newer than this file, yet the file's differing content is kept and one
    // message says so.
    library_files.adopt_embedded_files(files({{"Settings.txt", "the patch's settings"}}));
    EXPECT_EQ(disk_text(folder / "Settings.txt"), "the user's own settings");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("the file on disk is kept"), std::string::npos) << messages[0];

    // A copy identical to the patch's is no conflict.
    messages.clear();
    root.write("Pad/Same.txt", bytes_of("same"));
    FileLibrary again(library.string());
    // Content equal to the record's raises no message.
    again.adopt_embedded_files(files({{"Same.txt", "same"}}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(LibraryFixture, AnUnwritableFolderFallsBackToTheUsersCache) {
    // A file where the folder should be: the folder can never be made.
    root.write("Pad", bytes_of("in the way"));
    // The fallback lies under XDG_CACHE_HOME, so the variable is pointed into the temporary folder
    // and put back afterwards.
    const fs::path cache = root.path() / "cache";
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::string saved_value = saved ? saved : "";
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    {
        FileLibrary library_files(library.string());
        library_files.adopt_embedded_files(files({{"Bass", "bass"}, {"Lead.txt", "lead"}}));
        const fs::path fallback = cache / "tessaform" / "Pad";
        EXPECT_EQ(disk_text(fallback / "Bass"), "bass");
        EXPECT_EQ(disk_text(fallback / "Lead.txt"), "lead");
        // Two files were extracted, but the fallback is announced in a single message naming the
        // folder.
        ASSERT_EQ(messages.size(), 1u) << "said once";
        EXPECT_NE(messages[0].find(fallback.string()), std::string::npos) << messages[0];

        // Later writes also go to the fallback folder, with the extension added.
        EXPECT_EQ(library_files.path_for_writing("take", "wav"), (fallback / "take.wav").string());
        EXPECT_EQ(read_all(library_files.open_file("Lead.txt", "wav")), "lead") << "the fallback folder is searched too";
    }
    // Restores the variable, or removes it if it was unset, so later tests see the environment
    // they started with.
    if (saved) setenv("XDG_CACHE_HOME", saved_value.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
}

TEST_F(LibraryFixture, RecordingsGoToTheExtractionFolder) {
    FileLibrary library_files(library.string());
    // path_for_writing creates the extraction folder on demand and adds the extension to a bare
    // name.
    const std::string path = library_files.path_for_writing("take", "wav");
    EXPECT_EQ(path, (folder / "take.wav").string());
    EXPECT_TRUE(fs::is_directory(folder)) << "the folder is made for the recording";
    // An absolute path that already has the extension comes back unchanged.
    EXPECT_EQ(library_files.path_for_writing("/tmp/elsewhere.wav", "wav"), "/tmp/elsewhere.wav");
}

}  // namespace
}  // namespace tf
