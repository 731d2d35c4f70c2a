#include "editor/param_label.h"

#include "editor/group.h"

namespace tf {

namespace {

// The outermost of the groups that hold `v` one inside the other.
CGroup* outermost_group(CVisualOb& v) {
    CGroup* top = nullptr;
    for (CVisualOb* p = v.parent(); p; p = p->parent()) {
        auto* g = dynamic_cast<CGroup*>(p);
        if (!g) break;
        top = g;
    }
    return top;
}

}  // namespace

CMyParamLabel::CMyParamLabel(generic_parameter& parameter, Shows shows, std::string font_category)
    : CMyTextLabel({}, std::move(font_category)), shows_(shows) {
    flags |= VF_RESIZE_TO_CONTENT | VF_HAS_TOOL_TIP;
    watch(&parameter);
}

std::string CMyParamLabel::tool_tip_text() const { return watched() ? watched()->hint_text() : std::string(); }

void CMyParamLabel::value_changed() {
    const generic_parameter* p = watched();
    if (!p) return;
    std::string shown = shows_ == VALUE_TEXT ? p->value_text() : p->display_text();
    if (shown == text()) return;
    set_text(std::move(shown));
    if (!is_open()) return;
    // A longer entry needs a wider cell: the grid is laid out again.
    if (CGroup* g = outermost_group(*this)) {
        g->invalidate();
        g->layout();
        g->invalidate();
    }
}

}  // namespace tf
