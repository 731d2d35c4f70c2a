// The plug-in as a loadable library: what it exports, the bundled patch in
// its ELF section (surviving copies and strip), the ".dat" fallback, and the
// bundle and render commands end to end.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "document/tessaform_doc.h"
#include "host/elf_patch_section.h"
#include "host/plugin_library.h"
#include "host/tf_vst.h"
#include "host/patch_bundle.h"
#include "host/vst_host.h"
#include "host/vst_render.h"
#include "modules/wav_file.h"
#include "tests/support/plugin_patches.h"
#include "tests/support/tool_runner.h"

namespace tf {
namespace {

using plugin_test::PatchSpec;

// Path of the runtime library, which carries no patch of its own; every test here bundles it,
// copies it, or inspects it as it is.
const std::string runtime = TF_PLUGIN_RUNTIME_PATH;

// "command -v" exits with 0 only when the shell finds the tool, so tests that need nm, ldd or
// strip skip instead of failing on a machine without them.
bool have_command(const std::string& name) { return test::run_command("command -v " + name).exit_code == 0; }

TEST(PluginElfSection, AddedSectionIsFoundAgain) {
    const std::vector<std::uint8_t> image = plugin_test::read_file(runtime);
    // The plain runtime must not already carry the section, or the lookups below would not prove
    // that adding one worked.
    ASSERT_FALSE(find_elf_section(image, patch_section_name).has_value());
    // The payload holds a zero byte and 255, so a lookup that stopped at a NUL or mishandled high
    // bytes would return something else.
    const std::vector<std::uint8_t> data = {1, 2, 3, 0, 255};
    const std::vector<std::uint8_t> bundled = add_elf_section(image, patch_section_name, data);
    EXPECT_EQ(find_elf_section(bundled, patch_section_name), data);
    // Only the file header changes (it names the new section table); the rest
    // of the library, its loaded part included, is not moved.
    constexpr std::size_t elf_header_size = 64;
    // Comparing the original length from byte 64 on, 64 being the size of a 64-bit ELF header,
    // shows that every original byte keeps its place, so the new data and section table can only
    // lie past the old end of the file.
    EXPECT_TRUE(std::equal(image.begin() + elf_header_size, image.end(), bundled.begin() + elf_header_size));
    // A second section with the same name is refused, not appended.
    EXPECT_THROW(add_elf_section(bundled, patch_section_name, data), ElfError);
}

TEST(PluginElfSection, MalformedImagesAreRefused) {
    const std::vector<std::uint8_t> image = plugin_test::read_file(runtime);
    // Three rejections: three bytes are too short for any header, the first 64 bytes hold a header
    // with nothing it points to, and the damaged copy below points outside the file.
    EXPECT_THROW(find_elf_section(std::vector<std::uint8_t>{1, 2, 3}, patch_section_name), ElfError);
    EXPECT_THROW(find_elf_section(std::vector<std::uint8_t>(image.begin(), image.begin() + 64), patch_section_name),
                 ElfError);
    std::vector<std::uint8_t> damaged = image;
    damaged[0x28] = 0xFF;  // section table offset far beyond the file
    // Setting the lowest and highest bytes of the 8-byte field at 0x28 makes the offset huge in
    // either byte order, with 0x7F keeping it below the sign bit.
    damaged[0x2F] = 0x7F;
    EXPECT_THROW(find_elf_section(damaged, patch_section_name), ElfError);
}

TEST(PluginLibrary, ExportsOnlyTheEntryPoints) {
    if (!have_command("nm")) GTEST_SKIP() << "nm is absent";
    // Each line of "nm -D --defined-only" ends with the symbol name after its last space; lines
    // without a space are skipped.
    std::istringstream lines(test::run_command("nm -D --defined-only " + test::shell_quote(runtime)).output);
    std::set<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.rfind(' ');
        if (space != std::string::npos) names.insert(line.substr(space + 1));
    }
    // Exactly these two names, so any other exported symbol fails the test.
    EXPECT_EQ(names, (std::set<std::string>{"main", "VSTPluginMain"}));
}

TEST(PluginLibrary, NoUnresolvedSymbols) {
    if (!have_command("ldd")) GTEST_SKIP() << "ldd is absent";
    // "ldd -r" performs the relocations, so it reports undefined symbols as well as libraries it
    // cannot find.
    const std::string out = test::run_command("ldd -r " + test::shell_quote(runtime)).output;
    EXPECT_EQ(out.find("undefined symbol"), std::string::npos) << out;
    EXPECT_EQ(out.find("not found"), std::string::npos) << out;
}

class PluginBundle : public ::testing::Test {
protected:
    // Writes the patch built from the layout as "<name>.dat" in the fixture's temporary folder and
    // returns its path.
    std::string make_dat(const PatchSpec& layout, const std::string& name = "Through") {
        const std::string path = folder.file(name + ".dat");
        plugin_test::write_file(path, plugin_test::make_patch(layout));
        return path;
    }
    plugin_test::TempFolder folder;
};

TEST_F(PluginBundle, BundledPluginRendersItsInputAndMidiSampleExact) {
    PatchSpec layout;
    layout.title = "Through";
    const std::string dat = make_dat(layout);
    // The bundle lives in another folder than its ".dat": only the section can feed it.
    plugin_test::TempFolder elsewhere;
    const std::string plugin = elsewhere.file("Through.so");
    bundle_patch_file(dat, runtime, plugin);

    auto host = VstHost::load_library(plugin);
    // The effect name is the patch title followed by " - Tessaform".
    EXPECT_EQ(host->effect_name(), "Through - Tessaform");
    EXPECT_EQ(host->num_inputs(), 2);
    EXPECT_EQ(host->num_outputs(), 2);
    EXPECT_EQ(host->can_do("receiveVstMidiEvent"), 1);

    const std::int64_t frames = 10000;
    PlanarAudio input(2, std::vector<float>(frames));
    for (std::int64_t i = 0; i < frames; ++i) {
        // Left is a sine and right a ramp that repeats every 100 samples (sample 150 gives 0.5),
        // so swapped or shifted channels would not compare equal.
        input[0][static_cast<std::size_t>(i)] = std::sin(0.01f * static_cast<float>(i));
        input[1][static_cast<std::size_t>(i)] = static_cast<float>(i % 100) / 100.0f;
    }
    std::vector<TimedMidiMessage> midi;
    // Events at 511 and 512 sit on either side of the 512-frame block boundary, and 9999 is the
    // last frame, so each must arrive at its exact sample.
    for (std::int64_t at : {0, 511, 512, 4097, 9999}) midi.push_back({at, {0x90, 60, 100}});
    VstRenderSettings settings;
    settings.block_size = 512;
    settings.frames = frames;
    // Random splitting with a fixed seed varies the block lengths yet gives the same split on
    // every run.
    settings.random_split = true;
    settings.split_seed = 9;
    const PlanarAudio out = render_through_plugin(*host, settings, midi, input);
    ASSERT_EQ(out.size(), 2u);
    // Exact equality: the pass-through patch must return its input bit for bit.
    EXPECT_EQ(out[0], input[0]);
    EXPECT_EQ(out[1], input[1]);
    ASSERT_EQ(host->received_midi().size(), midi.size());
    for (std::size_t i = 0; i < midi.size(); ++i) {
        EXPECT_EQ(host->received_midi()[i].sample, midi[i].sample);
        EXPECT_EQ(host->received_midi()[i].bytes[0], 0x90);
    }
}

TEST_F(PluginBundle, CopiedAndStrippedBundlesKeepTheirPatch) {
    if (!have_command("strip")) GTEST_SKIP() << "strip is absent";
    const std::string dat = make_dat({});
    plugin_test::TempFolder out;
    bundle_patch_file(dat, runtime, out.file("a.so"));
    std::filesystem::copy_file(out.file("a.so"), out.file("copy.so"));
    const test::ToolResult stripped = test::run_command("strip " + test::shell_quote(out.file("copy.so")));
    ASSERT_EQ(stripped.exit_code, 0) << stripped.output;
    // The copy must really shrink, or the load below would not prove that the section survives
    // stripping.
    EXPECT_LT(std::filesystem::file_size(out.file("copy.so")), std::filesystem::file_size(out.file("a.so")));
    auto host = VstHost::load_library(out.file("copy.so"));
    // A default PatchSpec gives the title "Pass Through".
    EXPECT_EQ(host->effect_name(), "Pass Through - Tessaform");
}

TEST_F(PluginBundle, RuntimeFindsTheDataFileBesideIt) {
    // A bare runtime copy beside a ".dat" of the same base name loads that file, since it has no
    // section.
    std::filesystem::copy_file(runtime, folder.file("Beside.so"));
    PatchSpec layout;
    layout.title = "Beside";
    make_dat(layout, "Beside");
    auto host = VstHost::load_library(folder.file("Beside.so"));
    EXPECT_EQ(host->effect_name(), "Beside - Tessaform");
}

TEST_F(PluginBundle, RuntimeWithoutAnyPatchIsNoPlugin) {
    std::filesystem::copy_file(runtime, folder.file("Lonely.so"));
    try {
        // Neither a section nor a ".dat" beside it: loading must fail, and with the not_a_plugin
        // kind rather than any other error.
        VstHost::load_library(folder.file("Lonely.so"));
        FAIL() << "a plug-in without a patch loaded";
    } catch (const VstHostError& e) {
        EXPECT_EQ(e.kind(), VstHostError::Kind::not_a_plugin) << e.what();
    }
}

TEST_F(PluginBundle, BadPatchesAreRefusedWhenBundling) {
    plugin_test::write_file(folder.file("bad.dat"), {9, 9, 9});
    // Invalid patch bytes are refused and leave no output library behind.
    EXPECT_THROW(bundle_patch_file(folder.file("bad.dat"), runtime, folder.file("bad.so")), BundleError);
    EXPECT_FALSE(std::filesystem::exists(folder.file("bad.so")));
    EXPECT_THROW(bundle_patch_file(folder.file("none.dat"), runtime, folder.file("x.so")), BundleError);
    const std::string dat = make_dat({});
    // The ".dat" given as the runtime is no ELF image, so bundling throws.
    EXPECT_THROW(bundle_patch_file(dat, dat, folder.file("y.so")), BundleError);  // runtime is no library
}

// An about text given to the bundler travels in the library and reaches the
// document the plug-in loads (the panel's "About..." item shows it); a
// bundle without one has none.
TEST_F(PluginBundle, TheAboutTextTravelsWithTheBundle) {
    const std::string dat = make_dat({});
    const std::string about = "Through, version 2\nmade with Tessaform\n";
    plugin_test::write_file(folder.file("about.txt"), std::vector<std::uint8_t>(about.begin(), about.end()));
    auto r = test::run_tool("bundle " + test::shell_quote(dat) + " -o " + test::shell_quote(folder.file("a.so")) +
                            " --about " + test::shell_quote(folder.file("about.txt")));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // The plain bundle is made through the library call, with no about text.
    bundle_patch_file(dat, runtime, folder.file("plain.so"));
    r = test::run_tool("bundle " + test::shell_quote(dat) + " -o " + test::shell_quote(folder.file("b.so")) +
                       " --about " + test::shell_quote(folder.file("missing.txt")));
    // A missing about file makes the tool exit with 1, name the file in its output, and write no
    // library.
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("missing.txt"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(folder.file("b.so")));

    for (const auto& [library, expected] : {std::pair{folder.file("a.so"), about}, std::pair{folder.file("plain.so"), std::string()}}) {
        // A minimal host callback: it answers audioMasterVersion with 2400 and every other opcode
        // with 0.
        AEffect* e = tessaform_main([](AEffect*, std::int32_t opcode, std::int32_t, intptr_t, void*, float) -> intptr_t {
            return opcode == audioMasterVersion ? 2400 : 0;
        },
                                    bundled_patch_origin(library));
        ASSERT_NE(e, nullptr) << library;
        // The plain bundle must yield an empty about text, not the text of the other bundle.
        EXPECT_EQ(static_cast<TfVst*>(e->object)->app().document()->about_text, expected) << library;
        // Each instance is closed before the next one is made.
        e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    }
}

TEST_F(PluginBundle, ToolBundlesAndRendersAPatch) {
    const std::string dat = make_dat({});
    const std::string in = folder.file("in.wav");
    PlanarAudio input(2, std::vector<float>(3000));
    // A ramp from 0 towards 1 over 3000 frames at 48 kHz, the same on both channels.
    for (std::size_t i = 0; i < 3000; ++i) input[0][i] = input[1][i] = static_cast<float>(i) / 3000.0f;
    save_wav_float32(in, input, 48000);

    auto r = test::run_tool("bundle " + test::shell_quote(dat) + " -o " + test::shell_quote(folder.file("t.so")));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    r = test::run_tool("info " + test::shell_quote(folder.file("t.so")));
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("Pass Through - Tessaform"), std::string::npos) << r.output;

