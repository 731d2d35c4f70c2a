#pragma once
// CPanelBoxWnd: the visual of a "Panel Group": a frame with its title in a
// gap of the top edge. Only the frame band takes the mouse, so clicks inside
// reach the widgets behind it.

#include "editor/visual_ob.h"

namespace tf {

class CPanelBox2;

class CPanelBoxWnd : public CVisualOb {
public:
    static constexpr int BAND = 6;  // pixels of frame that take the mouse

    explicit CPanelBoxWnd(CPanelBox2& box);

    bool can_take_mouse() const override { return true; }
    CVisualOb* hit(Point p) override;
    void paint_self(PaintContext& dc) override;

    // Where the frame's lines run (the title sits in the top edge).
    Rect frame_rect() const;

private:
    CPanelBox2& box_;
};

}  // namespace tf
