#pragma once
// A patch as a Graphviz DOT graph: modules are record nodes whose ports are
// their pins, wires are edges styled by what they carry (audio, MIDI or
// control values), containers are clusters, and a container that plays one
// copy of its contents per voice is marked polyphonic.

#include <string>

namespace tf {

class CTessaformDocVST;

struct PatchGraphOptions {
    std::string title;       // the graph's caption; empty: none
    bool all_pins = false;   // show unwired pins too
};

std::string patch_graph_dot(const CTessaformDocVST& document, const PatchGraphOptions& options = {});

}  // namespace tf
