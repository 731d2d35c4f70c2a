#pragma once
// CMyParamLabel: a text label bound to a generic parameter. It shows the
// parameter's display text (a list entry's label, say) or its value text and
// follows its changes; its size follows its text, and the groups holding it
// are laid out again when the size changes. Editor thread only.

#include <string>

#include "document/generic_parameter.h"
#include "editor/text_label.h"

namespace tf {

class CMyParamLabel : public CMyTextLabel, public ParamWatcher {
public:
    enum Shows { DISPLAY_TEXT, VALUE_TEXT };

    explicit CMyParamLabel(generic_parameter& parameter, Shows shows = DISPLAY_TEXT,
                           std::string font_category = "control_label");

    generic_parameter* parameter() const { return watched(); }
    std::string tool_tip_text() const override;
    void value_changed() override;
    void list_changed(int) override { value_changed(); }

private:
    Shows shows_;
};

}  // namespace tf
