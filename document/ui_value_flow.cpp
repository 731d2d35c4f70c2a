// How values travel between the pins of editor-side modules: a pin that
// takes a new text copies it to every pin wired to it and tells its module,
// which recomputes what depends on that pin. Editor thread only.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "base/pin_types.h"
#include "document/line.h"
#include "document/ui_features.h"
#include "document/ui_module.h"

namespace tf {

namespace {

// A static, default-built feature, so an index with no feature still gets a valid reference.
const InterfaceObject& no_feature() {
    static const InterfaceObject none;
    return none;
}

// Must equal `AUTO` in ui_features.cpp: the features' range text is compared against it.
constexpr std::string_view AUTO_LIST = "{AUTO}";

// The list an "{AUTO}" pin shows: the first list met along its wires that
// is not "{AUTO}" itself (wired pins agree on their list).
std::string find_list(const CPlug2& start) {
    // Depth-first walk over wires. The start pin is marked seen, and every pin is visited at most
    // once, so wire loops end.
    std::set<const CPlug2*> seen{&start};
    std::vector<const CPlug2*> todo{&start};
    while (!todo.empty()) {
        const CPlug2* pin = todo.back();
        todo.pop_back();
        for (const CLine2* wire : pin->connections) {
            const CPlug2* peer = wire ? wire->other_end(pin) : nullptr;
            if (!peer || !seen.insert(peer).second) continue;
            const auto* gui = dynamic_cast<const CPlugGui*>(peer);
            // Editor-side pins give their feature's declared range; other pins give their own
            // `range()`, which is returned as found, even if empty.
            const std::string list = gui ? gui->gui_declaration().range : peer->range();
            if (gui && list == AUTO_LIST) {
                if (auto* m = dynamic_cast<const CUG_ui*>(gui->owner)) {
                    // A pin declared "{AUTO}" may still have a list of its own from its module
                    // (list memory answers with its "Item List"); only when it has none does the
                    // walk go on through that pin.
                    const std::string own = m->gui_range(*gui);
                    if (own != AUTO_LIST && !own.empty()) return own;
                }
                todo.push_back(peer);
                continue;
            }
            return list;
        }
    }
    // No list anywhere along the wires: the pin shows an empty list.
    return {};
}

}  // namespace

// ---- CUG_ui

const InterfaceList& CUG_ui::gui_features() const { return ui_features_of(type_name()); }

std::string CUG_ui::gui_range(const CPlugGui& pin) const {
    const std::string& declared = pin.gui_declaration().range;
    // Only "{AUTO}" ranges are looked up; any other declared range is used as written.
    return declared == AUTO_LIST ? find_list(pin) : declared;
}

// ---- CPlugGui

const InterfaceList* CPlugGui::feature_list() const {
    // Null both for pins whose owner is not a `CUG_ui` and for types with no features, so such
    // pins fall back to their plain declaration.
    const auto* module = dynamic_cast<const CUG_ui*>(owner);
    if (!module) return nullptr;
    const InterfaceList& list = module->gui_features();
    return list.empty() ? nullptr : &list;
}

const InterfaceObject& CPlugGui::gui_declaration() const {
    // A pin on a module without editor-side features is read as a plain pin.
    const InterfaceList* list = feature_list();
    if (!list) return declaration();
    // An index outside the list, such as 4 on a type with four features, reads as the empty
    // feature.
    if (pin_index < 0 || static_cast<std::size_t>(pin_index) >= list->size()) return no_feature();
    return (*list)[static_cast<std::size_t>(pin_index)];
}

// Every pin of a module with features carries `PF_FEATURE` on top of its declared flags.
int CPlugGui::flags() const { return gui_declaration().flags | (feature_list() ? PF_FEATURE : 0); }

std::string CPlugGui::range() const {
    const auto* module = dynamic_cast<const CUG_ui*>(owner);
    return module ? module->gui_range(*this) : gui_declaration().range;
}

void CPlugGui::refresh_feature() {
    if (auto* module = dynamic_cast<CUG_ui*>(owner)) module->wire_attached(*this);
}

void CPlugGui::set_value_text(const std::string& text) {
    // `flowing_` stops re-entry around wire loops: the copy that travels A → B → A returns at A.
    // Unchanged text stops here too.
    if (flowing_ || CPlug2::value_text == text) return;
    CPlug2::value_text = text;
    flowing_ = true;
    // Order: observers hear of the change, then the module reacts, then wired pins receive the
    // text.
    notify(NOTE_VALUE_CHANGED, 0);
    if (auto* module = dynamic_cast<CUG_ui*>(owner)) module->gui_pin_changed(*this);
    // The module may have moved on meanwhile; pass on what the pin holds now.
    const std::string now = CPlug2::value_text;
    // Iterates over a copy, so a change to this pin's wire list during propagation cannot
    // invalidate the loop.
    const std::vector<CLine2*> wires = connections;
    for (CLine2* wire : wires)
        if (auto* peer = dynamic_cast<CPlugGui*>(wire ? wire->other_end(this) : nullptr)) peer->set_value_text(now);
    // Only after every peer has been handled does the pin accept new text again.
    flowing_ = false;
}

float CPlugGui::get_normalised() const {
    // Float pins hold their value as text, and `strtof` gives 0 for text that is not a number.
    if (data_type() == PT_FLOAT) return std::strtof(CPlug2::value_text.c_str(), nullptr);
    return generic_parameter::get_normalised();
}

void CPlugGui::set_normalised(float x) {
    // Written through `number_text`, for example 0.25 becomes "0.25", so it matches the text that
    // module writes produce.
    if (data_type() == PT_FLOAT) set_value_text(ui_module::number_text(x));
    else generic_parameter::set_normalised(x);
}

// ---- ui_module

std::string ui_module::number_text(double v) {
    // NaN and infinities become "0", so no pin ever holds non-numeric text from here.
    if (!std::isfinite(v)) v = 0.0;
    char text[64];
    // "%.7g" keeps seven significant digits: 1/3 gives "0.3333333" and 1e8 gives "1e+08".
    std::snprintf(text, sizeof text, "%.7g", v);
    return text;
}

// Spare features are recognised by the feature name alone.
bool ui_module::is_spare_feature(const CPlugGui& pin) { return pin.gui_declaration().name == "Spare"; }

void ui_module::gui_pin_changed(CPlugGui& pin) {
    // While the module writes its own pins, their change notices are dropped, so `on_pin_changed`
    // handlers never recurse into each other.
    if (busy_) return;
    busy_ = true;
    on_pin_changed(pin.pin_index, pin);
    busy_ = false;
}

void ui_module::wire_attached(CPlugGui& pin) {
    // Acts only on the first wire of a spare pin. Wiring the newest "Spare" of "Bool Splitter"
    // appends another pin with index 1 and default "0"; wiring an older spare adds nothing.
    if (!is_spare_feature(pin) || pin.connections.size() != 1) return;
    // Only the last spare grows the next one.
    const std::vector<CPlugGui*> same = gui_pins(pin.pin_index);
    if (same.empty() || same.back() != &pin) return;
    append_pin(std::make_unique<CPlugGui>(pin.pin_index, pin.gui_declaration().default_text));
}

// First matching pin in pin order; pins that are not `CPlugGui` are skipped.
CPlugGui* ui_module::gui_pin(int index) const {
    for (const auto& p : pins)
        if (p->pin_index == index)
            if (auto* gui = dynamic_cast<CPlugGui*>(p.get())) return gui;
    return nullptr;
}

std::vector<CPlugGui*> ui_module::gui_pins(int index) const {
    std::vector<CPlugGui*> result;
    for (const auto& p : pins)
        if (p->pin_index == index)
            if (auto* gui = dynamic_cast<CPlugGui*>(p.get())) result.push_back(gui);
    return result;
}

std::string ui_module::read_text(int index) const {
    const CPlugGui* p = gui_pin(index);
    return p ? p->value_text() : std::string();
}

// A missing pin reads as empty text and so as 0, as does non-numeric text.
double ui_module::read_number(int index) const { return std::strtod(read_text(index).c_str(), nullptr); }

// Base-10 `strtol` stops at the first non-digit, so "2.9" reads as 2.
int ui_module::read_int(int index) const {
    return static_cast<int>(std::strtol(read_text(index).c_str(), nullptr, 10));
}

bool ui_module::read_bool(int index) const { return read_int(index) != 0; }

void ui_module::write(int index, const std::string& text) {
    // A feature with no pin is not written.
    if (CPlugGui* p = gui_pin(index)) write(*p, text);
}

void ui_module::write(CPlugGui& pin, const std::string& text) {
    // The previous flag is saved and restored rather than cleared, so a write made from inside
    // `on_pin_changed` leaves the module busy until the outer handler returns.
    const bool was_busy = busy_;
    busy_ = true;
    pin.set_value_text(text);
    busy_ = was_busy;
}

void ui_module::write_number(int index, double v) { write(index, number_text(v)); }

}  // namespace tf
