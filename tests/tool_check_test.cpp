// `tessaform check` as a user runs it: a patch whose engine builds passes,
// and each patch the engine refuses fails with the engine's own message.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/cug.h"
#include "tests/support/plugin_patches.h"
#include "tests/support/tool_runner.h"

namespace tf {
namespace {

using test::run_tool;
using test::shell_quote;

// A patch whose main container holds `body` (modules and wires).
std::string patch_with(const std::string& body) {
    // Builds the text of a whole patch around `body`. The body goes after the main container's
    // three pins and before its closing brace, so each line of it must already carry four spaces
    // of indent and end in a newline. That is the form `adder`, `midi_to_cv` and the wire lines in
    // the tests produce.
    return R"(tessaform-patch 95610
header {
  plugin_id "TfCk"
}
root root "Container" {
  title "Root"
  container main "Container" {
    title "Main"
    pin "Polyphony"
    pin "MIDI Automation"
    pin "Show Controls"
)" + body + R"(  }
}
)";
}

// Gives the module the pins "Out" and "In", so tests can wire it as a."Out" -> b."In" and build
// chains or loops from two or more adders.
std::string adder(const std::string& id, const std::string& title) {
    return "    module " + id + " \"Float Adder\" {\n      title \"" + title +
           "\"\n      pin \"Out\"\n      pin \"In\"\n    }\n";
}

// `indent` sets how deep the module text sits. The default of four spaces places it directly in
// the main container; `voice_container` passes six so the module nests one level further.
std::string midi_to_cv(const std::string& id, const std::string& title, const std::string& indent = "    ") {
    std::string text = indent + "module " + id + " \"Midi to CV\" {\n" + indent + "  title \"" + title + "\"\n";
    // The eleven pins are written in this fixed order, one line each, all under the module's own
    // indent.
    for (const char* pin : {"MIDI In", "Channel", "Bend Range", "Gate", "Pitch", "Velocity", "Aftertouch", "Mono Mode",
                            "Retrigger", "Portamento Time", "Mono Note Priority"})
        text += indent + "  pin \"" + pin + "\"\n";
    return text + indent + "}\n";
}

// A container inside the main one holding a "Midi to CV" of its own.
std::string voice_container() {
    // The inner container repeats the main container's three pins and holds its own "Midi to CV"
    // six spaces deep. This gives the main container a note source inside a sub-container.
    return "    container voice \"Container\" {\n      title \"Voice\"\n      pin \"Polyphony\"\n"
           "      pin \"MIDI Automation\"\n      pin \"Show Controls\"\n" +
           midi_to_cv("inner", "Inner Notes", "      ") + "    }\n";
}

// Each test gets its own temporary folder. Every `check` call writes the same patch.txt, so a
// later call replaces the patch an earlier one wrote.
class ToolCheck : public ::testing::Test {
protected:
    test::ToolResult check(const std::string& text) {
        const std::string path = folder.file("patch.txt");
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the tool reads it.
        std::ofstream(path) << text;
        // Quoting keeps a folder path with spaces or shell characters as one argument.
        return run_tool("check " + shell_quote(path));
    }
    plugin_test::TempFolder folder;
};

// The patch wires one adder into the other and adds a single note source, none of which the engine
// refuses. The tool must exit 0 and report "fine".
TEST_F(ToolCheck, APatchWhoseEngineBuildsPasses) {
    const auto r = check(patch_with(adder("a", "First") + adder("b", "Second") + midi_to_cv("n", "Notes") +
                                    "    wire a.\"Out\" -> b.\"In\"\n"));
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("fine"), std::string::npos) << r.output;
}

TEST_F(ToolCheck, PatchesTheEngineRefusesFailWithItsOwnMessage) {
    // Each case pairs a label for failure traces, a patch, and text that must appear in the tool's
    // output.
    const struct {
        const char* what;
        std::string patch;
        const char* message;
    } cases[] = {
        {"two modules feeding each other",
         patch_with(adder("a", "First") + adder("b", "Second") + "    wire a.\"Out\" -> b.\"In\"\n" +
                    "    wire b.\"Out\" -> a.\"In\"\n"),
         "This patch contains a FEEDBACK path (highlighed in red), Please remove.\n Main.First -> Main.Second"},
        {"a module feeding itself", patch_with(adder("a", "Loop") + "    wire a.\"Out\" -> a.\"In\"\n"),
         "This patch contains a FEEDBACK path (highlighed in red), Please remove.\n Main.Loop -> Main.Loop"},
        {"two note sources side by side", patch_with(midi_to_cv("n1", "Notes") + midi_to_cv("n2", "More Notes")),
         "You have several 'MidiToCv', 'Soundfont Player', or 'Drum Trigger' modules together. Put each in it's "
         "own container."},
        {"a note source in a container inside another's", patch_with(midi_to_cv("n", "Notes") + voice_container()),
         "ERROR: You have more than one 'MidiToCv', 'Soundfont Player', or 'Drum Trigger' in same container (or in "
         "a sub-container)."},
        {"a module type the text does not know",
         patch_with("    module x \"Frobnicator 9000\" {\n      title \"Echo\"\n    }\n"),
         "unknown module type 'Frobnicator 9000'"},
    };
    // Every case must exit 1 and print the engine's message, not only some error. The message is
    // matched as a substring, so the tool may add text around it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = check(c.patch);
        EXPECT_EQ(r.exit_code, 1) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        // A refused patch must not also print the success word.
        EXPECT_EQ(r.output.find("fine"), std::string::npos) << r.output;
    }
}

