// `tessaform graph` as a user runs it: the DOT text of a small patch read
// back (nodes, their pin ports, wires by kind, nested and polyphonic
// containers), the SVG Graphviz draws from it, and the errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/plugin_patches.h"
#include "tests/support/tool_runner.h"

namespace tf {
namespace {

using test::run_command;
using test::run_tool;
using test::shell_quote;

// A main container holding two adders and a four-voice container in which a
// "Midi to CV" plays an oscillator whose waveform a list value chooses; MIDI
// comes in and audio goes out through both containers' edges.
constexpr const char* kGraphPatch = R"patch(tessaform-patch 95610
header {
  plugin_id "TfGr"
  plugin_flags 1
}
root root "Container" {
  title "Root"
  pin "Spare" {
    partner root_edge."Spare"
  }
  pin "Polyphony"
  pin "MIDI Automation"
  pin "Show Controls"
  container main "Container" {
    title "Main"
    pin "Spare" {
      direction in
      type midi
      partner main_edge."MIDI In"
    }
    pin "Polyphony"
    pin "MIDI Automation"
    pin "Show Controls"
    pin "Spare" {
      direction out
      partner main_edge."Left"
    }
    pin "Spare" {
      partner main_edge."Spare"
    }
    container voice "Container" {
      title "Voice"
      pin "Spare" {
        direction in
        type midi
        partner voice_edge."MIDI In"
      }
      pin "Polyphony" value "4"
      pin "MIDI Automation"
      pin "Show Controls"
      pin "Spare" {
        direction out
        partner voice_edge."Sound"
      }
      pin "Spare" {
        partner voice_edge."Spare"
      }
      module notes "Midi to CV" {
        title "Notes"
        pin "MIDI In"
        pin "Channel"
        pin "Bend Range"
        pin "Gate"
        pin "Pitch"
        pin "Velocity"
        pin "Aftertouch"
        pin "Mono Mode"
        pin "Retrigger"
        pin "Portamento Time"
        pin "Mono Note Priority"
      }
      module osc "Oscillator" {
        title "Osc"
        pin "Pitch"
        pin "Pulse Width"
        pin "Waveform"
        pin "Audio Out"
        pin "Sync"
        pin "Phase Mod"
        pin "Freq Scale"
        pin "PM Depth"
        pin "Smooth Peaks (Gibbs Effect)"
        pin "Sync X-Fade (Anti Alias)"
      }
      module shape "Voltage To List" {
        title "Shape"
        pin "Signal in"
        pin "List Out"
      }
      module voice_edge "IO Mod" {
        pin "Spare" {
          name "MIDI In"
          direction out
          type midi
          partner voice.@0
        }
        pin "Spare" {
          name "Sound"
          direction in
          partner voice.@4
        }
        pin "Spare" {
          partner voice.@5
        }
      }
      wire voice_edge."MIDI In" -> notes."MIDI In"
      wire notes."Pitch" -> osc."Pitch"
      wire osc."Audio Out" -> voice_edge."Sound"
      wire shape."List Out" -> osc."Waveform"
    }
    module first "Float Adder" {
      title "First"
      pin "Out"
      pin "In" value "1"
    }
    module second "Float Adder" {
      title "Second"
      pin "Out"
      pin "In"
    }
    module main_edge "IO Mod" {
      pin "Spare" {
        name "MIDI In"
        direction out
        type midi
        partner main.@0
      }
      pin "Spare" {
        name "Left"
        direction in
        partner main.@4
      }
      pin "Spare" {
        partner main.@5
      }
    }
    wire main_edge."MIDI In" -> voice.@0
    wire voice.@4 -> main_edge."Left"
    wire first."Out" -> second."In"
  }
  module root_edge "IO Mod" {
    pin "Spare" {
      partner root."Spare"
    }
  }
}
)patch";

// The DOT text read back: clusters with their nesting, record nodes with
// their pin ports, and edges. The writer puts one statement on a line.
struct DotGraph {
    // `klass` holds the cluster's class setting. `parent` is the id of the cluster it opened
    // inside, or empty for one opened at the top level.
    struct Cluster {
        std::string label, klass, parent;
    };
    // `label` is the whole record label as written. `cluster` is the innermost cluster open when
    // the node was read, or empty outside all clusters.
    struct Node {
        std::string label, cluster;
        std::map<std::string, std::string> ports;  // port -> pin name
    };
    // The ends are node and port ids. `klass` is the edge's class, and `attributes` is everything
    // after it inside the brackets, kept as raw text for comparing edge kinds.
    struct Edge {
        std::string from, from_port, to, to_port, klass, attributes;
    };
    // Clusters and nodes are keyed by id, so a repeated id overwrites the earlier entry.
    std::map<std::string, Cluster> clusters;
    std::map<std::string, Node> nodes;
    std::vector<Edge> edges;

