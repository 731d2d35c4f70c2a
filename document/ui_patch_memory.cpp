/*
 * Ties the value pin of each patch-memory module to a patch parameter. `bind` finds the module's
 * patch manager, gets or creates the parameter for the value pin and attaches the module as its
 * relay. Values from the parameter arrive through `push_value_text` and are written onto the pin.
 * Edits of the pin go `on_pin_changed` → `store_value` → the parameter, with `storing_` keeping
 * that edit from being written back. List memory mirrors "Value" and "List Out" and forwards its
 * item list; "Level Out" turns a level into unscaled and scaled readings.
 */
#include "document/ui_patch_memory.h"

#include <cmath>

#include "document/container.h"
#include "document/patch_manager.h"
#include "document/wiring.h"
#include "document/ui_converters.h"

namespace tf {

// For example, a module inside container B inside top container A, neither having a manager, is
// given one newly made on A.
CPatchManager* patch_manager_for(const CUG& module) {
    CContainer* c = module.parent();
    if (!c) return nullptr;
    // The first container upward that already has a manager wins, even if a container above it
    // also has one.
    for (CContainer* up = c; up; up = up->parent())
        if (up->patch_manager) return up->patch_manager.get();
    while (c->parent()) c = c->parent();
    return &c->ensure_patch_manager();
}

// ---- ui_param_module

void ui_param_module::open(bool loaded) {
    ui_module::open(loaded);
    bind();
}

void ui_param_module::bind() {
    CPlug2* pin = value_pin();
    CPatchManager* manager = patch_manager_for(*this);
    // `parameter_` is set at most once, so repeated calls (`store_value` calls this on every edit)
    // do nothing once bound. A module not yet placed, or whose pin type has no parameter, stays
    // unbound.
    if (!pin || !manager || parameter_) return;
    parameter_ = manager->get_or_create_parameter(*pin, pin->pin_index);
    // A pin of a type without patch parameter keeps its default.
    if (parameter_) parameter_->attach_control(this);
}

void ui_param_module::push_value_text(const std::string& text) {
    // Text pushed while `store_value` is handing this module's own edit to the parameter is
    // ignored, so the edit is not written back over the pin it came from.
    if (storing_) return;
    // A float's text would carry only its display decimals; show the value.
    const auto* as_float = dynamic_cast<const PatchParameterFloat*>(parameter_);
    // For example, a float parameter holding 0.1234567891 shows "0.1234568" whatever `text`
    // carried.
    const std::string shown = as_float ? number_text(static_cast<double>(as_float->value)) : text;
    CPlug2* pin = value_pin();
    if (!pin) return;
    // A `CPlugGui` value pin is written through `write`, so the text flows on to wired pins
    // without re-entering this module's `on_pin_changed`; a plain engine pin just takes the text.
    if (auto* gui = dynamic_cast<CPlugGui*>(pin)) write(*gui, shown);
    else pin->value_text = shown;
    parameter_shown();
}

void ui_param_module::store_value() {
    // Binding here lets a module made before it was placed in a container get its parameter on its
    // first edit.
    bind();
    const CPlug2* pin = value_pin();
    if (!parameter_ || !pin) return;
    storing_ = true;
    parameter_->set_value_text(pin->value_text);
    storing_ = false;
}

void ui_param_module::on_pin_changed(int index, CPlugGui&) {
    // Only the value pin feeds the parameter; other pin changes here are ignored.
    if (index == VALUE) store_value();
}

// ---- list memory

std::string ui_param_enum_in2::gui_range(const CPlugGui& pin) const {
    // "Value" and "List Out" take their items from the "Item List" text (default "Off,On") rather
    // than from the wires.
    if (pin.pin_index == VALUE || pin.pin_index == LIST_OUT) return read_text(ITEM_LIST);
    return ui_param_module::gui_range(pin);
}

void ui_param_enum_in2::on_pin_changed(int index, CPlugGui& pin) {
    switch (index) {
        case VALUE:
            // Stored first, then mirrored; the mirroring write runs with `busy_` set, so it does
            // not come back here as a "List Out" change.
            store_value();
            write(LIST_OUT, pin.value_text());
            break;
        case LIST_OUT:
            // Copied onto "Value" first because `store_value` reads the text from the value pin.
            write(VALUE, pin.value_text());
            store_value();
            break;
        case ITEM_LIST:
            // A new item list reaches only an enumeration parameter; with no parameter or another
            // kind, nothing is sent.
            if (auto* p = dynamic_cast<PatchParameterEnum*>(parameter())) {
                p->meta.list = pin.value_text();
                p->send_meta();
            }
            break;
        default: break;
    }
}

// Keeps "List Out" equal to "Value" after the parameter has set it.
void ui_param_enum_in2::parameter_shown() { write(LIST_OUT, read_text(VALUE)); }

// ---- "Patch Mem - Text in"

CPlug2* ui_param_text_in::value_pin() const { return find_pin_by_name(*this, "Value"); }

// The base `open` binds first, so the parameter exists here when the module already sits in a
// container; otherwise the file-name flag stays unset.
void ui_param_text_in::open(bool loaded) {
    ui_param_module::open(loaded);
    const CPlug2* dialog = find_pin_by_name(*this, "File Dialog");
    if (auto* p = dynamic_cast<PatchParameterText*>(parameter()))
        p->meta.is_file_name = dialog && dialog->value_text == "1";
}

// ---- "Patch Parameter - Level Out"

std::function<bool(const CUG&, float&)>& ui_param_float_out::engine_level_reader() {
    // Empty until the engine assigns it; `refresh` checks before calling.
    static std::function<bool(const CUG&, float&)> reader;
    return reader;
}

CPlug2* ui_param_float_out::value_pin() const { return find_pin_by_name(*this, "Level"); }

void ui_param_float_out::refresh() {
    float level = 0.0f;
    if (engine_level_reader() && engine_level_reader()(*this, level)) show_level(level);
}

void ui_param_float_out::parameter_shown() {
    if (const auto* p = dynamic_cast<const PatchParameterFloat*>(parameter())) show_level(p->value);
}

// Volts: unscaled = level × 10, so 0.5 gives 5. dB: unscaled = 20·log10(level) + 10, so 1.0 gives
// 10 and 0.1 gives −10. Levels below 1e-8 give −150, which is the formula's value at 1e-8 and
// avoids the log of zero.
void ui_param_float_out::show_level(double level) {
    double unscaled = 0.0;
    if (read_int(SCALE) == SCALE_VOLTS) unscaled = level * 10.0;
    else unscaled = level < 1e-8 ? -150.0 : 20.0 * std::log10(level) + 10.0;
    write_number(UNSCALED, unscaled);
    rescale();
}

void ui_param_float_out::rescale() {
    const double unscaled = read_number(UNSCALED);
    if (read_int(SCALE) == SCALE_VU) {
        write_number(SCALED, vu_stretch(unscaled));
        return;
    }
    const double lo = read_number(LO), hi = read_number(HI);
    // For example, with Lo 0 and Hi 10, unscaled 5 gives 0.5; Hi equal to Lo yields a non-finite
    // value, which `number_text` writes as "0".
    double scaled = (unscaled - lo) / (hi - lo);
    // The floor is "Lo Value" (a ceiling when the range runs downward).
    if (hi >= lo ? scaled < lo : scaled > lo) scaled = lo;
    write_number(SCALED, scaled);
}

// Writes made here run with `busy_` set, so updating "Unscaled Value" from "Scaled Value" does not
// trigger `rescale` in turn.
void ui_param_float_out::on_pin_changed(int index, CPlugGui&) {
    switch (index) {
        case UNSCALED:
        case SCALE: rescale(); break;
        case SCALED:
        case HI:
        case LO: {
            const double lo = read_number(LO), hi = read_number(HI);
            // The inverse of the linear scaling: with Lo 0, Hi 10 and Scaled 0.3, "Unscaled Value"
            // becomes 3.
            write_number(UNSCALED, lo + read_number(SCALED) * (hi - lo));
            break;
        }
        default: break;
    }
}

}  // namespace tf
