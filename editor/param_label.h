#pragma once
// A text label bound to a parameter: it shows the parameter's display text
// (a list entry's label, say) and follows its changes; its size follows its
// text, and the groups holding it are laid out again when the size changes.

#include <string>

#include "document/generic_parameter.h"
#include "editor/text_label.h"

namespace tf {

class ParamTextLabel : public CMyTextLabel, private ParamWatcher {
public:
    ParamTextLabel(generic_parameter& p, std::string font_category);

    generic_parameter* parameter() const { return watched(); }

private:
    void value_changed() override;
    void list_changed(int) override { value_changed(); }
};

}  // namespace tf
