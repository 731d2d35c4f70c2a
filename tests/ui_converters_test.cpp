// The converters among the editor-side modules, one table row per rule.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "document/file_library.h"
#include "document/tessaform_doc.h"
#include "document/ui_converters.h"
#include "tests/ui_test_support.h"

namespace tf {
namespace {

using test::gui;
using test::UiPatch;
using test::wire;

// A pin name and the value text written to or read from it.
struct PinText {
    const char* pin;
    const char* text;
};

// One table row: the module type, the pins written in order, and the pins read afterwards.
struct ConverterCase {
    const char* type;
    std::vector<PinText> set;     // written in this order
    std::vector<PinText> expect;  // read afterwards
};

class ConverterRule : public ::testing::TestWithParam<ConverterCase> {};

// Adds one module, writes its pins in table order, then reads the expected text back. Order
// matters because several rows overwrite a pin or rely on a value set earlier.
TEST_P(ConverterRule, GivesItsOutputs) {
    const ConverterCase& c = GetParam();
    UiPatch patch;
    auto& m = patch.add(c.type);
    for (const PinText& s : c.set) gui(m, s.pin).set_value_text(s.text);
    for (const PinText& e : c.expect) EXPECT_EQ(gui(m, e.pin).value_text(), e.text) << c.type << " " << e.pin;
}

// Worked rows: Float To Bool gives 1 for 0.7, but 0 once 0.5 follows. UiFloatScaler with factor
// 2.5 maps Value Out 10 back to Value In 4, and with factor 0 Value In keeps 3. Image to Frame
// with 5 frames maps frame 2 to 2/4 = 0.5, maps position 0.76 (0.76 × 4 = 3.04) to frame 3, and
// clamps frame 9 to position 1. Spring reads 0.5 while pressed and the reset value after release.
const ConverterCase converter_cases[] = {
    {"Float To Bool", {{"In", "0.7"}}, {{"Out", "1"}}},
    {"Float To Bool", {{"In", "0.7"}, {"In", "0.5"}}, {{"Out", "0"}}},
    {"UiFloatScaler", {{"Multiply by", "2.5"}, {"Value In", "2"}}, {{"Value Out", "5"}}},
    {"UiFloatScaler", {{"Multiply by", "2.5"}, {"Value Out", "10"}}, {{"Value In", "4"}}},
    {"UiFloatScaler", {{"Value In", "3"}, {"Multiply by", "0"}, {"Value Out", "1"}}, {{"Value In", "3"}}},
    {"UiAnimationScaleDb", {{"dB In", "0"}}, {{"Animation Position", "0.7"}}},
    {"Text To Float", {{"Decimal Places", "2"}, {"Value", "3.14159"}}, {{"Text", "3.14"}}},
    {"Text To Float", {{"Value", "3.14159"}}, {{"Text", "3.14159"}}},  // automatic decimals
    {"Text To Float", {{"Value", "2.6"}, {"Decimal Places", "0"}}, {{"Text", "3"}}},
    {"Text To Float", {{"Text", "2.5"}}, {{"Value", "2.5"}}},
    {"Text To Float", {{"Value", "1"}, {"Text", "abc"}}, {{"Value", "1"}}},  // not a number: the value stays
    {"Image to Frame", {{"Frame Count", "5"}, {"Frame Number", "2"}}, {{"Animation Position", "0.5"}}},
    {"Image to Frame", {{"Frame Count", "5"}, {"Animation Position", "0.76"}}, {{"Frame Number", "3"}}},
    {"Image to Frame", {{"Frame Count", "5"}, {"Frame Number", "9"}}, {{"Animation Position", "1"}}},
    {"Image to Frame", {{"Frame Count", "1"}, {"Frame Number", "0"}, {"Animation Position", "1"}}, {{"Frame Number", "0"}}},
    {"Int to List", {{"Value", "3"}}, {{"List Out", "3"}}},
    {"Int to List", {{"List Out", "7"}}, {{"Value", "7"}}},
    {"Spring", {{"Reset Value", "0.25"}, {"Mouse Down", "1"}}, {{"Normalised Value", "0.5"}}},
    {"Spring", {{"Reset Value", "0.25"}, {"Mouse Down", "1"}, {"Mouse Down", "0"}}, {{"Normalised Value", "0.25"}}},
    {"Bool Splitter", {{"Input", "1"}}, {{"Spare", "1"}}},
};

// Instantiates one test per row of `converter_cases`.
INSTANTIATE_TEST_SUITE_P(UiConverters, ConverterRule, ::testing::ValuesIn(converter_cases));

TEST(UiConverters, VuStretch) {
    // Points on the curve: each dB from 0 to +3 adds 0.1, from 0 down to -3 takes off 0.1 per dB,
    // and from -3 to -8.75 takes off 0.05 per dB (-5 gives 0.4 − 2 × 0.05 = 0.3). Both -20 and -40
    // give 0.
    const std::pair<double, double> cases[] = {{-3.0, 0.4}, {0.0, 0.7}, {3.0, 1.0}, {-8.75, 0.1125},
                                               {-20.0, 0.0}, {-40.0, 0.0}, {-5.0, 0.3}};
    for (const auto& [db, position] : cases) EXPECT_NEAR(vu_stretch(db), position, 1e-9) << db;
}

TEST(UiConverters, VuStretchThroughTheModule) {
    UiPatch patch;
    auto& m = patch.add("UiAnimationScaleDb");
    // The module shows the same values as text without trailing zeros, so +3 dB reads "1" rather
    // than "1.0".
    const std::pair<const char*, const char*> cases[] = {
        {"-3", "0.4"}, {"0", "0.7"}, {"3", "1"}, {"-8.75", "0.1125"}, {"-20", "0"}};
    for (const auto& [db, position] : cases) {
        gui(m, "dB In").set_value_text(db);
        EXPECT_EQ(gui(m, "Animation Position").value_text(), position) << db;
    }
}

// "Increment" steps through the list of the pin its "Value" is wired to.
class IncrementTest : public ::testing::Test {
protected:
    // Builds a list module holding A=10, B=20, C=30, wires the stepper's Value to it, and starts
    // at 10, the first entry.
    void make(const char* type) {
        memory = &patch.add("PatchMemListIn");
        gui(*memory, "Item List").set_value_text("A=10,B=20,C=30");
        step = &patch.add(type);
        wire(gui(*step, "Value"), gui(*memory, "Value"));
        set(10);
    }
    void set(int v) { gui(*memory, "Value").set_value_text(std::to_string(v)); }
    std::string value() { return gui(*memory, "Value").value_text(); }
    // A click writes both edges, press then release, so it works for steppers that act on either
    // edge.
    void click(const char* button) {
        gui(*step, button).set_value_text("1");
        gui(*step, button).set_value_text("0");
    }

