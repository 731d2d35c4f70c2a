// `tessaform panel` as a user runs it: argument errors, unreadable input,
// and the painted PNG measured: its size, a knob showing the program's
// value, and the same picture from the patch and from its bundled plug-in.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/png_pixels.h"
#include "tests/support/tool_runner.h"

namespace tf {
namespace {

using test::run_tool;
using test::shell_quote;

// A knob on the panel holding 0 in program 0 and 10 in program 1.
constexpr const char* kPatch = R"(tessaform-patch 95610
header {
  plugin_id "TfPn"
}
root root "Container" {
  title "Root"
  container main "Container" {
    title "Panel"
    panel-window 0 0 160 120
    module knob "Slider" {
      class Ctl_Slider
      title "Level"
      panel-rect 20 20 80 100
      values "0" "10"
      pin "Ignore Program Change"
      pin "Appearance" value "3"
    }
  }
}
)";

// Each process gets its own folder, named with the process id. SetUp writes the patch and compiles
// it to p.dat before each test; a failed compile stops that test.
class ToolPanel : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ::testing::TempDir() + "tf_tool_panel_" + std::to_string(::getpid()) + "/";
        std::system(("mkdir -p " + shell_quote(dir)).c_str());
        std::ofstream(dir + "p.txt") << kPatch;
        const auto r = run_tool("compile " + shell_quote(dir + "p.txt") + " -o " + shell_quote(dir + "p.dat"));
        ASSERT_EQ(r.exit_code, 0) << r.output;
    }
    // Removes the whole folder after each test, with its inputs and pictures.
    void TearDown() override { std::system(("rm -rf " + shell_quote(dir)).c_str()); }

    // Deletes the previous picture first, so a run that writes nothing fails to decode instead of
    // returning an older image. Returns no value when the file is not a readable PNG.
    std::optional<test::PngPixels> paint(const std::string& input, const std::string& options = "") {
        const std::string out = dir + "panel.png";
        std::remove(out.c_str());
        const auto r = run_tool("panel " + shell_quote(input) + " " + options + " -o " + shell_quote(out));
        EXPECT_EQ(r.exit_code, 0) << r.output;
        std::ifstream f(out, std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(f), {}};
        std::string error;
        auto png = test::decode_png(bytes, &error);
        EXPECT_TRUE(png.has_value()) << error;
        return png;
    }
    // Counts positions whose pixels differ, up to the shorter of the two pixel lists; extra pixels
    // in a larger image are not counted.
    static int differing(const test::PngPixels& a, const test::PngPixels& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) n += !(a.pixels[i] == b.pixels[i]);
        return n;
    }

    std::string dir;
};

// Argument errors exit 2, and input or output that cannot be used exits 1. Program numbers run
// from 0 to 127, so 128 is refused, and a zero width is refused. The patch text is refused with an
// error starting with the tool's name.
TEST_F(ToolPanel, BadArgumentsAndUnreadableInputFailWithAReason) {
    struct Case {
        std::string arguments;
        int exit_code;
        const char* says;
    } cases[] = {
        {"panel", 2, "usage"},
        {"panel " + shell_quote(dir + "p.dat"), 2, "usage"},
        {"panel " + shell_quote(dir + "p.dat") + " --program 128 -o x.png", 2, "0 to 127"},
        {"panel " + shell_quote(dir + "p.dat") + " --size 0x10 -o x.png", 2, "WIDTHxHEIGHT"},
        {"panel " + shell_quote(dir + "p.dat") + " --bogus -o x.png", 2, "unexpected argument"},
        {"panel " + shell_quote(dir + "missing.dat") + " -o " + shell_quote(dir + "x.png"), 1, "missing.dat"},
        {"panel " + shell_quote(dir + "p.txt") + " -o " + shell_quote(dir + "x.png"), 1, "tessaform panel:"},
        {"panel " + shell_quote(dir + "p.dat") + " -o " + shell_quote(dir + "no/such/folder/x.png"), 1, "x.png"},
    };
    for (const Case& c : cases) {
        const auto r = run_tool(c.arguments);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.arguments << "\n" << r.output;
    }
}

// Program 0 holds the knob at 0 and program 1 at 10. The picture takes the panel-window size, 160
// by 120.
TEST_F(ToolPanel, ThePictureHasThePanelsSizeAndShowsTheProgramsValues) {
    const auto p0 = paint(dir + "p.dat");
    const auto p1 = paint(dir + "p.dat", "--program 1");
    ASSERT_TRUE(p0 && p1);
    EXPECT_EQ(p0->width, 160);
    EXPECT_EQ(p0->height, 120);
    // Only the knob and its readout change between the programs.
    int changed = 0;
    // Every pixel is compared. Each change must fall inside the knob's rectangle, x from 20 to
    // below 80 and y from 20 to below 100.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            if (!(p0->at(x, y) == p1->at(x, y))) {
                ++changed;
                EXPECT_TRUE(x >= 20 && x < 80 && y >= 20 && y < 100) << "changed outside the control at " << x << "," << y;
            }
    // More than 50 changed pixels shows that the knob actually redrew with the new value.
    EXPECT_GT(changed, 50);
    // --size sets the picture's dimensions in place of the panel's own.
    const auto sized = paint(dir + "p.dat", "--size 300x200");
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->width, 300);
    EXPECT_EQ(sized->height, 200);
}

TEST_F(ToolPanel, ABundledPlugInPaintsThePanelOfItsPatch) {
    // The plug-in is bundled from the compiled archive, so both inputs carry the same patch.
    const auto r = run_tool("bundle " + shell_quote(dir + "p.dat") + " -o " + shell_quote(dir + "P.so"));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto from_patch = paint(dir + "p.dat");
    const auto from_plugin = paint(dir + "P.so");
    ASSERT_TRUE(from_patch && from_plugin);
    // The plug-in's picture must match the patch's picture pixel for pixel.
    EXPECT_EQ(differing(*from_patch, *from_plugin), 0);
}

}  // namespace
}  // namespace tf
