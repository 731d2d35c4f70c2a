#pragma once
// CMyParamLabel: a text label bound to a generic parameter. It shows the
// parameter's display text (or its value text) and follows its changes,
// sized to its text. Editor thread only.

#include <string>

#include "document/generic_parameter.h"
#include "editor/text_label.h"

namespace tf {

class CMyParamLabel : public CMyTextLabel, public ParamWatcher {
public:
    enum Shows { DISPLAY_TEXT, VALUE_TEXT };

    explicit CMyParamLabel(generic_parameter& parameter, Shows shows = DISPLAY_TEXT,
                           std::string font_category = "control_label");

    std::string tool_tip_text() const override;
    void value_changed() override;

private:
    Shows shows_;
};

}  // namespace tf