    UiPatch patch;
    ui_module* memory = nullptr;
    ui_module* step = nullptr;
};

TEST_F(IncrementTest, StepsOnReleaseThroughTheList) {
    make("Increment");
    gui(*step, "Increment").set_value_text("1");
    // The plain stepper moves only on the release edge.
    EXPECT_EQ(value(), "10");  // pressing alone does nothing
    gui(*step, "Increment").set_value_text("0");
    EXPECT_EQ(value(), "20");
    click("Increment");
    EXPECT_EQ(value(), "30");
    click("Decrement");
    EXPECT_EQ(value(), "20");
}

TEST_F(IncrementTest, WrapsOrStaysAtTheEnds) {
    make("Increment");
    set(30);
    click("Increment");
    EXPECT_EQ(value(), "10");  // "Wrap" is on by default
    click("Decrement");
    EXPECT_EQ(value(), "30");
    // With Wrap off, stepping past either end leaves the value where it is.
    gui(*step, "Wrap").set_value_text("0");
    click("Increment");
    EXPECT_EQ(value(), "30");
    set(10);
    click("Decrement");
    EXPECT_EQ(value(), "10");
}

TEST_F(IncrementTest, AValueOutsideTheListGoesToAnEnd) {
    make("Increment");
    set(99);
    // From a value not in the list, Increment goes to the first entry and Decrement to the last.
    click("Increment");
    EXPECT_EQ(value(), "10");
    set(99);
    click("Decrement");
    EXPECT_EQ(value(), "30");
}

TEST_F(IncrementTest, Increment2StepsOnPress) {
    make("Increment2");
    // Increment2 steps on the press edge, and the release leaves the value alone.
    gui(*step, "Increment").set_value_text("1");
    EXPECT_EQ(value(), "20");
    gui(*step, "Increment").set_value_text("0");
    EXPECT_EQ(value(), "20");
}

TEST(UiConverters, SparePinsGrowAndSplitAListIntoBooleans) {
    UiPatch patch;
    auto& split = patch.add("List To Bools");
    auto& join = patch.add("Bools to List");
    // Wiring spares 0..2 on each side gave each module a fourth, unwired spare.
    for (int k = 0; k < 3; ++k) wire(gui(split, "Spare", k), gui(join, "Spare", k));
    // Each wired spare grew the next one.
    EXPECT_EQ(split.gui_pins(ui_enum_to_bools::BOOLS).size(), 4u);
    EXPECT_EQ(join.gui_pins(ui_bools_to_enum::BOOLS).size(), 4u);

    // List 2 turns on only spare 2. The wires carry that to the join module, whose Value then
    // reads 2.
    gui(split, "List").set_value_text("2");
    EXPECT_EQ(gui(split, "Spare", 0).value_text(), "0");
    EXPECT_EQ(gui(split, "Spare", 2).value_text(), "1");
    EXPECT_EQ(gui(join, "Spare", 2).value_text(), "1");
    EXPECT_EQ(gui(join, "Value").value_text(), "2");

    // A boolean switched on at the far end chooses its entry, radio style.
    gui(join, "Spare", 0).set_value_text("1");
    EXPECT_EQ(gui(join, "Value").value_text(), "0");
    EXPECT_EQ(gui(join, "Spare", 2).value_text(), "0");
    EXPECT_EQ(gui(split, "List").value_text(), "0");
}

TEST(UiConverters, BoolSplitterIsAJunction) {
    UiPatch patch;
    auto& split = patch.add("Bool Splitter");
    auto& a = patch.add("Spring");
    auto& b = patch.add("Spring");
    wire(gui(split, "Spare", 0), gui(a, "Mouse Down"));
    wire(gui(split, "Spare", 1), gui(b, "Mouse Down"));
    // A write on any pin of the splitter reaches every wired pin, whichever side it comes from.
    gui(split, "Input").set_value_text("1");
    EXPECT_EQ(gui(a, "Mouse Down").value_text(), "1");
    EXPECT_EQ(gui(b, "Mouse Down").value_text(), "1");
    gui(a, "Mouse Down").set_value_text("0");
    EXPECT_EQ(gui(split, "Input").value_text(), "0");
    EXPECT_EQ(gui(b, "Mouse Down").value_text(), "0");
}

// Test double that records each verb and path instead of running anything.
struct RecordingRunner : ShellVerbRunner {
    std::vector<std::pair<std::string, std::string>>* runs;
    explicit RecordingRunner(std::vector<std::pair<std::string, std::string>>* r) : runs(r) {}
    void run(const std::string& verb, const std::string& path) override { runs->emplace_back(verb, path); }
};

TEST(UiConverters, SystemCommandRunsTheVerbWhenTheTriggerIsReleased) {
    std::vector<std::pair<std::string, std::string>> runs;
    // The factory and the resolver are process-wide hooks. They are saved here and put back after
    // the block so later tests see the originals.
    auto saved_factory = ui_system_command::runner_factory();
    auto saved_resolver = ui_system_command::path_resolver();
    ui_system_command::runner_factory() = [&runs] { return std::make_unique<RecordingRunner>(&runs); };
    ui_system_command::path_resolver() = [](const std::string& name) { return "/plugins/" + name; };
    {
        UiPatch patch;
        auto& m = patch.add("System Command2");
        gui(m, "Filename").set_value_text("manual.pdf");
        gui(m, "Command").set_value_text("5");  // "print"
        gui(m, "Trigger").set_value_text("1");
        // Nothing runs on the press edge, only when the trigger is released.
        EXPECT_TRUE(runs.empty());
        gui(m, "Trigger").set_value_text("0");
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].first, "print");
        EXPECT_EQ(runs[0].second, "/plugins/manual.pdf");
        gui(m, "Command").set_value_text("0");  // the default verb
        gui(m, "Trigger").set_value_text("1");
        gui(m, "Trigger").set_value_text("0");
        ASSERT_EQ(runs.size(), 2u);
        // Command index 0 passes an empty verb string.
        EXPECT_EQ(runs[1].first, "");
    }
    ui_system_command::runner_factory() = saved_factory;
    ui_system_command::path_resolver() = saved_resolver;
}

