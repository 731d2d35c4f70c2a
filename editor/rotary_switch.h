#pragma once
// The rotary switch of a list entry: a "switch_rotary" knob turning over the
// list's entries and, when labelled, each entry's text round it with a
// leader line from the knob. Where things go depends on the skin's label
// font and knob size, so the switch builds its members when it opens.

#include <string>
#include <vector>

#include "editor/group_loose.h"
#include "editor/rotary_layout.h"

namespace tf {

class CMyBmpCtrl;
class generic_parameter;

class RotarySwitch : public GroupLoose {
public:
    // `labels`: the entries' texts in list order; none for a bare knob.
    RotarySwitch(generic_parameter& p, std::vector<std::string> labels, int entry_count);
    ~RotarySwitch() override;

    void open() override;
    const RotarySwitchLayout& layout_in_use() const { return layout_; }
    CMyBmpCtrl* knob() const { return knob_; }

private:
    void build();
    void OnNotify(Notifier* sender, int code, int argument) override;

    generic_parameter* parameter_;
    std::vector<std::string> labels_;
    int entry_count_;
    RotarySwitchLayout layout_;
    CMyBmpCtrl* knob_ = nullptr;
};

}  // namespace tf
