/*
 * Builds, and keeps up to date, the visual objects of one container's panel. populate makes a
 * visual for each child not held on a tab page. Container notifications only set flags and request
 * a deferred update; run_due_update then swaps the skin if one is due and rebuilds. The container
 * reference is used until a deleted notification marks it gone.
 */
#include "editor/my_view.h"

#include <algorithm>
#include <utility>

#include "document/container.h"
#include "document/tab_box.h"
#include "document/tessaform_doc.h"
#include "editor/about_box.h"
#include "editor/document_panel_skin.h"
#include "editor/paint_context.h"
#include "editor/panel_skin.h"
#include "editor/visual_factory.h"

namespace tf {

CMyView::CMyView(CContainer& container, int view_kind, std::shared_ptr<const PanelSkin> skin)
    : container_(container), view_kind_(view_kind), skin_(std::move(skin)) {
    set_document_object(&container);
    populate();
    container_.view_events.add_listener(this);
}

CMyView::~CMyView() {
    // After NOTE_DELETED the container may no longer exist, so the listener is left alone.
    if (!container_gone_) container_.view_events.remove_listener(this);
}

void CMyView::OnNotify(Notifier* sender, int code, int) {
    if (sender != &container_.view_events) return;
    if (code == NOTE_DELETED) container_gone_ = true;
    if (code == NOTE_REFRESH_ALL) skin_due_ = true;
    // Changes are only collected here; the rebuild runs later, once, from run_due_update.
    if (code == NOTE_CHILD_CHANGED || code == NOTE_LAYOUT_CHANGED || code == NOTE_REFRESH_ALL) defer_update();
}

// Without a skin of its own the view draws with the inherited one.
const PanelSkin& CMyView::skin() const { return skin_ ? *skin_ : CVisualOb::skin(); }

void CMyView::populate() {
    // Objects on tabbed pages show inside their box, not on the panel itself.
    std::vector<const CTabBox*> boxes;
    // A tab box still gets its own visual below, unless another box holds it.
    for (const auto& child : container_.children)
        if (auto* b = dynamic_cast<const CTabBox*>(child.get())) boxes.push_back(b);
    const auto paged = [&](const CDocOb& o) {
        return std::any_of(boxes.begin(), boxes.end(), [&](const CTabBox* b) { return b->holds(o); });
    };
    for (const auto& child : container_.children)
        if (!paged(*child))
            if (auto v = make_visual(*child, view_kind_)) add_child(std::move(v));
}

void CMyView::run_due_update() {
    // A new skin is looked up before the visuals that draw with it are made.
    if (std::exchange(skin_due_, false)) skin_ = container_skin(container_);
    rebuild();
}

void CMyView::rebuild() {
    // Clearing the children does not keep the open state, so the new visuals are opened only if
    // the panel was.
    const bool was_open = is_open();
    clear_children();
    populate();
    if (was_open) open();
    invalidate();
}

void CMyView::open() {
    CVisualOb::open();
    // Widgets know their size once open (skin images and fonts are at hand).
    for (const auto& c : children_)
        if (c->flags & VF_RESIZE_TO_CONTENT) c->fit_to_content();
}

Size CMyView::content_size() const {
    Size s{};
    for (const auto& c : children_) {
        // Measured from the panel's corner, so an empty panel is 0 × 0 and any gap left of or
        // above the first visual counts in.
        s.width = std::max(s.width, c->rect.right);
        s.height = std::max(s.height, c->rect.bottom);
    }
    return s;
}

void CMyView::paint_self(PaintContext& dc) {
    const PanelSkin& s = skin();
    // The window colour fills only the clip, and only when the skin has no background to draw.
    if (!s.draw_background(dc)) dc.fill_rect(dc.clip(), s.window_colour());
}

std::string CMyView::about_text() const {
    const CContainer* root = &container_;
    while (root->parent()) root = root->parent();
    return root->document ? root->document->about_text : std::string();
}

void CMyView::add_menu_items(std::vector<MenuItem>& items) {
    if (!about_text().empty()) items.push_back({AboutBox::COMMAND, "About..."});
}

void CMyView::command(int id, Point) {
    if (id == AboutBox::COMMAND) {
        const std::string text = about_text();
        if (!text.empty()) AboutBox::show_over(*this, text);
    }
}

}  // namespace tf
