// Installing as users do: `cmake --install` into a prefix of its own, then
// the installed tool bundles an example from another folder with the
// installed plug-in runtime, and fails plainly once that runtime is gone
// (it never falls back on the build tree).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/plugin_patches.h"
#include "tests/support/tool_runner.h"

namespace tf {
namespace {

using test::run_command;
using test::shell_quote;

TEST(ToolInstall, TheInstalledToolBundlesWithTheInstalledRuntimeFromAnyFolder) {
    const std::filesystem::path build = std::filesystem::path(TF_TOOL_PATH).parent_path();
    if (!std::filesystem::exists(build / "cmake_install.cmake")) GTEST_SKIP() << "no install script in " << build;
    if (run_command("command -v cmake").exit_code != 0) GTEST_SKIP() << "cmake is not on the PATH";

    plugin_test::TempFolder prefix, work;
    const auto installed = run_command("cmake --install " + shell_quote(build.string()) + " --prefix " +
                                       shell_quote(prefix.path()));
    ASSERT_EQ(installed.exit_code, 0) << installed.output;
    const std::string tool = prefix.file("bin/tessaform");
    const std::string runtime = prefix.file("lib/tessaform/libtessaform_plugin.so");
    ASSERT_TRUE(std::filesystem::exists(tool));
    ASSERT_TRUE(std::filesystem::exists(runtime));

    // Run as a user would: from a folder of their own, no runtime named.
    const std::string in_work = "cd " + shell_quote(work.path()) + " && env -u TESSAFORM_PLUGIN_RUNTIME " +
                                shell_quote(tool) + " ";
    const std::string example = shell_quote(TF_SOURCE_DIR "/examples/two-adders.txt");
    const auto bundled = run_command(in_work + "bundle " + example + " -o TwoAdders.so");
    ASSERT_EQ(bundled.exit_code, 0) << bundled.output;
    const auto info = run_command(in_work + "info TwoAdders.so");
    EXPECT_EQ(info.exit_code, 0) << info.output;
    EXPECT_NE(info.output.find("outputs:         1"), std::string::npos) << info.output;

    std::filesystem::remove(runtime);
    const auto orphaned = run_command(in_work + "bundle " + example + " -o Again.so");
    EXPECT_EQ(orphaned.exit_code, 1) << orphaned.output;
    EXPECT_NE(orphaned.output.find("runtime library was not found"), std::string::npos) << orphaned.output;
    EXPECT_FALSE(std::filesystem::exists(work.file("Again.so")));
}

}  // namespace
}  // namespace tf
