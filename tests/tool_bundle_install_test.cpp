// `tessaform bundle --install`: the plug-in goes into the user's plug-in
// folder as hosts search it ($LXVST_PATH, $VST_PATH, ~/.vst), the folder is
// made when missing, and a different file of the user's is never replaced
// without --force.

#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <string>

#include "host/plugin_library.h"
#include "tests/support/plugin_patches.h"
#include "tests/support/tool_runner.h"

namespace tf {
namespace {

using test::run_command;
using test::shell_quote;

const std::string kAdders = TF_SOURCE_DIR "/examples/two-adders.txt";
const std::string kEcho = TF_SOURCE_DIR "/examples/stereo-echo.txt";

// Where a plug-in goes and what may replace it does not depend on the
// runtime it is made of: most cases bundle into a small library (zlib's),
// as the sanitizer build's runtime is some 160 MB and each bundle copies it.
std::string small_runtime() {
    return "--runtime " + shell_quote(library_path_of(reinterpret_cast<const void*>(&zlibVersion)));
}

class ToolBundleInstall : public ::testing::Test {
protected:
    // Runs the tool with HOME in the temp folder and only the given plug-in
    // path variables set.
    test::ToolResult run(const std::string& variables, const std::string& arguments) {
        return run_command("env -u LXVST_PATH -u VST_PATH HOME=" + shell_quote(home()) + " " + variables + " " +
                           shell_quote(TF_TOOL_PATH) + " " + arguments);
    }
    std::string home() const { return folder.file("home"); }
    plugin_test::TempFolder folder;
};

TEST_F(ToolBundleInstall, ThePluginGoesIntoTheFirstFolderHostsSearch) {
    const std::string a = folder.file("a"), b = folder.file("b"), c = folder.file("c/deeper");
    const struct {
        const char* what;
        std::string variables;
        std::string expected_folder;
        std::string runtime;
    } cases[] = {
        {"no variable: ~/.vst", "", home() + "/.vst", ""},  // the real runtime
        {"VST_PATH's first folder", "VST_PATH=" + shell_quote(a + ":" + b), a, small_runtime()},
        {"empty entries are skipped", "VST_PATH=" + shell_quote("::" + b), b, small_runtime()},
        {"LXVST_PATH before VST_PATH", "LXVST_PATH=" + shell_quote(c) + " VST_PATH=" + shell_quote(a), c,
         small_runtime()},
        {"an empty LXVST_PATH names nothing", "LXVST_PATH= VST_PATH=" + shell_quote(b), b, small_runtime()},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::filesystem::remove_all(k.expected_folder);
        const auto r = run(k.variables, "bundle " + shell_quote(kAdders) + " --install " + k.runtime);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const std::string target = k.expected_folder + "/two-adders.so";
        EXPECT_NE(r.output.find("installed " + target), std::string::npos) << r.output;
        const auto head = plugin_test::read_file(target);
        ASSERT_GT(head.size(), 4u);
        EXPECT_EQ(std::string(head.begin(), head.begin() + 4), "\x7f" "ELF");
        // Nothing but the plug-in is left in the folder.
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(k.expected_folder)) files += !entry.is_directory();
        EXPECT_EQ(files, 1);
    }
}

TEST_F(ToolBundleInstall, ADifferentFileIsReplacedOnlyWithForce) {
    const std::string vst = "VST_PATH=" + shell_quote(folder.file("vst"));
    const std::string target = folder.file("vst/Mine.so");
    const std::string options = " --install -o Mine.so " + small_runtime();
    ASSERT_EQ(run(vst, "bundle " + shell_quote(kAdders) + options).exit_code, 0);
    const auto adders = plugin_test::read_file(target);
    ASSERT_FALSE(adders.empty());

    // The same plug-in again is no loss.
    const auto again = run(vst, "bundle " + shell_quote(kAdders) + options);
    EXPECT_EQ(again.exit_code, 0) << again.output;
    EXPECT_EQ(plugin_test::read_file(target), adders);

    const auto refused = run(vst, "bundle " + shell_quote(kEcho) + options);
    EXPECT_EQ(refused.exit_code, 1) << refused.output;
    EXPECT_NE(refused.output.find("--force"), std::string::npos) << refused.output;
    EXPECT_EQ(plugin_test::read_file(target), adders);
    EXPECT_FALSE(std::filesystem::exists(folder.file("vst/.Mine.so.new")));

    const auto forced = run(vst, "bundle " + shell_quote(kEcho) + options + " --force");
    EXPECT_EQ(forced.exit_code, 0) << forced.output;
    const auto echo = plugin_test::read_file(target);
    EXPECT_FALSE(echo.empty());
    EXPECT_NE(echo, adders);
}

TEST_F(ToolBundleInstall, ProblemsAreReportedAndLeaveNoFile) {
    const std::string blocked = folder.file("blocked");
    plugin_test::write_file(blocked, {1, 2, 3});  // a file where the folder should be
    const struct {
        const char* what;
        std::string variables, arguments;
        int exit_code;
        const char* says;
    } cases[] = {
        {"-o names a folder", "", "bundle " + shell_quote(kAdders) + " --install -o sub/X.so", 2, "file only"},
        {"the folder cannot be made", "VST_PATH=" + shell_quote(blocked + "/vst"),
         "bundle " + shell_quote(kAdders) + " --install", 1, "cannot make the plug-in folder"},
        {"no patch", "", "bundle --install", 2, "no patch given"},
        {"without --install -o is needed", "", "bundle " + shell_quote(kAdders), 2, "no output given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = run(c.variables, c.arguments);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    EXPECT_FALSE(std::filesystem::exists(home() + "/.vst/sub"));
}

}  // namespace
}  // namespace tf
