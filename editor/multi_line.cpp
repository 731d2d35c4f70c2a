#include "editor/multi_line.h"

#include <algorithm>
#include <cmath>

#include "editor/paint_context.h"

namespace tf {

void MultiLine::add_point(double x, double y) {
    points_.push_back({x, y});
    // A one-pixel line reaches half a pixel past its points; one pixel of
    // room on each side keeps its anti-aliased edge inside the box.
    double left = x, top = y, right = x, bottom = y;
    for (const PointF& p : points_) {
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
    const Point corner{static_cast<int>(std::floor(left)) - 1, static_cast<int>(std::floor(top)) - 1};
    const Size size{static_cast<int>(std::ceil(right)) + 1 - corner.x, static_cast<int>(std::ceil(bottom)) + 1 - corner.y};
    // The rect keeps whatever offset a layout gave it from the box corner.
    const Point shift{rect.left - box_corner_.x, rect.top - box_corner_.y};
    box_corner_ = corner;
    set_rect(Rect::of({corner.x + shift.x, corner.y + shift.y}, size));
}

void MultiLine::set_colour(std::uint32_t rgb) {
    if (rgb == colour_) return;
    colour_ = rgb;
    invalidate();
}

void MultiLine::paint_self(PaintContext& dc) {
    for (std::size_t i = 1; i < points_.size(); ++i) {
        const PointF& a = points_[i - 1];
        const PointF& b = points_[i];
        dc.line(a.x - box_corner_.x, a.y - box_corner_.y, b.x - box_corner_.x, b.y - box_corner_.y, colour_);
    }
}

}  // namespace tf
