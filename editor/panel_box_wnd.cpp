/*
 * Paints a panel group as a frame whose top line runs through the middle of its title, with the
 * title in an opaque gap of that line. frame_rect derives the lines' rectangle from the title
 * height, and both hit testing and painting build on it.
 */
#include "editor/panel_box_wnd.h"

#include <algorithm>

#include "document/panel_box.h"
#include "editor/paint_context.h"
#include "editor/panel_skin.h"

namespace tf {

CPanelBoxWnd::CPanelBoxWnd(CPanelBox2& box) : box_(box) {
    set_document_object(&box);
    const DocRect& r = box.rect;
    // Keeps at least one pixel each way: a stored box from left 20 to right 20 gets right 21.
    rect = {r.left, r.top, std::max(r.right, r.left + 1), std::max(r.bottom, r.top + 1)};
}

Rect CPanelBoxWnd::frame_rect() const {
    // The top line runs through the middle of the title.
    const int title_height = text_extent(box_.title, skin().style("panel_group")).height;
    return {0, title_height / 2, rect.width(), rect.height()};
}

CVisualOb* CPanelBoxWnd::hit(Point p) {
    const Rect outer = frame_rect();
    const Rect inner = outer.inset(BAND);
    // Only the band between the frame and its BAND-pixel inset answers; a point deeper inside
    // returns null.
    if (!outer.contains(p) || inner.contains(p)) return nullptr;
    return this;
}

void CPanelBoxWnd::paint_self(PaintContext& dc) {
    const Rect frame = frame_rect();
    const PanelSkin& s = skin();
    if (!s.draw_frame(dc, frame)) dc.rounded_rect(frame.inset(1), 4.0, -1, 0x6A6F78);
    if (box_.title.empty()) return;
    TextStyle style = s.style("panel_group");
    const Size extent = text_extent(box_.title, style);
    // An opaque gap in the top edge, the width of the title plus a margin.
    const Rect gap{10, 0, std::min(rect.width() - 4, 10 + extent.width + 8), extent.height};
    if (gap.empty()) return;
    if (style.background < 0) style.background = static_cast<std::int32_t>(s.window_colour());
    style.flags = (style.flags & ~TEXT_RIGHT) | TEXT_CENTRED;
    dc.text(gap, box_.title, style);
}

}  // namespace tf
