// A patch that uses module types this build cannot make (a type whose engine
// unit is missing here, or a name no registry knows) says so when it loads:
// once per module, by title and type, through the message sink, so that the
// tool, a host and the tests all see it; "tessaform info" lists them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "document/container.h"
#include "host/example_patch.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/plugin_patches.h"
#include "tests/support/tool_runner.h"

namespace tf {
namespace {

using plugin_test::PatchSpec;

const std::string kEchoMessage = "Echo : the module type \"Thrasher\" is not available in this version";
const std::string kUnknownMessage = "Mystery : the module type \"Frobnicator\" is not available in this version";

// An effect that passes its inputs through, plus a "Thrasher" titled "Echo"
// wired into the signal, a module of a type nobody registers, a disabled
// "Thrasher" and a module whose type this build makes.
PatchSpec patch_with_missing_types() {
    PatchSpec layout;
    layout.title = "Missing Types";
    layout.customise = [](CContainer& main) {
        add_example_module(main, "Thrasher", "Echo");
        auto unknown = std::make_unique<CUG>();
        unknown->set_type("Frobnicator");
        unknown->title = "Mystery";
        main.add_object(std::move(unknown));
        add_example_module(main, "Thrasher", "Switched Off")->disabled = true;
        add_example_module(main, "Float Adder", "Fine");
    };
    return layout;
}

std::size_t count_of(const std::vector<std::string>& texts, const std::string& text) {
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

std::size_t count_of(const std::string& output, const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
    return n;
}

class UnavailableModules : public plugin_test::PluginEffect {};

TEST_F(UnavailableModules, TheLoadNamesEachOnceAndResumingAgainAddsNothing) {
    MessageCapture capture;
    ASSERT_NE(open(patch_with_missing_types()), nullptr);
    EXPECT_EQ(count_of(capture.messages(), kEchoMessage), 1u);
    EXPECT_EQ(count_of(capture.messages(), kUnknownMessage), 1u);
    // Only those two: the disabled module and the one this build makes say nothing.
    EXPECT_EQ(capture.messages().size(), 2u);
    for (const std::string& text : capture.messages()) {
        EXPECT_EQ(text.find("Switched Off"), std::string::npos) << text;
        EXPECT_EQ(text.find("Fine"), std::string::npos) << text;
    }

    capture.clear();
    resume();
    Buffers b(2, 2, 64);
    run(b, 64);
    dispatch(effMainsChanged, 0, 0);
    resume();
    run(b, 64);
    EXPECT_TRUE(capture.empty()) << capture.messages().front();
}

TEST_F(UnavailableModules, APatchOfAvailableTypesSaysNothing) {
    MessageCapture capture;
    PatchSpec layout;
    layout.customise = [](CContainer& main) { add_example_module(main, "Float Adder", "Fine"); };
    ASSERT_NE(open(layout), nullptr);
    resume();
    EXPECT_TRUE(capture.empty()) << capture.messages().front();
}

// Through the tool, as a user meets it: info lists them, render says so.
TEST(UnavailableModulesTool, InfoListsThemAndRenderSaysSo) {
    plugin_test::TempFolder folder;
    const std::string patch = folder.file("missing.dat");
    plugin_test::write_file(patch, plugin_test::make_patch(patch_with_missing_types()));

    const auto info = test::run_tool("info " + test::shell_quote(patch));
    ASSERT_EQ(info.exit_code, 0) << info.output;
    EXPECT_NE(info.output.find("unavailable modules: 2"), std::string::npos) << info.output;
    // The plug-in's own message at load, and the listing.
    EXPECT_EQ(count_of(info.output, kEchoMessage), 2u) << info.output;
    EXPECT_EQ(count_of(info.output, kUnknownMessage), 2u) << info.output;

    const auto render = test::run_tool("render " + test::shell_quote(patch) + " -o " +
                                       test::shell_quote(folder.file("out.wav")) + " --seconds 0.1");
    ASSERT_EQ(render.exit_code, 0) << render.output;
    EXPECT_EQ(count_of(render.output, kEchoMessage), 1u) << render.output;
    EXPECT_EQ(count_of(render.output, kUnknownMessage), 1u) << render.output;

    // A patch without such modules lists nothing.
    const std::string plain = folder.file("plain.dat");
    plugin_test::write_file(plain, plugin_test::make_patch({}));
    const auto plain_info = test::run_tool("info " + test::shell_quote(plain));
    ASSERT_EQ(plain_info.exit_code, 0) << plain_info.output;
    EXPECT_EQ(plain_info.output.find("unavailable"), std::string::npos) << plain_info.output;
}

}  // namespace
}  // namespace tf
