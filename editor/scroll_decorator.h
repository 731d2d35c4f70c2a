#pragma once
// ScrollDecorator: a scrolled area around one visual. Scroll bars show
// only when the content is larger than the area (the content size counts
// the other bar when that one shows); a line is 10 pixels, a page a quarter
// of the content; the mouse wheel scrolls vertically. The content sees
// mouse positions shifted by the scroll position and paints shifted by it.

#include <memory>

#include "editor/visual_ob.h"

namespace tf {

class ScrollDecorator : public CVisualOb {
public:
    enum BarMode { BARS_AUTO = 0, BARS_NONE = 1, BARS_ALWAYS = 2 };
    static constexpr int BAR = 12;        // width of a bar, pixels
    static constexpr int LINE_STEP = 10;  // pixels per line or wheel notch

    ScrollDecorator(std::unique_ptr<CVisualOb> content, int bar_mode);

    CVisualOb& content() const { return *children_.front(); }
    Point scroll_position() const { return scroll_; }
    void scroll_to(Point p);
    bool horizontal_bar() const { return bars_.x != 0; }
    bool vertical_bar() const { return bars_.y != 0; }
    // The area the content shows through (own coordinates).
    Rect client_rect() const;

    // The content changed size: bars come and go, the position is clamped.
    void update_bars();

    void open() override;
    bool can_take_mouse() const override { return true; }
    CVisualOb* hit(Point p) override;
    void mouse_down(const MouseEvent& e) override;
    void mouse_move(const MouseEvent& e) override;
    void mouse_up(const MouseEvent& e) override;
    void wheel(const MouseEvent& e) override;
    void paint(PaintContext& dc) override;

private:
    Size content_extent() const;
    Point max_scroll() const;
    Rect vertical_track() const;
    Rect horizontal_track() const;
    Rect vertical_thumb() const;
    Rect horizontal_thumb() const;
    void place_content();

    int bar_mode_;
    Point scroll_;
    Point bars_;  // x: the horizontal bar shows, y: the vertical one
    // A thumb being dragged: which bar (0 none, 1 vertical, 2 horizontal),
    // and where the drag began.
    int dragging_ = 0;
    Point drag_from_;
    Point scroll_from_;
};

}  // namespace tf
