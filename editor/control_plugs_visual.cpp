/*
 * Builds the panel group of a "Control Plugs" module. Row 0 holds the title; each controlled,
 * non-MIDI pin then gets a row with a name label and the widget make_editor_widget picks for a
 * control_plug_parameter wrapping that pin. The parameter translates between the pin's value text
 * and a 0…1 value, mapping numbers linearly over bounds parsed from the pin's range. The visual
 * owns the parameters in pin order, and parameter_of finds one by repeating the same pin filter.
 * refresh pulls the engine's means and notifies every parameter so that its widgets update.
 */
#include "editor/control_plugs_visual.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/enum_list.h"
#include "base/pin_types.h"
#include "document/control_plugs.h"
#include "document/cug.h"
#include "document/generic_parameter.h"
#include "document/plug.h"
#include "editor/param_widget.h"
#include "editor/text_label.h"

namespace tf {

// A user pin as a generic parameter: its value text, and for numbers a
// normalised value over the pin's "range lo,hi" (0…10 without one).
class control_plug_parameter : public generic_parameter {
public:
    control_plug_parameter(CControlPlugs& module, CPlug2& pin) : module_(module), pin_(pin) {}

    std::string value_text() const override { return pin_.value_text; }
    void set_value_text(const std::string& text) override {
        // Unchanged text returns early, so nothing is stored and no value-changed note goes out.
        if (text == pin_.value_text) return;
        set_control_plug_value(module_, pin_, text);
        notify(NOTE_VALUE_CHANGED, 0);
    }
    std::string name() const override { return pin_.name(); }
    int data_type() const override { return pin_.data_type(); }
    std::string enum_list() const override { return pin_.range(); }
    // Input pins are not edited as text.
    bool editable_as_text() const override { return pin_.direction() != DR_IN; }

    float get_normalised() const override {
        if (!is_number()) return generic_parameter::get_normalised();
        const auto [lo, hi] = bounds();
        // Example: range 0…10 with value text "2.5" gives 0.25. A zero-width range gives 0 instead
        // of dividing by zero. strtod reads a non-numeric text as 0.
        return hi == lo ? 0.0f : static_cast<float>((std::strtod(pin_.value_text.c_str(), nullptr) - lo) / (hi - lo));
    }
    void set_normalised(float x) override {
        if (!is_number()) {
            generic_parameter::set_normalised(x);
            return;
        }
        const auto [lo, hi] = bounds();
        char text[32];
        // "%.4g" keeps four significant digits. Over 0…10, x 0.25 writes "2.5" and x 0.123456
        // writes "1.235". The text goes through set_value_text, so a result equal to the current
        // text stops there.
        std::snprintf(text, sizeof text, "%.4g", lo + (hi - lo) * static_cast<double>(x));
        set_value_text(text);
    }
    // The engine's mean came in (already stored in the pin).
    void shown_from_engine() { notify(NOTE_VALUE_CHANGED, 1); }

private:
    bool is_number() const {
        const int t = pin_.data_type();
        // Only these types map linearly; any other type uses the base class's normalised value.
        return t == PT_FLOAT || t == PT_DOUBLE || t == PT_AUDIO;
    }
    std::pair<double, double> bounds() const {
        const std::string range = pin_.range();
        // rfind at 0 tests for the prefix. For "range -5,5", strtod from character 5 reads -5 and
        // after the comma reads 5. Without the prefix or a comma the bounds are 0…10.
        if (range.rfind("range", 0) == 0) {
            const std::size_t comma = range.find(',');
            if (comma != std::string::npos)
                return {std::strtod(range.c_str() + 5, nullptr), std::strtod(range.c_str() + comma + 1, nullptr)};
        }
        return {0.0, 10.0};
    }

    // Both are held by reference, so the module and the pin must outlive this parameter.
    CControlPlugs& module_;
    CPlug2& pin_;
};

ControlPlugsVisual::ControlPlugsVisual(CControlPlugs& module) : module_(module) {
    set_document_object(&module);
    flags |= VF_REFRESHABLE;  // inputs show the engine's running means
    // An empty title falls back to the module's type name.
    add(std::make_unique<CUGWndTitle>(module.title.empty() ? module.type_name() : module.title), 0, 0);
    int row = 1;
    for (const auto& owned : module.pins) {
        CPlug2& pin = *owned;
        // Pins that are not controlled, and MIDI pins, get neither a row nor a parameter.
        // parameter_of applies this same test to keep its count aligned with parameters_.
        if (!dynamic_cast<CPlugControled*>(&pin) || pin.data_type() == PT_MIDI) continue;
        // The parameter is stored before its widget is made. unique_ptr keeps its address fixed as
        // the vector grows, so the widget's reference stays valid.
        auto& p = *parameters_.emplace_back(std::make_unique<control_plug_parameter>(module, pin));
        add(std::make_unique<CMyTextLabel>(pin.name()), row, 0);
        // The widget of the pin's type: inputs show their value, outputs and
        // parameters can be edited.
        if (auto widget = make_editor_widget(p)) add(std::move(widget), row, 1);
        ++row;
    }
    const DocRect& r = module.structure_rect;
    // Only the top-left corner comes from the structure rectangle; the size is left empty here.
    rect = Rect::of({r.left, r.top}, {});
}

ControlPlugsVisual::~ControlPlugsVisual() {
    // The widgets watch the parameters: they go first.
    clear_children();
}

generic_parameter* ControlPlugsVisual::parameter_of(int index) const {
    // The index counts all of the module's pins, not only the shown ones; an index out of range
    // gives null.
    if (index < 0 || static_cast<std::size_t>(index) >= module_.pins.size()) return nullptr;
    const CPlug2* pin = module_.pins[static_cast<std::size_t>(index)].get();
    // The parameters were made in pin order, one per shown pin.
    std::size_t k = 0;
    for (const auto& owned : module_.pins) {
        if (!dynamic_cast<const CPlugControled*>(owned.get()) || owned->data_type() == PT_MIDI) continue;
        // Example: pins are [controlled A, MIDI B, controlled C]. Index 2 is C, and k has counted
        // only A, so the result is parameters_[1]. Index 1 (B) never matches and ends at null.
        if (owned.get() == pin) return k < parameters_.size() ? parameters_[k].get() : nullptr;
        ++k;
    }
    return nullptr;
}

void ControlPlugsVisual::refresh() {
    // When refresh_control_plugs returns false, nothing is notified. Otherwise every parameter is
    // notified, whether or not its own pin changed.
    if (!refresh_control_plugs(module_)) return;
    for (auto& p : parameters_) p->shown_from_engine();
}

}  // namespace tf
