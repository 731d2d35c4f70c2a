// Embedded files in patch text: named from disk when compiled, printed in the
// text or extracted by the dump, and carried unchanged through both.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/embedded_file.h"
#include "document/patch_text.h"
#include "document/tessaform_doc.h"
#include "skin_test_support.h"
#include "tests/support/tool_runner.h"

namespace tf {
namespace {

namespace fs = std::filesystem;
using skin_test::TempFolder;

const char* const bare_patch = "tessaform-patch 95610\n%FILES%root r1 \"Container\" {\n}\n";

// Replaces the 7-character placeholder once.
std::string patch_with(const std::string& files) {
    std::string text = bare_patch;
    text.replace(text.find("%FILES%"), 7, files);
    return text;
}

// 300 bytes of i x 7 wrapped to a byte, so the data is longer than 256 and covers many byte
// values.
std::vector<std::uint8_t> all_bytes() {
    std::vector<std::uint8_t> bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}

// Reads the whole file as binary; a missing file gives an empty string.
std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file statement without "from" takes its name from the path's last part. With "from", the first
// string is the name and the second the path, read relative to the folder given to compile or as
// an absolute path. The archive must survive loading, dumping to text and compiling again
// unchanged; backslashes are doubled inside quotes.
TEST(PatchTextFiles, FilesAreReadRelativeToTheTextAndSurviveDumpAndCompile) {
    TempFolder folder;
    folder.write("samples/kick.wav", all_bytes());
    folder.write("Bass", {1, 2, 3});
    auto doc = compile_patch_text(
        patch_with("file \"samples/kick.wav\"\nfile \"Loops\\\\Drum.WAV\" from \"samples/kick.wav\"\nfile \"Bass\" from \"" +
                   (folder.path() / "Bass").string() + "\"\n"),
        folder.str());
    ASSERT_EQ(doc->embedded_files.size(), 3u);
    EXPECT_EQ(doc->embedded_files[0]->name, "kick.wav") << "the short form names the file by its file-name part";
    EXPECT_EQ(doc->embedded_files[1]->name, "Loops\\Drum.WAV");
    EXPECT_EQ(doc->embedded_files[0]->data, all_bytes());
    EXPECT_EQ(doc->embedded_files[2]->data, (std::vector<std::uint8_t>{1, 2, 3})) << "an absolute path";

    const std::vector<std::uint8_t> archive = doc->write();
    CTessaformDocVST loaded;
    ASSERT_TRUE(loaded.load(archive).ok);
    ASSERT_EQ(loaded.embedded_files.size(), 3u);
    EXPECT_EQ(loaded.embedded_files[1]->data, all_bytes());

    const std::string text = dump_patch_text(loaded);
    EXPECT_NE(text.find("file \"Loops\\\\Drum.WAV\" base64 {"), std::string::npos) << text;
    EXPECT_EQ(compile_patch_text(text)->write(), archive) << "the printed bytes compile back exactly";
}

TEST(PatchTextFiles, ErrorsNameTheLine) {
    TempFolder folder;
    struct Case {
        std::string files;
        const char* wanted;
    } cases[] = {
        {"file \"missing.wav\"\n", "line 2: cannot read the file to embed"},
        {"file \"a.wav\" base64 {\n  AAA*\n}\n", "line 2: the file's base64 data is damaged"},
        {"file \"a.wav\" base64 {\n  AAA\n}\n", "line 2: the file's base64 data is damaged"},
        {"file \"a.wav\" to \"b.wav\"\n", "line 2: 'file' takes"},
        {"file\n", "line 2: 'file' takes"},
    };
    for (const Case& c : cases) {
        try {
            compile_patch_text(patch_with(c.files), folder.str());
            ADD_FAILURE() << c.files << " compiled";
        } catch (const PatchTextError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.wanted, 0), 0u) << e.what();
        }
    }
}