    // Parses line by line, keeping a stack of open clusters. Each line is tried as a cluster
    // start, a closing brace, a cluster setting, a node or an edge, in that order; lines matching
    // none are skipped.
    explicit DotGraph(const std::string& text) {
        static const std::regex cluster_start(R"(^\s*subgraph (cluster_\w+) \{$)");
        static const std::regex setting(R"re(^\s*(label|class)="(.*)";$)re");
        // The label is taken lazily up to the first quote whose preceding character is not a
        // backslash, so escaped quotes inside it do not end it. A label must hold at least one
        // character to match.
        static const std::regex node(R"re(^\s*(m\d+(?:_in|_out)?) \[label="(.*?[^\\])"(.*)\];$)re");
        // A port field is "<pN> name", and the name runs up to the next | or }.
        static const std::regex port(R"(<(p\d+)> ([^|}]*))");
        // The class must be the first attribute and a single word. The remaining attributes are
        // captured as they stand.
        static const std::regex edge(R"re(^\s*(m\d+(?:_in|_out)?):(p\d+) -> (m\d+(?:_in|_out)?):(p\d+) \[class="(\w+)", (.*)\];$)re");
        // Holds the ids of the clusters currently open, innermost last.
        std::vector<std::string> open;
        std::istringstream in(text);
        std::smatch m;
        for (std::string line; std::getline(in, line);) {
            if (std::regex_match(line, m, cluster_start)) {
                // The parent is whatever cluster is open when this one starts, so the nesting of
                // the DOT text becomes the parent links.
                clusters[m[1]].parent = open.empty() ? "" : open.back();
                open.push_back(m[1]);
            } else if (std::regex_match(line, m, std::regex(R"(^\s*\}$)")) && !open.empty()) {
                open.pop_back();
            } else if (!open.empty() && std::regex_match(line, m, setting)) {
                (m[1] == "label" ? clusters[open.back()].label : clusters[open.back()].klass) = m[2];
            } else if (std::regex_match(line, m, node)) {
                Node& n = nodes[m[1]];
                n.label = m[2];
                n.cluster = open.empty() ? "" : open.back();
                const std::string label = m[2];
                // Every "<pN> name" field anywhere in the label becomes a port entry.
                for (std::sregex_iterator p(label.begin(), label.end(), port), end; p != end; ++p)
                    n.ports[(*p)[1]] = (*p)[2];
            } else if (std::regex_match(line, m, edge)) {
                edges.push_back({m[1], m[2], m[3], m[4], m[5], m[6]});
            }
        }
    }

