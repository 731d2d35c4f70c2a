// The short patch text: what a person writes, completed by compile as the
// editor would make it, equal to the full form dump prints.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/patch_text.h"
#include "document/tessaform_doc.h"

namespace tf {
namespace {

namespace fs = std::filesystem;

// Opens the file in binary mode, so line ends reach the compiler byte for byte.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A root that is kept exactly as written (no pins, no "IO Mod") around the
// objects of a case.
std::string patch(const std::string& body) {
    return "tessaform-patch 95610\nroot r Container {\n  no-pins\n" + body + "}\n";
}

// Counts line ends only, so a last line without one is not counted.
std::size_t line_count(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// One case of kEquivalences; both of its bodies go into the same root through patch().
struct Equivalence {
    // Passed to SCOPED_TRACE, so a failure names the case.
    const char* what;
    // The body as a person writes it: bare modules, set lines and wires by pin name alone.
    const char* short_body;
    // The same patch as dump prints it. Every pin is listed, a list setting appears as its entry's
    // value, and a grown spare is addressed by position as @index.
    const char* full_body;
};

// Each short body must compile to exactly the document of its full body.
const Equivalence kEquivalences[] = {
    {"a module left bare gets every declared pin at its default",
     "module a \"Float Adder\"\n",
     "module a \"Float Adder\" {\n pin \"Out\"\n pin \"In\"\n}\n"},
    {"a list entry set by its label stores the entry's value",
     "module o Oscillator {\n set Waveform Sine\n}\n",
     "module o \"Oscillator\" {\n pin \"Pitch\"\n pin \"Pulse Width\"\n pin \"Waveform\" value \"0\"\n"
     " pin \"Audio Out\"\n pin \"Sync\"\n pin \"Phase Mod\"\n pin \"Freq Scale\"\n pin \"PM Depth\"\n"
     " pin \"Smooth Peaks (Gibbs Effect)\"\n pin \"Sync X-Fade (Anti Alias)\"\n}\n"},
    {"a list of numbers goes by its labels: MIDI channel 10 is the entry of value 9",
     "module n \"Midi to CV\" {\n set Channel 10\n}\n",
     "module n \"Midi to CV\" {\n pin \"MIDI In\"\n pin \"Channel\" value \"9\"\n pin \"Bend Range\"\n pin \"Gate\"\n"
     " pin \"Pitch\"\n pin \"Velocity\"\n pin \"Aftertouch\"\n pin \"Mono Mode\"\n pin \"Retrigger\"\n"
     " pin \"Portamento Time\"\n pin \"Mono Note Priority\"\n}\n"},
    {"labels match without regard to case; numbers are kept as written",
     "module o Oscillator\nset o.Waveform pulse\nset o.\"Pulse Width\" 2.50\n",
     "module o \"Oscillator\" {\n pin \"Pitch\"\n pin \"Pulse Width\" value \"2.50\"\n pin \"Waveform\" value \"4\"\n"
     " pin \"Audio Out\"\n pin \"Sync\"\n pin \"Phase Mod\"\n pin \"Freq Scale\"\n pin \"PM Depth\"\n"
     " pin \"Smooth Peaks (Gibbs Effect)\"\n pin \"Sync X-Fade (Anti Alias)\"\n}\n"},
    {"a wire written from its input runs from the output, as the editor draws it",
     "module a \"Float Adder\"\nmodule b \"Float Adder\"\nwire b.In -> a.Out\n",
     "module a \"Float Adder\" {\n pin \"Out\"\n pin \"In\"\n}\nmodule b \"Float Adder\" {\n pin \"Out\"\n pin \"In\"\n}\n"
     "wire a.\"Out\" -> b.\"In\"\n"},
    {"wiring an auto-duplicating pin grows its next spare",
     "module a \"Float Adder\"\nmodule g \"AND Gate\"\nwire a.Out -> g.Input\n",
     "module a \"Float Adder\" {\n pin \"Out\"\n pin \"In\"\n}\nmodule g \"AND Gate\" {\n pin \"Output\"\n pin \"Input\"\n"
     " pin \"Input\"\n}\nwire a.\"Out\" -> g.@1\n"},
    {"inputs and outputs open the IO Mod's spares in order, paired with the container's pins",
     "container c Container {\n input midi Notes\n input In\n output Out\n module a \"Float Adder\"\n"
     " wire In -> a.In\n wire a.Out -> Out\n}\nmodule m \"Float Adder\"\nwire m.Out -> c.In\n",
     "container c \"Container\" {\n"
     " pin \"Spare\" {\n  direction in\n  type midi\n  partner io.\"Notes\"\n }\n"
     " pin \"Polyphony\"\n pin \"MIDI Automation\"\n pin \"Show Controls\"\n"
     " pin \"Spare\" {\n  direction in\n  partner io.\"In\"\n }\n"
     " pin \"Spare\" {\n  direction out\n  partner io.\"Out\"\n }\n"
     " pin \"Spare\" {\n  partner io.\"Spare\"\n }\n"
     " module a \"Float Adder\" {\n  pin \"Out\"\n  pin \"In\"\n }\n"
     " module io \"IO Mod\" {\n  rect 20 20 120 80\n"
     "  pin \"Spare\" {\n   name \"Notes\"\n   direction out\n   type midi\n   partner c.@0\n  }\n"
     "  pin \"Spare\" {\n   name \"In\"\n   direction out\n   partner c.@4\n  }\n"
     "  pin \"Spare\" {\n   name \"Out\"\n   direction in\n   partner c.@5\n  }\n"
     "  pin \"Spare\" {\n   partner c.@6\n  }\n }\n"
     " wire io.\"In\" -> a.\"In\"\n wire a.\"Out\" -> io.\"Out\"\n"
     "}\n"
     "module m \"Float Adder\" {\n pin \"Out\"\n pin \"In\"\n}\nwire m.\"Out\" -> c.@4\n"},
};

// Each pair is compared twice. Their dumps are compared as text, so a mismatch shows as readable
// lines. Their written archives are compared byte for byte, so a difference the dump does not
// print still fails.
TEST(PatchTextShortForm, CompilesToTheDocumentOfItsFullForm) {
    for (const auto& c : kEquivalences) {
        SCOPED_TRACE(c.what);
        // Both bodies pass through the same patch() wrapper, so any difference comes from the
        // bodies alone.
        const auto short_doc = compile_patch_text(patch(c.short_body));
        const auto full_doc = compile_patch_text(patch(c.full_body));
        EXPECT_EQ(dump_patch_text(*short_doc), dump_patch_text(*full_doc));
        EXPECT_EQ(short_doc->write(), full_doc->write());
    }
}

// In a container written in full, a name without a module is a pin of its
// "IO Mod" too, and the wire is kept exactly as written (no spare grows).
TEST(PatchTextShortForm, BareNamesInAFullContainerNameItsIOModPins) {
    // Takes the last case of kEquivalences, the container written in full, so this test depends on
    // that case staying last.
    const std::string full = std::rbegin(kEquivalences)->full_body;
    std::string bare = full;
    // Strips the "io." prefix from the two wires that touch the IO Mod. Each replacement acts on
    // the first match only, so "wire io.\"In\" -> a" becomes "wire In -> a".
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"wire io.\"In\" -> a", "wire In -> a"},
                                   {"-> io.\"Out\"", "-> Out"}}) {
        const auto at = bare.find(from);
        // Stops the test if the full body no longer contains the text, instead of comparing two
        // unchanged texts.
        ASSERT_NE(at, std::string::npos) << from;
        bare.replace(at, from.size(), to);
    }
    // Equal archives mean the bare names found the same IO Mod pins and no extra spare pin was
    // grown.
    EXPECT_EQ(compile_patch_text(patch(bare))->write(), compile_patch_text(patch(full))->write());
}

