/*
 * Builds the classic synthesizer patch in memory and serialises it. A root container holds one
 * main container with the voice modules, their wiring, six knobs and a framing group. A VST
 * document then takes the root and writes the archive bytes. The spec's strings go straight into
 * pin values and knob slots, so they must be text those pins accept.
 */
#include "host/classic_synth_patch.h"

#include <memory>
#include <stdexcept>

#include "document/container.h"
#include "document/control.h"
#include "document/cug.h"
#include "document/module_factory.h"
#include "document/panel_box.h"
#include "document/patch_assembly.h"
#include "document/plug.h"
#include "document/tessaform_doc.h"
#include "document/wiring.h"

namespace tf {

namespace {

// The panel: one row of knobs in a titled group.
constexpr int KNOB_LEFT = 24;
constexpr int KNOB_TOP = 34;
constexpr int KNOB_PITCH = 76;
constexpr int KNOB_COUNT = 6;

// A knob on the panel that drives `target`, holding `value` in every program.
void add_knob(CContainer& where, const std::string& title, int column, const std::string& value, CPlug2& target) {
    auto* knob = dynamic_cast<CControl*>(add_module(where, "Slider", title));
    if (!knob) throw std::runtime_error("a Slider is not a control");
    pin_named(*knob, "Appearance").value_text = "3";
    // Column c sits at x = 24 + 76c and is 60 wide and 80 tall; column 5, for example, spans 404
    // to 464.
    knob->panel_rect = {KNOB_LEFT + column * KNOB_PITCH, KNOB_TOP, KNOB_LEFT + column * KNOB_PITCH + 60, KNOB_TOP + 80};
    // Every program slot gets the same value, so a program change leaves the knob where it was.
    for (int p = 0; p < knob->slot_count; ++p) knob->write_value(p, value);
    wire(pin_named(*knob, "Signal Out"), target);
}

}  // namespace

std::vector<std::uint8_t> make_classic_synth_patch(const ClassicSynthSpec& layout) {
    std::unique_ptr<CDocOb> made_root = create_document_object("Container");
    auto* root_raw = dynamic_cast<CContainer*>(made_root.get());
    if (!root_raw) throw std::runtime_error("no container type");
    // Ownership moves from the generic pointer to the typed one only after the cast succeeded, so
    // a failed cast still frees the object.
    made_root.release();
    std::unique_ptr<CContainer> root(root_raw);
    root->title = "Root";

    auto* main = dynamic_cast<CContainer*>(add_module(*root, "Container", layout.title));
    pin_named(*main, "Polyphony").value_text = layout.polyphony;
    CUG* io = find_or_create_io_module(*main);
    // A new child goes first in its container: added last to first, the
    // modules are listed in the order the signal takes.
    CUG* filter = add_module(*main, "SV Filter", "Filter");
    CUG* vca = add_module(*main, "VCA", "VCA");
    CUG* env = add_module(*main, "ADSR", "ADSR");
    CUG* osc = add_module(*main, "Oscillator", "Oscillator");
    CUG* notes = add_module(*main, "Midi to CV", "Midi to CV");

    pin_named(*osc, "Waveform").value_text = layout.waveform;
    pin_named(*env, "Overall Level").value_text = layout.level;

    wire(first_spare(*io), pin_named(*notes, "MIDI In"));  // the container's MIDI input
    wire(pin_named(*notes, "Pitch"), pin_named(*osc, "Pitch"));
    wire(pin_named(*notes, "Gate"), pin_named(*env, "Gate"));
    wire(pin_named(*osc, "Audio Out"), pin_named(*vca, "Signal"));
    wire(pin_named(*env, "Signal Out"), pin_named(*vca, "Volume"));
    wire(pin_named(*vca, "Output"), pin_named(*filter, "Signal"));
    for (const char* side : {"Left", "Right"}) {
        // Each pass takes the spare left by the previous wire, so Left and Right are two distinct
        // edges fed by the same low-pass output.
        CPlug2& edge = first_spare(*io);
        wire(pin_named(*filter, "Low Pass"), edge);
        edge.set_name(side);
    }

    // The panel, listed before the modules: the knobs from right to left,
    // then the group that frames them.
    add_knob(*main, "Resonance", 5, layout.resonance, pin_named(*filter, "Resonance"));
    add_knob(*main, "Cutoff", 4, layout.cutoff, pin_named(*filter, "Pitch"));
    add_knob(*main, "Release", 3, layout.release, pin_named(*env, "Release"));
    add_knob(*main, "Sustain", 2, layout.sustain, pin_named(*env, "Sustain"));
    add_knob(*main, "Decay", 1, layout.decay, pin_named(*env, "Decay"));
    add_knob(*main, "Attack", 0, layout.attack, pin_named(*env, "Attack"));
    auto made_group = create_document_object("Panel Group");
    auto* group = dynamic_cast<CPanelBox2*>(made_group.get());
    if (!group) throw std::runtime_error("no panel group type");
    group->title = layout.title;
    // The group's right edge is 24 + 6 × 76 = 480 and its bottom 134; the window adds 10 on each
    // axis, giving 490 by 144.
    group->rect = {10, 10, KNOB_LEFT + KNOB_COUNT * KNOB_PITCH, KNOB_TOP + 100};
    main->add_object(std::move(made_group));
    main->panel_window_rect = {0, 0, KNOB_LEFT + KNOB_COUNT * KNOB_PITCH + 10, KNOB_TOP + 110};

    CTessaformDocVST doc;
    doc.plugin_id = layout.plugin_id;
    doc.plugin_flags = layout.plugin_flags;
    doc.vendor_name = "Tessaform";
    // The document takes the root from here on; root is empty after the move.
    doc.set_root(std::move(root));
    return doc.write();
}

}  // namespace tf
