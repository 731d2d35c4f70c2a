#pragma once
// CTabBoxWnd: the visual of tabbed pages: a row of tabs named by the box's
// pages and, below it, the visuals of the objects on the selected page.
// Clicking a tab selects its page.

#include "editor/visual_ob.h"

namespace tf {

class CTabBox;

class CTabBoxWnd : public CVisualOb {
public:
    CTabBoxWnd(CTabBox& box, int view_kind);

    CTabBox& box() const { return box_; }
    // The tabs' places (own coordinates), one per page.
    std::vector<Rect> tab_rects() const;
    // Shows `page`'s objects.
    void select_page(int page);
    // Builds the visuals of the selected page's objects again.
    void rebuild();

    bool can_take_mouse() const override { return true; }
    CVisualOb* hit(Point p) override;
    void mouse_down(const MouseEvent& e) override;
    void open() override;
    void paint_self(PaintContext& dc) override;

private:
    int strip_height() const;
    void populate();

    CTabBox& box_;
    int view_kind_;
};

}  // namespace tf
