/*
 * Turns a loaded patch document into Graphviz DOT text. DotWriter first walks the whole container
 * tree to collect every wire, moving ends on a container's edge onto their paired pins inside, and
 * records which pins are wired and which edge pins need a node of their own. Only then does it
 * write the graph header, one cluster per container with its modules as record nodes, and finally
 * all wires as edges. Node ids are handed out on first use and kept in a map, so a node and the
 * wires that name it agree. Each call to patch_graph_dot uses a fresh writer.
 */
#include "tools/patch_graph_dot.h"

#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "base/interface_object.h"
#include "document/code_page.h"
#include "document/container.h"
#include "document/line.h"
#include "document/module_registry.h"
#include "document/tessaform_doc.h"
#include "document/wiring.h"

namespace tf {

namespace {

// Document texts are in the 8-bit code page; DOT files are UTF-8.
std::string to_utf8(const std::string& text) {
    // Each code-page character is first mapped to a UTF-16 unit, and each unit is then encoded by
    // hand. A char16_t is at most 0xFFFF, so three bytes are enough; for example, unit 0xE9 gives
    // 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
    std::string out;
    for (char16_t unit : cp1252_to_utf16(text)) {
        const unsigned u = unit;
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// A text inside a double-quoted DOT string.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : to_utf8(text)) {
        // Escaping works on the UTF-8 bytes, and the bytes of a multi-byte sequence are never '"'
        // or '\\', so such sequences pass through whole. A newline becomes the two characters \n
        // and a carriage return is dropped, so a CR LF line end yields a single \n.
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') out += "\\n";
        else if (c != '\r') out += c;
    }
    return out + "\"";
}

// A text inside one field of a record label: the record's own punctuation
// is escaped too.
std::string record_text(const std::string& text) {
    std::string out;
    for (char c : to_utf8(text)) {
        // Braces, the bar and angle brackets are record syntax in DOT (field groups, separators
        // and port names), so without escaping a pin named "a|b" would split into two fields.
        if (std::string_view("{}|<>\"\\").find(c) != std::string_view::npos) out += '\\';
        if (c == '\n') out += "\\n";
        else if (c != '\r') out += c;
    }
    return out;
}

// Every data type other than audio and MIDI counts as control. The kind string becomes the edge's
// class attribute, which Graphviz carries into SVG output.
const char* wire_kind(int data_type) {
    if (data_type == PT_AUDIO) return "audio";
    if (data_type == PT_MIDI) return "midi";
    return "control";
}

const char* wire_style(int data_type) {
    if (data_type == PT_AUDIO) return "color=\"#1f4fbf\", penwidth=2";
    if (data_type == PT_MIDI) return "color=\"#2a8a2a\", style=dashed, penwidth=1.5";
    return "color=\"#c06000\", style=dotted";
}

// A module's title wins, and an untitled module is named by its type.
std::string display_name(const CUG& module) { return module.title.empty() ? module.type_name() : module.title; }

// A container plays one copy of its contents per voice when it directly
// holds an enabled module of a voice type (the engine's rule).
bool is_polyphonic(const CContainer& container) {
    // Only direct children count: a voice module inside an inner container marks that inner
    // container, not this one. Disabled modules and modules without a registered type are ignored.
    for (const auto& child : container.children) {
        const auto* module = dynamic_cast<const CUG*>(child.get());
        if (module && !module->is_disabled() && module->module_type() && (module->module_type()->flags & MI_VOICE))
            return true;
    }
    return false;
}

std::string voice_count(const CContainer& container) {
    // The result is empty when the container has no pin named Polyphony. An unset value falls back
    // to the pin's declared default text, which is shown as it is.
    const CPlug2* pin = find_pin_by_name(container, "Polyphony");
    if (!pin) return {};
    return pin->value_text.empty() ? pin->declaration().default_text : pin->value_text;
}

// One end of a wire as the graph draws it: a pin of a module node. A wire
// that meets a container's edge from outside is drawn to the pin it is
// paired with inside (on the container's "IO Mod"); an edge pin without a
// pair stays on a small node of the container's own.
struct End {
    // Both members stay null when a pin has no owner, and collect_wires skips any wire with such
    // an end.
    const CUG* node = nullptr;
    const CPlug2* pin = nullptr;
};

class DotWriter {
public:
    DotWriter(const CTessaformDocVST& document, const PatchGraphOptions& options)
        : document_(document), options_(options) {}