// Dump with --extract writes each embedded file into the folder and points the text at it,
// relative to the output text: "../files/kick.wav". A second file with the same name becomes "kick
// (2).wav". The name ".." is not extracted: a warning is printed and its data stays inline as
// base64. Compiling the dumped text must give the same bytes.
TEST(PatchTextFiles, ToolExtractsFilesAndCompilesThemBack) {
    TempFolder folder;
    folder.write("kick.wav", all_bytes());
    folder.write("other/kick.wav", {9, 9});
    folder.write_text("patch.txt", patch_with("file \"kick.wav\"\nfile \"Loops\\\\kick.wav\" from \"other/kick.wav\"\n"
                                              "file \"..\" from \"kick.wav\"\n"));
    const std::string dat = (folder.path() / "patch.dat").string();
    auto compiled = test::run_tool("compile " + test::shell_quote((folder.path() / "patch.txt").string()) + " -o " +
                                   test::shell_quote(dat));
    ASSERT_EQ(compiled.exit_code, 0) << compiled.output;

    const fs::path out = folder.path() / "text" / "out.txt";
    fs::create_directories(out.parent_path());
    auto dumped = test::run_tool("dump " + test::shell_quote(dat) + " -o " + test::shell_quote(out.string()) +
                                 " --extract " + test::shell_quote((folder.path() / "files").string()));
    ASSERT_EQ(dumped.exit_code, 0) << dumped.output;
    EXPECT_NE(dumped.output.find("\"..\" is not a plain file name"), std::string::npos) << dumped.output;
    EXPECT_EQ(text_of(folder.path() / "files" / "kick.wav"), text_of(folder.path() / "kick.wav"));
    EXPECT_EQ(text_of(folder.path() / "files" / "kick (2).wav"), "\x09\x09") << "a second file of the same name";
    const std::string text = text_of(out);
    EXPECT_NE(text.find("file \"kick.wav\" from \"../files/kick.wav\""), std::string::npos) << text;
    EXPECT_NE(text.find("file \"..\" base64"), std::string::npos) << text;

    const std::string dat2 = (folder.path() / "again.dat").string();
    auto again = test::run_tool("compile " + test::shell_quote(out.string()) + " -o " + test::shell_quote(dat2));
    ASSERT_EQ(again.exit_code, 0) << again.output;
    EXPECT_EQ(text_of(dat2), text_of(dat));
}

// The file statements go in just before the root line of the example patch. The bundle is copied
// to another folder, the samples are deleted, and info runs from "/". It must still list both
// 300-byte files. The non-media file is found in a folder named after the library beside the copy.
TEST(PatchTextFiles, ABundledPlugInCarriesItsFilesWhereverItIsCopied) {
    TempFolder folder;
    folder.write("samples/pad.wav", all_bytes());
    std::string text = text_of(fs::path(TF_SOURCE_DIR) / "examples" / "classic-synth.txt");
    text.replace(text.find("\nroot "), 1, "\nfile \"samples/pad.wav\"\nfile \"Notes.txt\" from \"samples/pad.wav\"\n");
    folder.write_text("synth.txt", text);
    const fs::path built = folder.path() / "build" / "Synth.so";
    fs::create_directories(built.parent_path());
    auto bundled = test::run_tool("bundle " + test::shell_quote((folder.path() / "synth.txt").string()) + " -o " +
                                  test::shell_quote(built.string()));
    ASSERT_EQ(bundled.exit_code, 0) << bundled.output;

    // Alone in another folder, the samples gone: the plug-in still lists its files.
    const fs::path moved = folder.path() / "elsewhere" / "Synth.so";
    fs::create_directories(moved.parent_path());
    fs::copy_file(built, moved);
    fs::remove_all(folder.path() / "samples");
    auto info = test::run_command("cd / && " + test::shell_quote(TF_TOOL_PATH) + " info " +
                                  test::shell_quote(moved.string()));
    ASSERT_EQ(info.exit_code, 0) << info.output;
    EXPECT_NE(info.output.find("embedded files:  2\n         300  pad.wav\n         300  Notes.txt\n"),
              std::string::npos)
        << info.output;
    // The non-media file was extracted beside the copy when it loaded.
    EXPECT_EQ(text_of(moved.parent_path() / "Synth" / "Notes.txt").size(), 300u);
}

}  // namespace
}  // namespace tf
