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

ParamTextLabel::ParamTextLabel(generic_parameter& p, std::string font_category)
    : CMyTextLabel(p.display_text(), std::move(font_category)) {
    watch(&p);
}

void ParamTextLabel::value_changed() {
    generic_parameter* p = watched();
    if (!p) return;
    std::string text = p->display_text();
    if (text == this->text()) return;
    set_text(std::move(text));
    if (!is_open()) return;
    // A longer entry needs a wider cell: the grid is laid out again.
    if (CGroup* g = outermost_group(*this)) {
        g->invalidate();
        g->layout();
        g->invalidate();
    } else {
        fit_to_content();
    }
}

}  // namespace tf
