#include "editor/sub_panel_wnd.h"

#include <algorithm>

#include "document/container.h"
#include "document/portal.h"
#include "editor/document_panel_skin.h"
#include "editor/my_view.h"
#include "editor/program_strip.h"
#include "editor/scroll_decorator.h"

namespace tf {

namespace {

CContainer* find_titled(CContainer& c, const std::string& title, const CContainer* skip) {
    if (&c != skip && c.title == title) return &c;
    for (const auto& child : c.children)
        if (auto* inner = dynamic_cast<CContainer*>(child.get()))
            if (CContainer* found = find_titled(*inner, title, skip)) return found;
    return nullptr;
}

// Sub panels that show each other would nest without end: past this depth
// a sub panel shows nothing.
constexpr int MAX_NESTING = 4;
thread_local int nesting = 0;

}  // namespace

CContainer* sub_panel_target(const CPortal& portal) {
    CContainer* top = portal.parent();
    if (!top || portal.target.empty()) return nullptr;
    while (top->parent()) top = top->parent();
    // A panel never shows itself inside itself.
    return find_titled(*top, portal.target, portal.parent());
}

std::unique_ptr<CVisualOb> make_sub_panel_visual(CPortal& portal, int view_kind) {
    const DocRect& r = portal.rect;
    const Rect place{r.left, r.top, std::max(r.right, r.left + 1), std::max(r.bottom, r.top + 1)};
    CContainer* target = nesting < MAX_NESTING ? sub_panel_target(portal) : nullptr;
    std::unique_ptr<CVisualOb> inner;
    if (target) {
        ++nesting;
        struct Leave {
            ~Leave() { --nesting; }
        } leave;
        inner = std::make_unique<CMyView>(*target, view_kind, container_skin(*target));
        // A container that selects programs shows the program strip above its panel.
        if (holds_patch_select(*target)) inner = std::make_unique<CPatchSelDecorator>(*target, std::move(inner));
    } else {
        inner = std::make_unique<CVisualOb>();
        inner->rect = Rect::of({}, place.size());
    }
    // Old archives give mode 3, which shows bars when needed.
    const int mode = portal.scroll_bar_mode == 1 || portal.scroll_bar_mode == 2 ? portal.scroll_bar_mode : 0;
    auto decorated = std::make_unique<ScrollDecorator>(std::move(inner), mode);
    decorated->set_document_object(&portal);
    decorated->rect = place;
    if (target) decorated->scroll_to({target->panel_point.x, target->panel_point.y});
    return decorated;
}

}  // namespace tf
