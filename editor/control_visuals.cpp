#include "editor/control_visuals.h"

#include <cstdlib>
#include <string>

#include "document/control.h"
#include "editor/bmp_ctrl.h"
#include "editor/group.h"
#include "editor/list_visuals.h"
#include "editor/text_label.h"
#include "editor/value_readout.h"

namespace tf {

namespace {

const std::string* pin_value(const CControl& c, const char* name) {
    for (const auto& pin : c.pins)
        if (pin->name() == name) return &pin->value_text;
    return nullptr;
}

int pin_int(const CControl& c, const char* name, int fallback) {
    const std::string* v = pin_value(c, name);
    return v ? std::atoi(v->c_str()) : fallback;
}

bool pin_flag(const CControl& c, const char* name) {
    const std::string* v = pin_value(c, name);
    return !v || *v != "0";
}

// The image a slider's appearance draws with; empty for none.
const char* slider_image(int appearance) {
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

std::unique_ptr<CVisualOb> title_of(const CControl& c) {
    // A hidden title keeps three blanks, so the widgets keep their place.
    if (!pin_flag(c, "Show Title On Panel")) return std::make_unique<CMyTextLabel>("   ");
    return std::make_unique<CUGWndTitle>(c.title);
}

void add_slider_widgets(CControl& c, CGroup& g) {
    const int appearance = pin_int(c, "Appearance", 1);
    int row = 1;
    if (const char* image = slider_image(appearance); *image) {
        auto widget = std::make_unique<CMyBmpCtrl>(image, std::make_unique<control_mapper_bmc_param>(c));
        widget->toggle = appearance == 5 || appearance == 9;
        widget->tab_order = 1;
        g.add(std::move(widget), row++, 0);
    }
    if (pin_flag(c, "Show Readout")) {
        auto readout = std::make_unique<ValueReadout>(c, 5);
        readout->tab_order = 2;
        g.add(std::move(readout), row, 0);
    }
}

}  // namespace

std::unique_ptr<CVisualOb> make_control_visual(CControl& c) {
    auto g = std::make_unique<CGroup>();
    g->set_document_object(&c);
    g->add(title_of(c), 0, 0);
    const std::string& cls = c.archive_class().name;
    if (cls == "Ctl_Slider") {
        add_slider_widgets(c, *g);
    } else if (cls == "Ctl_Combo" && add_list_widgets(c, *g, 1, pin_int(c, "Appearance", 0))) {
        // The list's own widgets (LEDs, switches …) are added by the call.
    } else if (cls == "Ctl_Combo" || cls == "Ctl_Text") {
        // The list box and the edit box come with the window widgets; until
        // then the value shows in a readout.
        g->add(std::make_unique<ValueReadout>(c, cls == "Ctl_Combo" ? 10 : 12), 1, 0);
    }
    g->rect = Rect::of({c.panel_rect.left, c.panel_rect.top}, {});
    return g;
}

}  // namespace tf