// In a plug-in the name is resolved in the instance's own folder, where the
// files its patch carries are written, whatever the process-wide hook says.
TEST(UiConverters, SystemCommandResolvesNamesInItsInstancesFolder) {
    std::vector<std::pair<std::string, std::string>> runs;
    auto saved_factory = ui_system_command::runner_factory();
    auto saved_resolver = ui_system_command::path_resolver();
    ui_system_command::runner_factory() = [&runs] { return std::make_unique<RecordingRunner>(&runs); };
    ui_system_command::path_resolver() = [](const std::string& name) { return "/elsewhere/" + name; };
    {
        // A library for "/plugins/Pad.so" resolves relative names under "/plugins/Pad/", as the
        // cases show.
        const FileLibrary files("/plugins/Pad.so");
        CTessaformDocVST document;
        document.files = &files;
        UiPatch patch;
        // With the document on the root, the module resolves names through the document's files
        // rather than the hook, which would give "/elsewhere/".
        patch.root->document = &document;
        auto& m = patch.add("System Command2");
        const struct {
            const char* name;
            const char* path;
        } cases[] = {
            {"manual.pdf", "/plugins/Pad/manual.pdf"},
            {"docs/readme", "/plugins/Pad/docs/readme"},  // no extension is added
            {"/usr/share/doc/x.html", "/usr/share/doc/x.html"},
            {"C:\\Docs\\x.txt", "C:\\Docs\\x.txt"},
        };
        // Absolute POSIX paths and drive-letter paths pass through unchanged; relative names,
        // including ones with subfolders, are resolved inside the instance's folder.
        for (const auto& c : cases) {
            gui(m, "Filename").set_value_text(c.name);
            gui(m, "Trigger").set_value_text("1");
            gui(m, "Trigger").set_value_text("0");
            ASSERT_FALSE(runs.empty());
            EXPECT_EQ(runs.back().second, c.path) << c.name;
        }
        // Each trigger release ran exactly once, one run per case.
        EXPECT_EQ(runs.size(), std::size(cases));
    }
    ui_system_command::runner_factory() = saved_factory;
    ui_system_command::path_resolver() = saved_resolver;
}

}  // namespace
}  // namespace tf
