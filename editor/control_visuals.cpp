/*
 * Builds the panel group of a control module, with its title in row 0 and widgets chosen by the
 * control's archive class. Sliders get a widget picked by the "Appearance" pin, plus a number
 * readout unless "Show Readout" is "0". Combo controls first try add_list_widgets and fall back to
 * a combo box. Text controls get an edit box and, for file names, a browse button beside it. Pin
 * values are looked up by name in the control's pins, with fallbacks for missing pins.
 */
#include "editor/control_visuals.h"

#include <cstdlib>
#include <string>

#include "document/control.h"
#include "editor/bmp_ctrl.h"
#include "editor/group.h"
#include "editor/list_visuals.h"
#include "editor/module_title.h"
#include "editor/my_browse_button.h"
#include "editor/my_button.h"
#include "editor/my_combobox.h"
#include "editor/my_edit.h"
#include "editor/my_slider_ctrl.h"
#include "editor/param_widget.h"

namespace tf {

namespace {

// A slider's readout: a number box 5 characters wide.
constexpr int READOUT_CHARACTERS = 5;

const std::string* pin_value(const CControl& c, const char* name) {
    // Linear search by name, where the first match wins. The returned pointer refers into that
    // pin's value text.
    for (const auto& pin : c.pins)
        if (pin->name() == name) return &pin->value_text;
    return nullptr;
}

int pin_int(const CControl& c, const char* name, int fallback) {
    const std::string* v = pin_value(c, name);
    // A missing pin gives the fallback; a non-numeric text gives 0 through atoi.
    return v ? std::atoi(v->c_str()) : fallback;
}

bool pin_flag(const CControl& c, const char* name) {
    const std::string* v = pin_value(c, name);
    // A missing pin counts as on, and only the exact text "0" counts as off.
    return !v || *v != "0";
}

// The image a slider's appearance draws with; empty for none.
const char* slider_image(int appearance) {
    // Appearances 0 and 6 never reach here, because slider_widget answers them first. Values not
    // listed give the empty string.
    switch (appearance) {
        case 1: return "vslider_med";
        case 2: return "hslider_med";
        case 3: return "knob_med";
        case 4:
        case 5: return "button";
        case 7: return "knob_sm";
        case 8:
        case 9: return "button_sm";
        default: return "";
    }
}

// The widget a slider's "Appearance" asks for; null for none.
std::unique_ptr<CVisualOb> slider_widget(CControl& c, int appearance) {
    switch (appearance) {
        case 0: return std::make_unique<CMySliderCtrl>(c);
        case 6: return std::make_unique<CMyButton>(c);  // momentary, without a caption
        default: break;
    }
    const char* image = slider_image(appearance);
    // An appearance with no image (for example 10) gives no widget at all.
    if (!*image) return nullptr;
    auto widget = std::make_unique<CMyBmpCtrl>(image, std::make_unique<control_mapper_bmc_param>(c));
    // Appearances 5 and 9 use the same images as 4 and 8 but act as toggles.
    widget->toggle = appearance == 5 || appearance == 9;
    return widget;
}

void add_slider_widgets(CControl& c, CGroup& g) {
    int row = 1;
    // A missing "Appearance" pin means 1, the "vslider_med" image. row advances only when a widget
    // was added, so without one the readout takes row 1.
    if (auto widget = slider_widget(c, pin_int(c, "Appearance", 1))) {
        widget->tab_order = 1;
        g.add(std::move(widget), row++, 0);
    }
    if (pin_flag(c, "Show Readout")) {
        auto readout = std::make_unique<CMyEdit>(c, CMyEdit::NUMBER_KIND, READOUT_CHARACTERS);
        readout->tab_order = 2;
        g.add(std::move(readout), row, 0);
    }
}

// A list entry as a combo box: "Appearance" 0, and any value no other look
// answers.
void add_combo_box(CControl& c, CGroup& g) {
    // The box's width in characters is derived from the control's enum list.
    g.add(std::make_unique<CMyCombobox>(c, list_width_in_characters(c.enum_list())), 1, 0);
}

void add_text_widgets(CControl& c, CGroup& g) {
    g.add(std::make_unique<CMyEdit>(c, CMyEdit::TEXT_KIND), 1, 0);
    // The browse button sits in column 1, beside the edit box in column 0.
    if (c.is_file_name()) g.add(std::make_unique<CMyBrowseButton>(c), 1, 1);
}

}  // namespace

std::unique_ptr<CVisualOb> make_control_visual(CControl& c) {
    auto g = std::make_unique<CGroup>();
    g->set_document_object(&c);
    g->add(make_module_title(c), 0, 0);
    const std::string& cls = c.archive_class().name;
    // The archive class name alone decides the widgets; any other class gets only the title. For
    // "Ctl_Combo", add_list_widgets receives the appearance (0 when the pin is missing), and the
    // combo box is added only when it returns false.
    if (cls == "Ctl_Slider")
        add_slider_widgets(c, *g);
    else if (cls == "Ctl_Combo" && !add_list_widgets(c, *g, 1, pin_int(c, "Appearance", 0)))
        add_combo_box(c, *g);  // LED stacks, switches … come from add_list_widgets
    else if (cls == "Ctl_Text")
        add_text_widgets(c, *g);
    // Only the position comes from the panel rectangle; the size is left empty.
    g->rect = Rect::of({c.panel_rect.left, c.panel_rect.top}, {});
    return g;
}

}  // namespace tf
