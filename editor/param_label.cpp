#include "editor/param_label.h"

namespace tf {

CMyParamLabel::CMyParamLabel(generic_parameter& parameter, Shows shows, std::string font_category)
    : CMyTextLabel({}, std::move(font_category)), shows_(shows) {
    flags |= VF_RESIZE_TO_CONTENT | VF_HAS_TOOL_TIP;
    watch(&parameter);
}

std::string CMyParamLabel::tool_tip_text() const { return watched() ? watched()->hint_text() : std::string(); }

void CMyParamLabel::value_changed() {
    if (const generic_parameter* p = watched()) set_text(shows_ == VALUE_TEXT ? p->value_text() : p->display_text());
}

}  // namespace tf
