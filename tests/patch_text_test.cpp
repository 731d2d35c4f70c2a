/*
 * Tests the patch text against a document built in code and against the bundled examples.
 * sample_patch assembles a document through the document API; write() turns it into bytes, load()
 * reads bytes back, dump_patch_text prints a document as text, and compile_patch_text builds a
 * document from text. The tests check several things. Dumping and then compiling gives identical
 * bytes. The text names what was built. An edit made in the text reaches the document. Compile
 * errors carry their line. The command-line tool runs the same dump, edit and compile cycle.
 */
#include "document/patch_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/message_box.h"
#include "document/container.h"
#include "document/control.h"
#include "document/line.h"
#include "document/module_factory.h"
#include "document/panel_box.h"
#include "document/plug.h"
#include "document/portal.h"
#include "document/tab_box.h"
#include "document/tessaform_doc.h"
#include "document/wiring.h"
#include "tests/support/tool_runner.h"

namespace tf {
namespace {

// Creates an object by type name, checks that it is a T, and adds it to c. The pointer is taken
// before the move into add_object and is used afterwards to set fields. A failed cast records a
// failure and returns nullptr, but the object is still added.
template <class T>
T* add(CContainer& c, const char* type) {
    auto object = create_document_object(type);
    auto* typed = dynamic_cast<T*>(object.get());
    EXPECT_NE(typed, nullptr) << type;
    c.add_object(std::move(object));
    return typed;
}

// Looks up a pin by its name and records a failure naming the pin when none matches.
CPlug2& pin(CUG& m, const char* name) {
    CPlug2* p = find_pin_by_name(m, name);
    EXPECT_NE(p, nullptr) << name;
    return *p;
}

// A patch with nested containers, IO modules, wires across the container
// edges, spare pins, panel objects, settings away from their defaults and
// 8-bit texts.
std::unique_ptr<CTessaformDocVST> sample_patch() {
    // Every header field is set away from its default, so the round trip must carry each one.
    auto doc = std::make_unique<CTessaformDocVST>();
    doc->plugin_id = "TfT1";
    // Holds a byte above 127; the dump prints it as the escape \xE9.
    doc->vendor_name = "Caf\xe9 Audio";
    doc->plugin_flags = 3;
    doc->program_count = 4;
    doc->field5 = "kept";
    doc->header_block = {1, 2, 3, 4, 5, 6, 7, 8};
    auto root_object = create_document_object("Container");
    // Assumes that "Container" creates a CContainer.
    std::unique_ptr<CContainer> root(static_cast<CContainer*>(root_object.release()));
    // The reference is taken before set_root moves the root into doc, so r stays usable for adding
    // objects.
    CContainer& r = *root;
    doc->set_root(std::move(root));

    auto* main = add<CContainer>(r, "Container");
    main->title = "Main";
    main->skin_name = "dark";
    auto* a = add<CUG>(*main, "Float Adder");
    a->title = "Sum \"one\"";
    auto* b = add<CUG>(*main, "Float Adder");
    b->disabled = true;
    b->structure_rect = {10, 20, 110, 80};
    pin(*b, "In").value_text = "2.5";
    // connect returns nullptr when the wire is refused, so each wire here must be accepted.
    EXPECT_NE(connect(pin(*a, "Out"), pin(*b, "In")), nullptr);

    CUG* io = find_or_create_io_module(*main);
    EXPECT_NE(io, nullptr);
    // Wires b's output to a spare pin of main's IO module, crossing main's edge.
    EXPECT_NE(connect(pin(*b, "Out"), pin(*io, "Spare")), nullptr);

    auto* inner = add<CContainer>(*main, "Container");
    auto* c = add<CUG>(*inner, "Float Adder");
    CUG* inner_io = find_or_create_io_module(*inner);
    EXPECT_NE(connect(pin(*inner_io, "Spare"), pin(*c, "In")), nullptr);
    // Wires from an adder in main to inner's first pin, so a wire also crosses into the nested
    // container.
    EXPECT_NE(connect(pin(*a, "Out"), *inner->pins.front()), nullptr);

    auto group = create_document_object("Panel Group");
    static_cast<CPanelBox2*>(group.get())->title = "Controls";
    static_cast<CPanelBox2*>(group.get())->rect = {5, 5, 50, 50};
    // Kept before the move so that the tab box can assign the group below.
    CDocOb* group_object = group.get();
    main->add_object(std::move(group));
    // Controls: their place on the panel and a value per program.
    auto* knob = add<CControl>(*main, "Slider");
    knob->title = "Cutoff";
    knob->panel_rect = {20, 30, 80, 90};
    // One value per program: p % 7 gives "0.25", "1.25" and so on up to "6.25", then wraps back to
    // "0.25" at program 7.
    for (int p = 0; p < knob->slot_count; ++p) knob->write_value(p, std::to_string(p % 7) + ".25");
    auto* fixed = add<CControl>(*main, "Slider");
    for (int p = 0; p < fixed->slot_count; ++p) fixed->write_value(p, "0.1");
    // Tabbed pages holding a control (by its ID) and the panel group (by place).
    auto* tabs = add<CTabBox>(*main, "Paged Group");
    // Page 1 is selected. The knob goes to page 1 and the group to page 0; the dump shows the knob
    // as "member slider2 1" and the group by place as "member @".
    tabs->set_page_names("Osc,Filter");
    tabs->page = 1;
    tabs->assign(*knob, 1);
    tabs->assign(*group_object, 0);
    auto portal = create_document_object("Sub Panel");
    static_cast<CPortal*>(portal.get())->target = "Inner";
    main->add_object(std::move(portal));
    return doc;
}

// A failed load records the loader's error, but the document is still returned.
std::unique_ptr<CTessaformDocVST> load(const std::vector<std::uint8_t>& bytes) {
    auto doc = std::make_unique<CTessaformDocVST>();
    auto result = doc->load(bytes);
    EXPECT_TRUE(result.ok) << result.error;
    return doc;
}

TEST(PatchText, DumpThenCompileGivesTheSameArchive) {
    // The reference is the written bytes, so the compiled document must reproduce exactly what a
    // document built through the API writes.
    const auto original = sample_patch()->write();
    auto loaded = load(original);
    const std::string text = dump_patch_text(*loaded);
    auto compiled = compile_patch_text(text);
    EXPECT_EQ(compiled->write(), original) << text;
    // Reloading the compiled bytes must dump identical text, so dump, compile and load agree in
    // both directions.
    EXPECT_EQ(dump_patch_text(*load(compiled->write())), text);
}

TEST(PatchText, TextShowsModulesPinsAndWiresByName) {
    const std::string text = dump_patch_text(*load(sample_patch()->write()));
    // In the dump, quotes inside a title are escaped and the byte above 127 is printed as \xE9.
    // Modules appear under lower-case names built from their type, such as float_adder and io_mod.
    for (const char* expected : {"plugin_id \"TfT1\"", "vendor_name \"Caf\\xE9 Audio\"", "module float_adder",
                                 "title \"Sum \\\"one\\\"\"", "pin \"In\" value \"2.5\"", "disabled",
                                 "rect 10 20 110 80", "module io_mod", "wire float_adder",
                                 "panel-group {", "target \"Inner\"", "skin \"dark\"",
                                 "panel-rect 20 30 80 90", "values \"0.1\"",
                                 "values \"0.25\" \"1.25\" \"2.25\"", "paged-group {", "names \"Osc,Filter\"",
                                 "member slider2 1", "member @"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

TEST(PatchText, EditedTextCompilesToTheEdit) {
    const std::string text = dump_patch_text(*load(sample_patch()->write()));
    std::string edited = text;
    auto at = edited.find("value \"2.5\"");
    ASSERT_NE(at, std::string::npos);
    // The 11 characters are value "2.5": five letters, a blank and five for the quoted number.
    // Only the first match is replaced.
    edited.replace(at, 11, "value \"7\"");
    auto doc = load(compile_patch_text(edited)->write());
    const std::string again = dump_patch_text(*doc);
    EXPECT_NE(again.find("pin \"In\" value \"7\""), std::string::npos);
    // "2.5" must appear nowhere afterwards, so the old value did not survive anywhere in the
    // patch.
    EXPECT_EQ(again.find("2.5"), std::string::npos);
}

TEST(PatchText, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        int line;
        const char* words;
    };
    const Case cases[] = {
        {"root r \"Container\" {\n}\n", 1, "tessaform-patch"},
        {"tessaform-patch 95611\n", 1, "newer"},
        {"tessaform-patch 95610\nbogus 1\n", 2, "unknown statement"},
        {"tessaform-patch 95610\nheader {\n  plugin_flags x\n}\n", 3, "not a number"},
        {"tessaform-patch 95610\nroot r \"Container\" {\n  module a \"Float Adder\" {\n    pin \"Nope\"\n  }\n}\n", 4,
         "declares no pin"},
        {"tessaform-patch 95610\nroot r \"Container\" {\n  wire a.\"Out\" -> b.\"In\"\n}\n", 3, "no module"},
        {"tessaform-patch 95610\nroot r \"Container\" {\n  module a \"Float Adder\"\n  module a \"Float Adder\"\n}\n",
         4, "used twice"},
        {"tessaform-patch 95610\nroot r \"Container\" {\n  module a \"Float Adder\"\n  wire a.@9 -> a.@0\n}\n", 4,
         "no pin @9"},
        {"tessaform-patch 95610\nroot r \"Container\" {\n", 2, "missing '}'"},
        {"tessaform-patch 95610\nroot r \"Container\" {\n  module a \"Float Adder\" {\n    values \"1\"\n  }\n}\n", 4,
         "only controls have values"},
        {"tessaform-patch 95610\nroot r \"Container\" {\n  paged-group {\n    member nobody 0\n  }\n}\n", 4,
         "no object 'nobody'"},
    };
    for (const auto& c : cases) {
        try {
            compile_patch_text(c.text);
            ADD_FAILURE() << "no error for:\n" << c.text;
        } catch (const PatchTextError& e) {
            EXPECT_EQ(e.line(), c.line) << c.text;
            // Only a key phrase must appear in the message, not the whole message.
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
        }
    }
}

// Writes the sample's bytes to a temporary file and runs the tool's dump to a text file. It edits
// the text and compiles it with the tool. It then dumps the result to standard output to see the
// edit survive.
TEST(PatchText, ToolDumpEditCompileDump) {
    const std::string dir = ::testing::TempDir();
    const std::string dat = dir + "tf_patch_text.dat", txt = dir + "tf_patch_text.txt",
                      dat2 = dir + "tf_patch_text2.dat";
    {
        auto bytes = sample_patch()->write();
        std::ofstream(dat, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    }
    auto dumped = test::run_tool("dump " + test::shell_quote(dat) + " -o " + test::shell_quote(txt));
    ASSERT_EQ(dumped.exit_code, 0) << dumped.output;
    std::string text;
    {
        std::ifstream in(txt, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    auto at = text.find("title \"Main\"");
    ASSERT_NE(at, std::string::npos);
    // The 12 characters are title "Main": five letters, a blank and six for the quoted name.
    text.replace(at, 12, "title \"Edited\"");
    std::ofstream(txt, std::ios::binary) << text;
    auto compiled = test::run_tool("compile " + test::shell_quote(txt) + " -o " + test::shell_quote(dat2));
    ASSERT_EQ(compiled.exit_code, 0) << compiled.output;
    auto again = test::run_tool("dump " + test::shell_quote(dat2));
    ASSERT_EQ(again.exit_code, 0) << again.output;
    EXPECT_NE(again.output.find("title \"Edited\""), std::string::npos) << again.output;

    // Dumping the text file, which is not an archive, must fail with a non-zero exit code and some
    // message.
    auto bad = test::run_tool("dump " + test::shell_quote(txt));
    EXPECT_NE(bad.exit_code, 0);
    EXPECT_FALSE(bad.output.empty());
    // Reached only when no ASSERT stopped the test earlier; otherwise the files stay behind.
    for (const char* f : {dat.c_str(), txt.c_str(), dat2.c_str()}) std::remove(f);
}

}  // namespace
}  // namespace tf

namespace tf {
namespace {

// Every bundled example compiles, loads, and prints back to text that
// compiles to the same bytes.
TEST(PatchText, BundledExamplesRoundTrip) {
    namespace fs = std::filesystem;
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(TF_SOURCE_DIR) / "examples")) {
        if (entry.path().extension() != ".txt") continue;
        ++seen;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().string());
        // Compiles the example, writes it, loads the bytes and dumps them. Compiling that dump
        // must write the same bytes again.
        const auto bytes = compile_patch_text(text, entry.path().parent_path().string())->write();
        auto doc = load(bytes);
        EXPECT_EQ(compile_patch_text(dump_patch_text(*doc))->write(), bytes);
    }
    EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace tf
