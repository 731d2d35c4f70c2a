#pragma once
// ValueEntry: a number box that opens over a bitmap widget on a double
// click, for typing its value. Enter (or a click elsewhere) hands the text
// to the parameter and closes the box; Escape closes it and changes nothing.
// Editor thread only.

#include "editor/my_edit.h"

namespace tf {

class ValueEntry final : public CMyEdit {
public:
    static constexpr int CHARACTERS = 6;

    // Opens a box over `widget` for `parameter`, with the focus and its
    // text selected.
    static ValueEntry& open_over(CVisualOb& widget, generic_parameter& parameter);

    explicit ValueEntry(generic_parameter& parameter) : CMyEdit(parameter, NUMBER_KIND, CHARACTERS) {}

    bool key_down(const KeyEvent& e) override;
    void lose_focus() override;
    void run_due_update() override;

private:
    bool closing_ = false;
    // Leaves the panel between events.
    void finish();
};

}  // namespace tf
