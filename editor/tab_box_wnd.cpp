/*
 * Shows a tab box. The constructor sizes the window from the document rectangle and populate makes
 * a visual for each shown object. tab_rects lays the tabs out left to right from their text
 * widths; paint_self, hit and mouse_down all rely on that layout. The selected page is stored in
 * the CTabBox itself: select_page writes it and then rebuilds the children.
 */
#include "editor/tab_box_wnd.h"

#include <algorithm>

#include "document/tab_box.h"
#include "editor/paint_context.h"
#include "editor/panel_skin.h"
#include "editor/visual_factory.h"

namespace tf {

CTabBoxWnd::CTabBoxWnd(CTabBox& box, int view_kind) : box_(box), view_kind_(view_kind) {
    set_document_object(&box);
    const DocRect& r = box.rect;
    // The max keeps the window at least one pixel wide and high, even for an empty or inverted
    // rectangle.
    rect = {r.left, r.top, std::max(r.right, r.left + 1), std::max(r.bottom, r.top + 1)};
    populate();
}

// The strip is the text height plus 6 pixels of padding.
int CTabBoxWnd::strip_height() const { return text_extent("Page", skin().style("panel_group")).height + 6; }

std::vector<Rect> CTabBoxWnd::tab_rects() const {
    std::vector<Rect> tabs;
    const TextStyle style = skin().style("panel_group");
    const int h = strip_height();
    int x = 0;
    for (const std::string& name : box_.pages()) {
        // Example: a name 30 pixels wide gives a 46-pixel tab; names narrower than 8 pixels still
        // get 24. Tabs sit one pixel apart.
        const int w = std::max(24, text_extent(name, style).width + 16);
        tabs.push_back({x, 0, x + w, h});
        x += w + 1;
    }
    return tabs;
}

void CTabBoxWnd::populate() {
    // The objects keep their places on the panel: the box's corner is their origin here.
    for (CDocOb* object : box_.shown_objects())
        if (auto v = make_visual(*object, view_kind_)) {
            // Example: an object at (120, 80) in a box whose corner is (100, 50) lands at (20,
            // 30).
            v->rect = v->rect.offset(-rect.left, -rect.top);
            add_child(std::move(v));
        }
}

void CTabBoxWnd::rebuild() {
    // The open state is read before the children go, so the new children are opened too.
    const bool was_open = is_open();
    clear_children();
    populate();
    if (was_open) open();
    invalidate();
}

void CTabBoxWnd::select_page(int page) {
    // Page −1 (no page) is allowed; with 3 pages the range is −1 to 2. Reselecting the same page
    // does not rebuild.
    page = std::clamp(page, -1, static_cast<int>(box_.pages().size()) - 1);
    if (page == box_.page) return;
    box_.page = page;
    rebuild();
}

CVisualOb* CTabBoxWnd::hit(Point p) {
    if (p.y >= 0 && p.y < strip_height())
        for (const Rect& t : tab_rects())
            if (t.contains(p)) return this;
    // Elsewhere only the page's widgets take clicks: those behind the box get the rest.
    for (const auto& c : children_)
        if (c->rect.contains(p))
            if (CVisualOb* h = c->hit({p.x - c->rect.left, p.y - c->rect.top})) return h;
    // Returning null lets the click reach objects behind the box, including clicks in the gaps
    // between tabs.
    return nullptr;
}

void CTabBoxWnd::mouse_down(const MouseEvent& e) {
    CVisualOb::mouse_down(e);
    const auto tabs = tab_rects();
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].contains(e.at)) {
            select_page(static_cast<int>(i));
            return;
        }
}

void CTabBoxWnd::open() {
    CVisualOb::open();
    for (const auto& c : children_)
        if (c->flags & VF_RESIZE_TO_CONTENT) c->fit_to_content();
}

void CTabBoxWnd::paint_self(PaintContext& dc) {
    const PanelSkin& s = skin();
    const int h = strip_height();
    // The page area starts one row above the strip's bottom, so its top edge meets the tabs' lower
    // edges.
    const Rect page_area{0, h - 1, rect.width(), rect.height()};
    if (!s.draw_frame(dc, page_area)) dc.rounded_rect(page_area.inset(1), 4.0, -1, 0x6A6F78);
    TextStyle style = s.style("panel_group");
    // The right-alignment bit is cleared before centring is set.
    style.flags = (style.flags & ~TEXT_RIGHT) | TEXT_CENTRED;
    style.background = -1;
    const auto tabs = tab_rects();
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        // With page −1, no tab is drawn as selected.
        const bool selected = static_cast<int>(i) == box_.page;
        dc.rounded_rect(tabs[i], 3.0, selected ? 0x4A505A : 0x2E3238, 0x6A6F78);
        dc.text(tabs[i], box_.pages()[i], style);
    }
}

}  // namespace tf
