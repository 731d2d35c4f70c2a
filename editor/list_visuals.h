#pragma once
// The panel widgets of a list entry (`Ctl_Combo`) for its appearances
// other than the combo box: LED stacks, a selector, a button stack, rotary
// switches and up/down arrows, each bound to the control's value.

#include <string>
#include <vector>

namespace tf {

class CControl;
class CGroup;

enum ListAppearance {
    LIST_COMBO_BOX = 0,
    LIST_LED_STACK = 1,
    LIST_LABELED_LED_STACK = 2,
    LIST_SELECTOR = 3,
    LIST_BUTTON_STACK = 4,
    LIST_ROTARY_SWITCH = 5,
    LIST_ROTARY_NO_TEXT = 6,
    LIST_UP_DOWN_SELECT = 7,
};

// A list shows at most this many entries as widgets of their own (a "range"
// list may hold billions).
inline constexpr int LIST_WIDGET_ENTRY_LIMIT = 1000;

// Adds the widgets of `appearance` (1 to 7) for `control` to `visual` at
// `row`, column 0. False, adding nothing, for any other appearance.
bool add_list_widgets(CControl& control, CGroup& visual, int row, int appearance);

}  // namespace tf