    // Rendering the ".dat" and the bundled ".so" must both return the input unchanged, and keep
    // the file's 48000 Hz rate.
    for (const std::string& what : {dat, folder.file("t.so")}) {
        const std::string out = folder.file("out.wav");
        r = test::run_tool("render " + test::shell_quote(what) + " --in " + test::shell_quote(in) +
                           " --tail 0 --split random:3 -o " + test::shell_quote(out));
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const WavAudio rendered = load_wav_file(out);
        EXPECT_EQ(rendered.sample_rate, 48000.0);
        ASSERT_EQ(rendered.channels.size(), 2u);
        EXPECT_EQ(rendered.channels[0], input[0]) << what;
        EXPECT_EQ(rendered.channels[1], input[1]) << what;
    }

    r = test::run_tool("bundle " + test::shell_quote(folder.file("none.dat")) + " -o x.so");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find("cannot open the patch"), std::string::npos) << r.output;
    r = test::run_tool("bundle " + test::shell_quote(dat));
    // Leaving out "-o" is a usage error with its own exit code 2, apart from the 1 of a patch that
    // cannot be opened.
    EXPECT_EQ(r.exit_code, 2);
}

}  // namespace
}  // namespace tf

namespace tf {
namespace {

TEST(PluginBundleText, PatchTextIsCompiledWhenBundled) {
    plugin_test::TempFolder folder;
    const std::string text = std::string(TF_SOURCE_DIR) + "/examples/two-adders.txt";
    // A text patch is compiled while bundling, so the library carries the compiled patch.
    bundle_patch_file(text, runtime, folder.file("adders.so"));
    auto host = VstHost::load_library(folder.file("adders.so"));
    EXPECT_EQ(host->num_outputs(), 1);
    VstRenderSettings settings;
    settings.frames = 1000;
    // Rendered with no input and no MIDI, so the output comes from the patch alone.
    const PlanarAudio out = render_through_plugin(*host, settings, {});
    ASSERT_EQ(out.size(), 1u);
    // Two adders fed a constant: the output holds one value throughout.
    for (float v : out[0]) ASSERT_EQ(v, out[0].front());

    plugin_test::write_file(folder.file("broken.txt"), {'x', 'y'});
    // Text that does not compile is refused with BundleError.
    EXPECT_THROW(bundle_patch_file(folder.file("broken.txt"), runtime, folder.file("broken.so")), BundleError);
}

}  // namespace
}  // namespace tf