// An archive made elsewhere may hold a module type this build does not know;
// the text compiler refuses such a type, so the archive is made directly.
TEST_F(ToolCheck, AnArchiveWithAModuleThisVersionCannotMakeFailsNamingIt) {
    // `customise` adds a module to the main container of an archive built in code, passing by the
    // text compiler that would refuse the type.
    plugin_test::PatchSpec layout;
    layout.customise = [](CContainer& main) {
        auto unknown = std::make_unique<CUG>();
        unknown->set_type("Frobnicator 9000");
        unknown->title = "Echo";
        // Ownership of the module moves into the container.
        main.add_object(std::move(unknown));
    };
    // The archive bytes are written as patch.dat, so the tool takes the archive path rather than
    // the text path.
    const std::string path = folder.write("patch.dat", plugin_test::make_patch(layout));
    const auto r = run_tool("check " + shell_quote(path));
    EXPECT_EQ(r.exit_code, 1) << r.output;
    // The message names the module's title, then its type in quotes.
    EXPECT_NE(r.output.find("Echo : the module type \"Frobnicator 9000\" is not available in this version"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("fine"), std::string::npos) << r.output;
}

// Runs every .txt file in the examples folder through the tool; each must exit 0.
TEST_F(ToolCheck, EveryExamplePasses) {
    std::vector<std::string> examples;
    for (const auto& entry : std::filesystem::directory_iterator(TF_SOURCE_DIR "/examples"))
        if (entry.path().extension() == ".txt") examples.push_back(entry.path().string());
    // Fails when five or fewer examples are found, so a moved or empty folder cannot let the loop
    // pass with nothing checked.
    ASSERT_GT(examples.size(), 5u);
    for (const std::string& example : examples) {
        const auto r = run_tool("check " + shell_quote(example));
        EXPECT_EQ(r.exit_code, 0) << example << "\n" << r.output;
    }
}

TEST_F(ToolCheck, ArchivesAndBundledPluginsAreCheckedLikePatchText) {
    const std::string text = folder.file("loop.txt");
    std::ofstream(text) << patch_with(adder("a", "Loop") + "    wire a.\"Out\" -> a.\"In\"\n");
    const std::string dat = folder.file("loop.dat"), plugin = folder.file("Loop.so");
    // The same self-wired patch is compiled to an archive and bundled into a plug-in; both steps
    // must succeed before either is checked.
    ASSERT_EQ(run_tool("compile " + shell_quote(text) + " -o " + shell_quote(dat)).exit_code, 0);
    ASSERT_EQ(run_tool("bundle " + shell_quote(text) + " -o " + shell_quote(plugin)).exit_code, 0);
    // Both forms must fail with the same feedback path as the text would.
    for (const std::string& input : {dat, plugin}) {
        const auto r = run_tool("check " + shell_quote(input));
        EXPECT_EQ(r.exit_code, 1) << input << "\n" << r.output;
        EXPECT_NE(r.output.find("Main.Loop -> Main.Loop"), std::string::npos) << input << "\n" << r.output;
    }
    // Checking leaves nothing beside the plug-in (no extraction folder).
    EXPECT_FALSE(std::filesystem::exists(folder.file("Loop")));
}

// Usage errors exit 2, and input that cannot be read or used exits 1. Each case's output must
// contain its reason.
TEST_F(ToolCheck, BadArgumentsAndUnreadablePatchesFailWithAReason) {
    const std::string missing = folder.file("missing.txt");
    // A plug-in runtime that carries no patch and has no data file beside it.
    const std::string empty = folder.file("Empty.so");
    // The runtime copied under a new name carries no patch. The error names the file's stem,
    // "Empty", without the ".so".
    std::filesystem::copy_file(TF_PLUGIN_RUNTIME_PATH, empty);
    const struct {
        std::string arguments;
        int exit_code;
        const char* says;
    } cases[] = {
        {"check", 2, "usage: tessaform check"},
        {"check a.txt b.txt", 2, "usage: tessaform check"},
        {"check " + shell_quote(missing), 1, "missing.txt"},
        {"check " + shell_quote(empty), 1, "Empty: Can't find plugin data file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto r = run_tool(c.arguments);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    // The root container holds a statement the compiler does not accept, so checking fails before
    // any engine is built.
    const auto r = check("tessaform-patch 95610\nroot root \"Container\" {\n  wobble\n}\n");
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("cannot be compiled"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace tf