struct Refusal {
    const char* body;
    int line;  // in the whole text: the body starts on line 4
    // The message without its "line N: " prefix; the test adds that prefix itself.
    const char* message;
};

const Refusal kRefusals[] = {
    {"module o Oscilator\n", 4, "unknown module type 'Oscilator'; did you mean 'Oscillator'?"},
    {"module o oscillator\n", 4, "unknown module type 'oscillator'; did you mean 'Oscillator'?"},
    {"module x Xyzzyplugh\n", 4, "unknown module type 'Xyzzyplugh'"},
    {"module o \"Float Adder\"\n\nwire o.Ot -> o.In\n", 6,
     "o has no pin named 'Ot'; its pins: \"Out\", \"In\""},
    {"module a \"Float Adder\"\nmodule b \"Float Adder\"\nwire a.Out -> b.Out\n", 6,
     "Can't connect. An output must go to an input (plugs on the left = Inputs, right = Outputs"},
    {"module o Oscillator\nmodule n \"Midi to CV\"\nwire o.\"Audio Out\" -> n.\"MIDI In\"\n", 6,
     "Can't connect different plug types (eg you can't connect a voltage p_to a filename)"},
    {"module o Oscillator {\n  set Waveform Squiggle\n}\n", 5,
     "'Squiggle' is not an entry of the list of 'Waveform': Sine, Saw, Ramp, Triangle, Pulse, White Noise, Pink Noise"},
    {"module o Oscillator {\n  set Wave Saw\n}\n", 5,
     "o has no pin named 'Wave'; its pins: \"Pitch\", \"Pulse Width\", \"Waveform\", \"Audio Out\", \"Sync\", "
     "\"Phase Mod\", \"Freq Scale\", \"PM Depth\", \"Smooth Peaks (Gibbs Effect)\", \"Sync X-Fade (Anti Alias)\""},
    {"input Left\n", 4, "'input' needs a container without pin lines (its IO Mod is then made for it)"},
    {"container c Container {\n  output Left\n  output Left\n}\n", 6, "the container has a pin named 'Left' already"},
    {"container c Container {\n  output audi Left\n}\n", 5,
     "unknown type 'audi' (audio, midi, float, double, enum, text, bool)"},
    {"container c Container {\n  module edge \"IO Mod\"\n}\n", 5,
     "this container's IO Mod is made for it: declare its pins with 'input' and 'output'"},
    {"container c Container {\n  output Left\n  module a \"Float Adder\"\n  wire a.Out -> Lft\n}\n", 7,
     "the container has no pin named 'Lft'; its pins: \"Left\", \"Spare\""},
    {"module a \"Float Adder\" {\n  pin \"Nope\"\n}\n", 5, "type 'Float Adder' declares no pin 'Nope'; its pins: \"Out\", \"In\""},
    {"module a \"Float Adder\"\nwire a.Out -> a.Out\n", 5, "a pin cannot be wired to itself"},
};