    std::string write() {
        // Wires must be collected before any output is written, because write_container reads
        // edge_pins_ and pin_fields reads shown_pins_, and only collect_wires fills them.
        const CContainer* root = document_.root();
        if (root) collect_wires(*root);
        out_ << "digraph patch {\n"
             << "  rankdir=LR;\n"
             << "  compound=true;\n"
             << "  node [shape=record, fontname=\"DejaVu Sans\", fontsize=10];\n"
             << "  edge [arrowsize=0.7];\n";
        if (!options_.title.empty()) out_ << "  label=" << quoted(options_.title) << ";\n  labelloc=t;\n";
        if (root) write_container(*root, "  ");
        // Edges come after all clusters so that each node is first declared inside its own
        // cluster; Graphviz places a node named first by an edge at the top level.
        for (const Wire& wire : wires_) write_wire(wire);
        out_ << "}\n";
        return out_.str();
    }

private:
    struct Wire {
        End from, to;
        int data_type;
    };

    End resolve(const CPlug2* pin) const {
        if (!pin || !pin->owner) return {};
        // A pin owned by a container is an edge pin. If it has an io_partner with an owner, the
        // end moves onto that inner module's pin; otherwise it stays on the container, which then
        // gets an edge node.
        if (dynamic_cast<const CContainer*>(pin->owner)) {
            const CPlug2* inside = pin->io_partner();
            if (inside && inside->owner) return {inside->owner, inside};
        }
        return {pin->owner, pin};
    }

    void collect_wires(const CContainer& container) {
        for (const auto& child : container.children) {
            if (const auto* inner = dynamic_cast<const CContainer*>(child.get())) {
                collect_wires(*inner);
            } else if (const auto* line = dynamic_cast<const CLine2*>(child.get())) {
                const End from = resolve(line->from), to = resolve(line->to);
                // A line with an unresolvable end is dropped, and neither of its pins is marked as
                // shown.
                if (!from.node || !to.node) continue;
                // The data type comes from the line's original source pin, not from the resolved
                // end.
                wires_.push_back({from, to, line->from->data_type()});
                shown_pins_.insert(from.pin);
                shown_pins_.insert(to.pin);
                // A container's own pins without a pair inside get a node.
                for (const End& end : {from, to})
                    if (const auto* edge = dynamic_cast<const CContainer*>(end.node)) edge_pins_[edge].insert(end.pin);
            }
        }
    }

    const std::string& id_of(const CUG* node) {
        // emplace inserts only when the node is absent, so the new id is numbered by the map size
        // right after insertion: the first node named gets m1, the second m2. Ids therefore follow
        // the order in which nodes are first named, and the returned reference stays valid because
        // map entries do not move.
        auto [it, added] = ids_.emplace(node, std::string());
        if (added) it->second = "m" + std::to_string(ids_.size());
        return it->second;
    }

    // A container's edge module takes the container's inputs in through its
    // outputs and gives its outputs out through its inputs; it is drawn as two
    // nodes, one where the signals enter and one where they leave, so that
    // the graph still runs from left to right.
    static bool is_edge_module(const CUG& module) {
        return module.module_type() && (module.module_type()->flags & MI_IO_MODULE);
    }
    std::string node_of(const End& end) {
        const std::string& id = id_of(end.node);
        if (!is_edge_module(*end.node)) return id;
        // An edge module's output pin brings signals into the container, so it belongs to the _in
        // node, and an input pin belongs to _out. For module m3, a wire leaving one of its outputs
        // starts at m3_in.
        return id + (end.pin->direction() == DR_OUT ? "_in" : "_out");
    }

    std::string port_of(const CPlug2* pin) const {
        const CUG& owner = *pin->owner;
        // A port is named by the pin's index in its owner's list, which matches the <pN> fields
        // written by pin_fields and write_edge_node. A pin not found in the list yields the bare
        // "p".
        for (std::size_t i = 0; i < owner.pins.size(); ++i)
            if (owner.pins[i].get() == pin) return "p" + std::to_string(i);
        return "p";
    }

    // Wired pins; with all_pins every pin but the spares waiting for a wire.
    bool shown(const CPlug2& pin) const {
        // Without all_pins, only pins that collect_wires marked as wired are shown.
        return shown_pins_.count(&pin) > 0 || (options_.all_pins && !is_spare(pin));
    }

    std::string pin_fields(const CUG& module, bool outputs) const {
        std::string fields;
        for (std::size_t i = 0; i < module.pins.size(); ++i) {
            const CPlug2& pin = *module.pins[i];
            // The index i is the pin's position among all pins, so a port keeps its number whether
            // or not other pins are hidden.
            if ((pin.direction() == DR_OUT) != outputs || !shown(pin)) continue;
            if (!fields.empty()) fields += '|';
            fields += "<p" + std::to_string(i) + "> " + record_text(pin.name());
        }
        return fields;
    }

