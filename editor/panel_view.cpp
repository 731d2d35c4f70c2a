/*
 * Builds a container's panel as two levels, a CTessaformViewBase top holding a CMyView, both given
 * the panel's stored size, and later resizes such a view by resetting the top and its children.
 */
#include "editor/panel_view.h"

#include <algorithm>

#include "document/container.h"
#include "editor/document_panel_skin.h"
#include "editor/my_view.h"
#include "editor/panel_skin.h"
#include "editor/tessaform_view.h"

namespace tf {

Size panel_size(const CContainer& container) {
    const auto& r = container.panel_window_rect;
    // A zero or inverted stored rect still yields 1 × 1.
    return {std::max(1, r.right - r.left), std::max(1, r.bottom - r.top)};
}

std::unique_ptr<WindowContent> make_panel_view(CContainer& container) {
    auto top = std::make_unique<CTessaformViewBase>(CTessaformViewBase::VIEW_KIND_PANEL);
    top->set_document_object(&container);
    top->rect = Rect::of({}, panel_size(container));
    auto view = std::make_unique<CMyView>(container, top->view_kind(), container_skin(container));
    view->rect = top->rect;
    top->set_content(std::move(view));
    return top;
}

}  // namespace tf

namespace tf {

void resize_panel_view(WindowContent& view, Size size) {
    auto* top = dynamic_cast<CTessaformViewBase*>(&view);
    // Views of another type and sizes below 1 are ignored.
    if (!top || size.width < 1 || size.height < 1) return;
    top->rect = Rect::of({}, size);
    for (const auto& c : top->children()) c->rect = top->rect;
    top->invalidate();
}

}  // namespace tf