TEST(PatchTextShortForm, ErrorsNameTheLineAndWhatWouldFit) {
    for (const auto& c : kRefusals) {
        SCOPED_TRACE(c.body);
        try {
            compile_patch_text(patch(c.body));
            // Reached only when nothing was thrown. It is non-fatal, so the remaining cases still
            // run.
            ADD_FAILURE() << "compiled";
        } catch (const PatchTextError& e) {
            // line() and the number inside what() are checked separately, so both must match the
            // case.
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(std::string(e.what()), "line " + std::to_string(c.line) + ": " + c.message);
        }
    }
}

// Every example and every seed of the patch text fuzz target, short or full,
// prints to text that compiles to the same bytes and prints the same again.
TEST(PatchTextShortForm, ExamplesAndFuzzSeedsRoundTripThroughDump) {
    // Counts every text checked, so an empty examples folder and an empty seeds folder together
    // fail at the end.
    int seen = 0;
    std::vector<fs::path> texts;
    // Takes only ".txt" files from examples, but every file in the seeds folder.
    for (const auto& entry : fs::directory_iterator(fs::path(TF_SOURCE_DIR) / "examples"))
        if (entry.path().extension() == ".txt") texts.push_back(entry.path());
    int short_seeds = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(TF_SOURCE_DIR) / "fuzz" / "seeds" / "patch_text_fuzz")) {
        texts.push_back(entry.path());
        // A seed counts as short when it has a line starting with four blanks and "input ". At
        // least one must exist, so the round trip also covers the short form.
        if (read_file(entry.path()).find("\n    input ") != std::string::npos) ++short_seeds;
    }
    EXPECT_GT(short_seeds, 0) << "no fuzz seed is written short";
    for (const fs::path& path : texts) {
        const auto entry = fs::directory_entry(path);
        ++seen;
        SCOPED_TRACE(entry.path().string());
        // The file's folder is passed along with its text; the dump below is compiled without a
        // folder.
        const auto doc = compile_patch_text(read_file(entry.path()), entry.path().parent_path().string());
        const std::string dumped = dump_patch_text(*doc);
        // Checks two things. The dump compiles to the same bytes as the file did. Dumping that
        // result again gives identical text, so the printed form is stable after one pass.
        const auto again = compile_patch_text(dumped);
        EXPECT_EQ(again->write(), doc->write());
        EXPECT_EQ(dump_patch_text(*again), dumped);
    }
    EXPECT_GT(seen, 0);
}

