/*
 * Builds a configurable test patch and writes it as a VST document. The main container's I/O edges
 * pass audio inputs to outputs through one "Float Adder" per output. Options add MIDI
 * pass-through, a tone, patch selection, a feedback loop and a caller hook. The wrappers at the
 * end expose the assembly helpers to callers of this file's header.
 */
#include "host/example_patch.h"

#include <memory>
#include <stdexcept>

#include "document/container.h"
#include "document/cug.h"
#include "document/module_factory.h"
#include "document/module_registry.h"
#include "document/patch_assembly.h"
#include "document/plug.h"
#include "document/tessaform_doc.h"
#include "document/wiring.h"

namespace tf {

namespace {

}  // namespace

bool oscillator_available() {
    const Module_Info* type = module_registry::instance().lookup("Oscillator");
    // True only when an "Oscillator" type is registered with a DSP factory; make_example_patch
    // skips the tone otherwise.
    return type && type->dsp_factory;
}

std::vector<std::uint8_t> make_example_patch(const ExamplePatchSpec& layout) {
    std::unique_ptr<CDocOb> made_root = create_document_object("Container");
    auto* root_raw = dynamic_cast<CContainer*>(made_root.get());
    if (!root_raw) throw std::runtime_error("no container type");
    made_root.release();
    std::unique_ptr<CContainer> root(root_raw);
    root->title = "Root";

    auto* main = dynamic_cast<CContainer*>(add_module(*root, "Container", layout.title));
    main->ignore_program_change = layout.ignore_program_change;
    CUG* io = find_or_create_io_module(*main);
    if (layout.patch_select) add_module(*main, "Patch Select", "Patch Select");

    // Input edges first (in order), each feeding the copy of every output it serves.
    std::vector<CUG*> copies;
    for (int k = 0; k < layout.audio_outputs; ++k) copies.push_back(add_module(*main, "Float Adder", "Copy " + std::to_string(k)));
    for (int i = 0; i < layout.audio_inputs; ++i) {
        // A spare pin turns into a real one on its first wire, and a new spare appears.
        CPlug2& edge = first_spare(*io);
        bool wired = false;
        // Output k takes input k mod audio_inputs: with 2 inputs and 3 outputs, input 0 feeds
        // copies 0 and 2, and input 1 feeds copy 1.
        for (int k = i; k < layout.audio_outputs; k += layout.audio_inputs) {
            wire(edge, pin_named(*copies[static_cast<std::size_t>(k)], "In"));
            wired = true;
        }
        // An input with no output of its own is still wired, to an "Unused" adder, so its edge
        // becomes a real pin.
        if (!wired) wire(edge, pin_named(*add_module(*main, "Float Adder", "Unused " + std::to_string(i)), "In"));
    }
    if (layout.midi_in) {
        CUG* merge = add_module(*main, "MIDI Adder2", "MIDI Through");
        wire(first_spare(*io), pin_named(*merge, "In"));
        // The merge output reaches an edge only when through is asked for; otherwise incoming MIDI
        // ends at the adder.
        if (layout.midi_through) wire(pin_named(*merge, "Out"), first_spare(*io));
    }
    if (layout.tone && !copies.empty() && oscillator_available()) {
        CUG* oscillator = add_module(*main, "Oscillator", "Tone");
        for (CUG* copy : copies) wire(pin_named(*oscillator, "Audio Out"), pin_named(*copy, "In"));
    }
    // Output edges are taken after the input and MIDI edges, which fixes the order of the spares
    // they use.
    for (CUG* copy : copies) wire(pin_named(*copy, "Out"), first_spare(*io));
    if (layout.feedback) {
        CUG* a = add_module(*main, "Float Adder", "Loop A");
        CUG* b = add_module(*main, "Float Adder", "Loop B");
        // Each adder's output feeds the other's input, forming a closed loop.
        wire(pin_named(*a, "Out"), pin_named(*b, "In"));
        wire(pin_named(*b, "Out"), pin_named(*a, "In"));
    }

    // Runs after the built-in modules and before the document is written, so the caller can add to
    // or rewire main.
    if (layout.customise) layout.customise(*main);

    CTessaformDocVST doc;
    doc.plugin_id = layout.plugin_id;
    doc.plugin_flags = layout.plugin_flags;
    doc.program_count = layout.program_count;
    doc.vendor_name = layout.vendor_name;
    doc.set_root(std::move(root));
    return doc.write();
}

// Thin wrappers over the assembly helpers, with the same arguments and results.
CUG* add_example_module(CContainer& where, const std::string& type, const std::string& title) {
    return add_module(where, type, title);
}
CPlug2& example_pin(CUG& module, const std::string& name) { return pin_named(module, name); }
CPlug2& example_spare_pin(CUG& module) { return first_spare(module); }
void example_join(CPlug2& from, CPlug2& to) { wire(from, to); }

}  // namespace tf