    // The node whose heading (the field after the ports) starts with `title`.
    std::string node_titled(const std::string& title) const {
        for (const auto& [id, n] : nodes) {
            const std::string stripped = std::regex_replace(n.label, std::regex(R"(\{<[^}]*\}\|)"), "");
            if (stripped.rfind("{" + title, 0) == 0) return id;
        }
        return {};
    }
    // Needs an exact label match and returns the first such id in key order, or an empty string.
    // The tests assert that the result is not empty.
    std::string cluster_labelled(const std::string& label) const {
        for (const auto& [id, c] : clusters)
            if (c.label == label) return id;
        return {};
    }
    // "Title.Pin" of an edge end.
    std::string describe(const std::string& node_id, const std::string& port_id) const {
        const Node& n = nodes.at(node_id);
        const std::string stripped = std::regex_replace(n.label, std::regex(R"(\{<[^}]*\}\|)"), "");
        const std::string title = stripped.substr(1, stripped.find_first_of("\\|}") - 1);
        auto p = n.ports.find(port_id);
        return title + "." + (p == n.ports.end() ? "?" : p->second);
    }
};

class ToolGraph : public ::testing::Test {
protected:
    // Writes the shared patch before each test, so every graph run reads the same input.
    void SetUp() override { std::ofstream(patch()) << kGraphPatch; }
    std::string patch() const { return folder.file("voices.txt"); }
    // Runs the tool with any extra options and returns the DOT file's whole text. The exit code is
    // only an EXPECT, so a failed run still returns what was read, possibly nothing.
    std::string dot_of(const std::string& options = "") {
        const std::string out = folder.file("voices.dot");
        const auto r = run_tool("graph " + shell_quote(patch()) + " " + options + " -o " + shell_quote(out));
        EXPECT_EQ(r.exit_code, 0) << r.output;
        std::ifstream in(out);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // `command -v` exits 0 only when a `dot` program is on the PATH.
    static bool dot_installed() { return run_command("command -v dot").exit_code == 0; }

    plugin_test::TempFolder folder;
};

TEST_F(ToolGraph, ContainersAreNestedClustersAndTheVoiceContainerIsMarkedPolyphonic) {
    const DotGraph graph(dot_of());
    const std::string root = graph.cluster_labelled("Root");
    const std::string main = graph.cluster_labelled("Main");
    // The label carries the voice count from the container's "Polyphony" pin value "4".
    const std::string voice = graph.cluster_labelled("Voice (polyphonic, 4 voices)");
    ASSERT_FALSE(root.empty());
    ASSERT_FALSE(main.empty());
    ASSERT_FALSE(voice.empty());
    EXPECT_EQ(graph.clusters.at(main).parent, root);
    EXPECT_EQ(graph.clusters.at(voice).parent, main);
    EXPECT_EQ(graph.clusters.at(voice).klass, "container polyphonic");
    EXPECT_EQ(graph.clusters.at(main).klass, "container");

    // `cluster` refers to the local strings above, so this table is only valid while they are in
    // scope.
    const struct {
        const char* title;
        const std::string& cluster;
    } placed[] = {{"Notes", voice}, {"Osc", voice}, {"Shape", voice}, {"First", main}, {"Second", main}};
    for (const auto& p : placed) {
        const std::string id = graph.node_titled(p.title);
        ASSERT_FALSE(id.empty()) << p.title;
        EXPECT_EQ(graph.nodes.at(id).cluster, p.cluster) << p.title;
    }
}

TEST_F(ToolGraph, WiresJoinPinPortsAcrossContainerEdgesAndShowWhatTheyCarry) {
    const DotGraph graph(dot_of());
    // Keys are "Title.Pin -> Title.Pin". A second edge with the same ends would overwrite the
    // first.
    std::map<std::string, std::string> kinds;  // "A.pin -> B.pin" -> kind
    std::map<std::string, std::string> look;   // kind -> its attributes
    for (const auto& e : graph.edges) {
        kinds[graph.describe(e.from, e.from_port) + " -> " + graph.describe(e.to, e.to_port)] = e.klass;
        // Keeps the attributes last seen for each kind; the test then requires kinds to look
        // different.
        look[e.klass] = e.attributes;
    }
    // A wire to a container's edge meets the pin it is paired with inside,
    // on the node where the container's signals enter or the one where they leave.
    const std::map<std::string, std::string> expected = {
        {"Main inputs.MIDI In -> Voice inputs.MIDI In", "midi"},
        {"Voice inputs.MIDI In -> Notes.MIDI In", "midi"},
        {"Notes.Pitch -> Osc.Pitch", "audio"},
        {"Osc.Audio Out -> Voice outputs.Sound", "audio"},
        {"Voice outputs.Sound -> Main outputs.Left", "audio"},
        {"Shape.List Out -> Osc.Waveform", "control"},
        {"First.Out -> Second.In", "audio"},
    };
    // Comparing whole maps requires exactly these seven wires, with no extra or missing edge.
    EXPECT_EQ(kinds, expected);
    // There must be exactly three kinds, each drawn with different attributes from the other two.
    ASSERT_EQ(look.size(), 3u);
    EXPECT_NE(look["audio"], look["midi"]);
    EXPECT_NE(look["audio"], look["control"]);
    EXPECT_NE(look["midi"], look["control"]);
}

TEST_F(ToolGraph, NodesShowTheirWiredPinsOrWithAllPinsEveryPin) {
    // Names are sorted, so the result does not depend on how ports were numbered.
    const auto pins_of = [](const DotGraph& graph, const char* title) {
        std::vector<std::string> names;
        for (const auto& [port, name] : graph.nodes.at(graph.node_titled(title)).ports) names.push_back(name);
        std::sort(names.begin(), names.end());
        return names;
    };
    const DotGraph wired(dot_of());
    // By default only wired pins show. On Osc these are Pitch from Notes, Waveform from Shape, and
    // Audio Out to the voice outputs.
    EXPECT_EQ(pins_of(wired, "Osc"), (std::vector<std::string>{"Audio Out", "Pitch", "Waveform"}));
    const DotGraph all(dot_of("--all-pins"));
    const auto every = pins_of(all, "Osc");
    // With --all-pins, all ten pins declared on the oscillator appear, including unwired ones such
    // as Sync.
    EXPECT_EQ(every.size(), 10u);
    EXPECT_NE(std::find(every.begin(), every.end(), "Sync"), every.end());
}

TEST_F(ToolGraph, WithoutAnOutputTheDotTextGoesToStandardOutput) {
    const auto r = run_tool("graph " + shell_quote(patch()));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // `rfind` at position 0 checks that the output starts with the graph header.
    EXPECT_EQ(r.output.rfind("digraph patch {", 0), 0u) << r.output;
    // The seven wires of the patch appear as seven parsed edges.
    EXPECT_EQ(DotGraph(r.output).edges.size(), 7u);
}

// Graphviz draws the patch and every example; the SVG is well-formed XML.
TEST_F(ToolGraph, DotDrawsAnSvgOfThePatchAndOfEveryExample) {
    // Skips rather than fails when Graphviz or Python is absent, since the SVG comes from dot and
    // is read back by Python.
    if (!dot_installed()) GTEST_SKIP() << "Graphviz's dot is not installed (scripts/setup-deps.sh installs it)";
    if (run_command("command -v python3").exit_code != 0) GTEST_SKIP() << "python3 reads the SVG back";
    std::vector<std::string> patches = {patch()};
    for (const auto& entry : std::filesystem::directory_iterator(TF_SOURCE_DIR "/examples"))
        if (entry.path().extension() == ".txt") patches.push_back(entry.path().string());
    ASSERT_GT(patches.size(), 5u);
    std::string svgs;
    // The index in each file name keeps outputs apart. graph0.svg is the shared patch, which the
    // checks at the end read.
    for (std::size_t k = 0; k < patches.size(); ++k) {
        SCOPED_TRACE(patches[k]);
        const std::string svg = folder.file("graph" + std::to_string(k) + ".svg");
        const auto r = run_tool("graph " + shell_quote(patches[k]) + " -o " + shell_quote(svg));
        ASSERT_EQ(r.exit_code, 0) << r.output;
        // No intermediate DOT file may remain beside the SVG.
        EXPECT_FALSE(std::filesystem::exists(svg + ".partial.dot"));
        svgs += " " + shell_quote(svg);
    }
    // One reader for every file: each must be well-formed XML with an <svg> root.
    const auto parsed = run_command("python3 -c 'import sys, xml.etree.ElementTree as E\n"
                                    "for f in sys.argv[1:]: print(E.parse(f).getroot().tag.endswith(\"svg\"))' " +
                                    svgs);
    std::string every_one_svg;
    // The expected output is one "True" line per patch, in the same order.
    for (std::size_t k = 0; k < patches.size(); ++k) every_one_svg += "True\n";
    EXPECT_EQ(parsed.exit_code, 0) << parsed.output;
    EXPECT_EQ(parsed.output, every_one_svg);
    // The wires keep their kind in the drawing.
    std::ifstream in(folder.file("graph0.svg"));
    const std::string first((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The edge's kind survives into the SVG as a class.
    EXPECT_NE(first.find("class=\"edge midi\""), std::string::npos);
    EXPECT_NE(first.find("Voice (polyphonic, 4 voices)"), std::string::npos);
}

TEST_F(ToolGraph, ErrorsSayWhatIsWrong) {
    // A trailing slash lets file names be appended directly.
    const std::string dir = folder.str() + "/";
    const struct {
        std::string arguments;
        int exit_code;
        const char* says;
        // The tool runs with a PATH holding only the temporary folder, so `dot` cannot be found.
        bool without_dot;  // run with a PATH on which no Graphviz lies
    } cases[] = {
        {"graph", 2, "usage: tessaform graph", false},
        {"graph a.txt b.txt", 2, "unexpected argument", false},
        {"graph " + shell_quote(dir + "missing.txt") + " -o " + shell_quote(dir + "x.dot"), 1, "missing.txt", false},
        {"graph " + shell_quote(patch()) + " -o " + shell_quote(dir + "graph"), 2, "extension", false},
        {"graph " + shell_quote(patch()) + " -o " + shell_quote(dir + "x.svg"), 1, "install Graphviz", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // With PATH replaced, the tool is started by its full path.
        const auto r = c.without_dot
                           ? run_command("PATH=" + shell_quote(dir) + " " + shell_quote(TF_TOOL_PATH) + " " + c.arguments)
                           : run_tool(c.arguments);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    // When drawing fails, no SVG file may be left behind.
    EXPECT_FALSE(std::filesystem::exists(dir + "x.svg"));
}

}  // namespace
}  // namespace tf