// The short-form example of docs/patch-text.md compiles, and its synth has
// what the text promises: a MIDI input and two outputs on its "IO Mod".
TEST(PatchTextShortForm, DocumentedExampleCompiles) {
    const std::string doc = read_file(fs::path(TF_SOURCE_DIR) / "docs" / "patch-text.md");
    // Locates the first fenced block after the "## Short form" heading. The opening fence "```\n"
    // is four characters and is skipped; the block ends at the next "```".
    const auto section = doc.find("## Short form");
    ASSERT_NE(section, std::string::npos);
    const auto start = doc.find("```\n", section);
    ASSERT_NE(start, std::string::npos);
    const auto end = doc.find("```", start + 4);
    ASSERT_NE(end, std::string::npos);
    std::string printed;  // blanks and line ends as single blanks
    // Compiles the block and prints it with each run of whitespace collapsed to one blank and
    // leading whitespace dropped. A pin block printed over several lines can then be matched as
    // one phrase, such as "name \"Left\" direction in".
    for (char c : dump_patch_text(*compile_patch_text(doc.substr(start + 4, end - start - 4))))
        if (!std::isspace(static_cast<unsigned char>(c))) printed += c;
        else if (!printed.empty() && printed.back() != ' ') printed += ' ';
    // On the IO Mod, a container input is an outgoing pin and an output is an incoming pin. This
    // mirrors the "IO Mod" spares in kEquivalences.
    for (const char* expected : {"name \"MIDI In\" direction out type midi", "name \"Left\" direction in",
                                 "name \"Right\" direction in"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
}

// The examples written short were written in full before; both texts must
// make the same patch.
TEST(PatchTextShortForm, ShortExamplesEqualTheirFullText) {
    int seen = 0;
    // Each file in tests/patch_text_long is paired with the example of the same file name.
    for (const auto& entry : fs::directory_iterator(fs::path(TF_SOURCE_DIR) / "tests" / "patch_text_long")) {
        const fs::path example = fs::path(TF_SOURCE_DIR) / "examples" / entry.path().filename();
        SCOPED_TRACE(example.string());
        // A long text without its example ends the test at once.
        ASSERT_TRUE(fs::exists(example));
        ++seen;
        const std::string short_text = read_file(example);
        // The short example must have fewer than half the lines of its long text: 40 short lines
        // need at least 81 long ones.
        EXPECT_LT(line_count(short_text) * 2, line_count(read_file(entry.path()))) << "not written short";
        const auto short_doc = compile_patch_text(short_text, example.parent_path().string());
        // The long text is compiled with the example's folder too, so both texts are read against
        // the same folder.
        const auto full_doc = compile_patch_text(read_file(entry.path()), example.parent_path().string());
        EXPECT_EQ(dump_patch_text(*short_doc), dump_patch_text(*full_doc));
        EXPECT_EQ(short_doc->write(), full_doc->write());
    }
    EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace tf
