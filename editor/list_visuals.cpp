#include "editor/list_visuals.h"

#include <memory>

#include "base/enum_list.h"
#include "document/control.h"
#include "editor/bmp_ctrl.h"
#include "editor/enum_mapper.h"
#include "editor/group.h"
#include "editor/param_label.h"
#include "editor/rotary_switch.h"
#include "editor/text_label.h"

namespace tf {

namespace {

constexpr const char* ENTRY_FONT = "selector_text";

std::vector<enum_entry> entries_of(const CControl& c) {
    std::string list = c.enum_list();
    if (list.empty()) list = "<none>";
    std::vector<enum_entry> out;
    it_enum_list it(list);
    // The limit is checked before each push, so no more than LIST_WIDGET_ENTRY_LIMIT entries are
    // kept.
    for (it.First(); !it.IsDone() && static_cast<int>(out.size()) < LIST_WIDGET_ENTRY_LIMIT; it.Next())
        out.push_back(it.Current());
    return out;
}

// A momentary button that steps through the list when pressed.
std::unique_ptr<CMyBmpCtrl> step_button(CControl& c, const char* image, control_mapper_bmc_enum::Mode mode) {
    return std::make_unique<CMyBmpCtrl>(image, std::make_unique<control_mapper_bmc_enum>(c, mode));
}

// One row per entry: an LED (lit for the current entry, deaf to the
// mouse) or a toggle button that chooses its entry; the entry's text beside
// it for the labelled kinds.
std::unique_ptr<CGroup> entry_stack(CControl& c, const std::vector<enum_entry>& entries, int appearance) {
    auto stack = std::make_unique<CGroup>();
    // LIST_LED_STACK gives unlabelled LEDs, LIST_LABELED_LED_STACK labelled LEDs, and
    // LIST_BUTTON_STACK labelled toggle buttons.
    const bool buttons = appearance == LIST_BUTTON_STACK;
    const bool labelled = appearance != LIST_LED_STACK;
    int row = 0;
    for (const enum_entry& e : entries) {
        // Each item mapper gets its entry's value as decimal text.
        auto mapper = std::make_unique<control_mapper_bmc_enum>(c, std::to_string(e.value));
        auto widget = std::make_unique<CMyBmpCtrl>(buttons ? "button_sm" : "led", std::move(mapper));
        widget->toggle = buttons;
        widget->display_only = !buttons;
        // Display-only LEDs also lose VF_FOCUSABLE, so keyboard focus passes them by.
        if (widget->display_only) widget->flags &= ~VF_FOCUSABLE;
        stack->add(std::move(widget), row, 0);
        if (labelled) stack->add(std::make_unique<CMyTextLabel>(e.label, ENTRY_FONT), row, 1);
        ++row;
    }
    return stack;
}

std::unique_ptr<CGroup> led_stack(CControl& c, const std::vector<enum_entry>& entries, int appearance) {
    // The LEDs only show; the button beside them changes the entry.
    auto outer = std::make_unique<CGroup>();
    outer->add(step_button(c, "button_sm", control_mapper_bmc_enum::NEXT), 0, 0);
    outer->add(entry_stack(c, entries, appearance), 0, 1);
    return outer;
}

std::unique_ptr<CGroup> selector(CControl& c) {
    auto row = std::make_unique<CGroup>();
    row->add(step_button(c, "button_sm", control_mapper_bmc_enum::NEXT), 0, 0);
    row->add(std::make_unique<CMyParamLabel>(c, CMyParamLabel::DISPLAY_TEXT, ENTRY_FONT), 0, 1);
    return row;
}

std::unique_ptr<CGroup> up_down_select(CControl& c) {
    auto row = std::make_unique<CGroup>();
    row->add(step_button(c, "arrow_left", control_mapper_bmc_enum::PREVIOUS), 0, 0);
    row->add(step_button(c, "arrow_right", control_mapper_bmc_enum::NEXT), 0, 1);
    row->add(std::make_unique<CMyParamLabel>(c, CMyParamLabel::DISPLAY_TEXT, ENTRY_FONT), 0, 2);
    return row;
}

// With no text the label list stays empty, so the entry count is passed separately to keep one
// switch position per entry.
std::unique_ptr<RotarySwitch> rotary(CControl& c, const std::vector<enum_entry>& entries, bool labelled) {
    std::vector<std::string> labels;
    if (labelled)
        for (const enum_entry& e : entries) labels.push_back(e.label);
    return std::make_unique<RotarySwitch>(c, std::move(labels), static_cast<int>(entries.size()));
}

}  // namespace

bool add_list_widgets(CControl& control, CGroup& visual, int row, int appearance) {
    // Values outside LIST_LED_STACK..LIST_UP_DOWN_SELECT add nothing and return false; any
    // in-range value not named below falls to the up-down row.
    if (appearance < LIST_LED_STACK || appearance > LIST_UP_DOWN_SELECT) return false;
    const std::vector<enum_entry> entries = entries_of(control);
    switch (appearance) {
        case LIST_LED_STACK:
        case LIST_LABELED_LED_STACK: visual.add(led_stack(control, entries, appearance), row, 0); break;
        case LIST_BUTTON_STACK: visual.add(entry_stack(control, entries, appearance), row, 0); break;
        case LIST_SELECTOR: visual.add(selector(control), row, 0); break;
        case LIST_ROTARY_SWITCH:
        case LIST_ROTARY_NO_TEXT:
            visual.add(rotary(control, entries, appearance == LIST_ROTARY_SWITCH), row, 0);
            break;
        default: visual.add(up_down_select(control), row, 0); break;
    }
    return true;
}

}  // namespace tf