    void write_edge_module(const CUG& module, const std::string& indent) {
        // Both nodes are captioned with the name of the container that holds the edge module,
        // falling back to the module's own name when there is no parent.
        const CContainer* container = module.parent();
        const std::string name = container ? display_name(*container) : display_name(module);
        // The arguments are swapped relative to write_module: the module's output pins bring the
        // container's inputs in, so they fill the "inputs" node, and its input pins fill the
        // "outputs" node.
        const std::string inputs = pin_fields(module, true), outputs = pin_fields(module, false);
        const std::string& id = id_of(&module);
        // A side with no shown pins gets no node at all.
        if (!inputs.empty())
            out_ << indent << id << "_in [label=\"{" << record_text(name) << " inputs|{" << inputs
                 << "}}\", style=rounded];\n";
        if (!outputs.empty())
            out_ << indent << id << "_out [label=\"{{" << outputs << "}|" << record_text(name)
                 << " outputs}\", style=rounded];\n";
    }

    void write_module(const CUG& module, const std::string& indent) {
        if (is_edge_module(module)) return write_edge_module(module, indent);
        std::string heading = record_text(display_name(module));
        // The type name is added as a second line only when a title hides it.
        if (!module.title.empty() && module.title != module.type_name())
            heading += "\\n" + record_text(module.type_name());
        if (module.is_disabled()) heading += "\\n(disabled)";
        const std::string inputs = pin_fields(module, false), outputs = pin_fields(module, true);
        std::string label = "{";
        // The outer braces flip the record under rankdir=LR, so inputs, heading and outputs run
        // left to right.
        if (!inputs.empty()) label += "{" + inputs + "}|";
        label += heading;
        if (!outputs.empty()) label += "|{" + outputs + "}";
        label += "}";
        out_ << indent << id_of(&module) << " [label=\"" << label << "\"";
        if (module.is_disabled()) out_ << ", style=dashed, fontcolor=\"#808080\"";
        out_ << "];\n";
    }

    // The node standing for a container's edge pins that have no pair inside.
    void write_edge_node(const CContainer& container, const std::string& indent) {
        auto found = edge_pins_.find(&container);
        // A container with no wired edge pin lacking a pair inside gets no node.
        if (found == edge_pins_.end()) return;
        std::string fields;
        // Fields follow the container's pin order and use the same pN ports that port_of gives, so
        // wires drawn to this container's id find them.
        for (const auto& pin : container.pins) {
            if (!found->second.count(pin.get())) continue;
            if (!fields.empty()) fields += '|';
            fields += "<" + port_of(pin.get()) + "> " + record_text(pin->name());
        }
        out_ << indent << id_of(&container) << " [label=\"{" << record_text(display_name(container)) << " (edge)|{"
             << fields << "}}\", style=dashed];\n";
    }

    void write_container(const CContainer& container, const std::string& indent) {
        // Clusters are numbered in the order they are written. The cluster_ prefix is what makes
        // Graphviz draw the subgraph as a box.
        const int number = ++clusters_;
        const bool poly = is_polyphonic(container);
        std::string label = display_name(container);
        if (poly) {
            const std::string voices = voice_count(container);
            label += voices.empty() ? " (polyphonic)" : " (polyphonic, " + voices + " voices)";
        }
        if (container.is_disabled()) label += " (disabled)";
        out_ << indent << "subgraph cluster_" << number << " {\n"
             << indent << "  label=" << quoted(label) << ";\n"
             << indent << "  class=\"" << (poly ? "container polyphonic" : "container") << "\";\n";
        if (poly) out_ << indent << "  style=\"rounded,filled,bold\"; fillcolor=\"#fff4d6\"; color=\"#c08000\";\n";
        else out_ << indent << "  style=rounded; color=\"#909090\";\n";
        write_edge_node(container, indent + "  ");
        for (const auto& child : container.children) {
            const std::string inside = indent + "  ";
            // Children are written in stored order. Lines and any other kinds of child are skipped
            // here, because wires are written at the top level.
            if (const auto* inner = dynamic_cast<const CContainer*>(child.get())) write_container(*inner, inside);
            else if (const auto* module = dynamic_cast<const CUG*>(child.get())) write_module(*module, inside);
        }
        out_ << indent << "}\n";
    }

    void write_wire(const Wire& wire) {
        // Both ends are written as node:port, and for an edge module node_of picks the _in or _out
        // node per pin.
        out_ << "  " << node_of(wire.from) << ":" << port_of(wire.from.pin) << " -> " << node_of(wire.to) << ":"
             << port_of(wire.to.pin) << " [class=\"" << wire_kind(wire.data_type) << "\", "
             << wire_style(wire.data_type) << "];\n";
    }

    const CTessaformDocVST& document_;
    const PatchGraphOptions& options_;
    std::ostringstream out_;
    std::vector<Wire> wires_;
    std::set<const CPlug2*> shown_pins_;
    // Keyed by container: the wired pins that stayed on that container because they have no pair
    // inside.
    std::map<const CContainer*, std::set<const CPlug2*>> edge_pins_;
    std::map<const CUG*, std::string> ids_;
    int clusters_ = 0;
};

}  // namespace

std::string patch_graph_dot(const CTessaformDocVST& document, const PatchGraphOptions& options) {
    return DotWriter(document, options).write();
}

}  // namespace tf
