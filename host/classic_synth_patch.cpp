#include "host/classic_synth_patch.h"

#include <memory>
#include <stdexcept>

#include "document/container.h"
#include "document/control.h"
#include "document/cug.h"
#include "document/module_factory.h"
#include "document/panel_box.h"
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

CUG* add(CContainer& where, const std::string& type, const std::string& title) {
    std::unique_ptr<CDocOb> made = create_document_object(type);
    auto* module = dynamic_cast<CUG*>(made.get());
    if (!module) throw std::runtime_error("cannot make a " + type);
    module->title = title;
    where.add_object(std::move(made));
    return module;
}

CPlug2& pin(CUG& module, const std::string& name) {
    CPlug2* p = find_pin_by_name(module, name);
    if (!p) throw std::runtime_error("no pin " + name + " on " + module.title);
    return *p;
}

// Wiring a spare pin makes it real and grows the next spare.
CPlug2& spare(CUG& module) {
    for (const auto& p : module.pins)
        if (is_spare(*p)) return *p;
    throw std::runtime_error("no spare pin on " + module.title);
}

void join(CPlug2& from, CPlug2& to) {
    if (!connect(from, to)) throw std::runtime_error("cannot wire " + from.name() + " to " + to.name());
}

// A knob on the panel that drives `target`, holding `value` in every program.
void add_knob(CContainer& where, const std::string& title, int column, const std::string& value, CPlug2& target) {
    auto* knob = dynamic_cast<CControl*>(add(where, "Slider", title));
    if (!knob) throw std::runtime_error("a Slider is not a control");
    pin(*knob, "Appearance").value_text = "3";
    knob->panel_rect = {KNOB_LEFT + column * KNOB_PITCH, KNOB_TOP, KNOB_LEFT + column * KNOB_PITCH + 60, KNOB_TOP + 80};
    for (int p = 0; p < knob->slot_count; ++p) knob->write_value(p, value);
    join(pin(*knob, "Signal Out"), target);
}

}  // namespace

std::vector<std::uint8_t> make_classic_synth_patch(const ClassicSynthSpec& layout) {
    std::unique_ptr<CDocOb> made_root = create_document_object("Container");
    auto* root_raw = dynamic_cast<CContainer*>(made_root.get());
    if (!root_raw) throw std::runtime_error("no container type");
    made_root.release();
    std::unique_ptr<CContainer> root(root_raw);
    root->title = "Root";

    auto* main = dynamic_cast<CContainer*>(add(*root, "Container", layout.title));
    pin(*main, "Polyphony").value_text = layout.polyphony;
    CUG* io = find_or_create_io_module(*main);
    // A new child goes first in its container: added last to first, the
    // modules are listed in the order the signal takes.
    CUG* filter = add(*main, "SV Filter", "Filter");
    CUG* vca = add(*main, "VCA", "VCA");
    CUG* env = add(*main, "ADSR", "ADSR");
    CUG* osc = add(*main, "Oscillator", "Oscillator");
    CUG* notes = add(*main, "Midi to CV", "Midi to CV");

    pin(*osc, "Waveform").value_text = layout.waveform;
    pin(*env, "Overall Level").value_text = layout.level;

    join(spare(*io), pin(*notes, "MIDI In"));  // the container's MIDI input
    join(pin(*notes, "Pitch"), pin(*osc, "Pitch"));
    join(pin(*notes, "Gate"), pin(*env, "Gate"));
    join(pin(*osc, "Audio Out"), pin(*vca, "Signal"));
    join(pin(*env, "Signal Out"), pin(*vca, "Volume"));
    join(pin(*vca, "Output"), pin(*filter, "Signal"));
    for (const char* side : {"Left", "Right"}) {
        CPlug2& edge = spare(*io);
        join(pin(*filter, "Low Pass"), edge);
        edge.set_name(side);
    }

    // The panel, listed before the modules: the knobs from right to left,
    // then the group that frames them.
    add_knob(*main, "Resonance", 5, layout.resonance, pin(*filter, "Resonance"));
    add_knob(*main, "Cutoff", 4, layout.cutoff, pin(*filter, "Pitch"));
    add_knob(*main, "Release", 3, layout.release, pin(*env, "Release"));
    add_knob(*main, "Sustain", 2, layout.sustain, pin(*env, "Sustain"));
    add_knob(*main, "Decay", 1, layout.decay, pin(*env, "Decay"));
    add_knob(*main, "Attack", 0, layout.attack, pin(*env, "Attack"));
    auto made_group = create_document_object("Panel Group");
    auto* group = dynamic_cast<CPanelBox2*>(made_group.get());
    if (!group) throw std::runtime_error("no panel group type");
    group->title = layout.title;
    group->rect = {10, 10, KNOB_LEFT + KNOB_COUNT * KNOB_PITCH, KNOB_TOP + 100};
    main->add_object(std::move(made_group));
    main->panel_window_rect = {0, 0, KNOB_LEFT + KNOB_COUNT * KNOB_PITCH + 10, KNOB_TOP + 110};

    CTessaformDocVST doc;
    doc.plugin_id = layout.plugin_id;
    doc.plugin_flags = layout.plugin_flags;
    doc.vendor_name = "Tessaform";
    doc.set_root(std::move(root));
    return doc.write();
}

}  // namespace tf
