/*
 * Keeps an anchor and size fractions for each member and computes the member's rect from its
 * content size whenever bounds or layout need it, so members may resize between layouts. layout
 * shifts all members by the same amount so that their box starts at (0,0), and records the shift
 * as origin_.
 */
#include "editor/group_loose.h"

#include <cmath>

namespace tf {

// The child's current corner becomes a fixed anchor with zero fractions, so later growth extends
// right and down.
CVisualOb& GroupLoose::add(std::unique_ptr<CVisualOb> child) {
    const Point at = child->rect.top_left();
    return add_anchored(std::move(child), at.x, at.y, 0.0, 0.0);
}

CVisualOb& GroupLoose::add_anchored(std::unique_ptr<CVisualOb> child, double x, double y, double fx, double fy) {
    CVisualOb& c = add_child(std::move(child));
    placements_.push_back({&c, x, y, fx, fy});
    return c;
}

// placements_ holds pointers to the children, so both lists are emptied together.
void GroupLoose::clear_members() {
    placements_.clear();
    clear_children();
}

// Example: anchor x 10, fx -0.5, width 21 gives 10 - 10.5 = -0.5, which lround rounds away from
// zero to a left edge of -1.
Rect GroupLoose::placed(const Placement& p) {
    const Size s = p.child->content_size();
    const auto left = static_cast<int>(std::lround(p.x + p.fx * s.width));
    const auto top = static_cast<int>(std::lround(p.y + p.fy * s.height));
    return Rect::of({left, top}, s);
}

// The box starts from the first member rather than from an empty Rect, which would sit at (0,0).
Rect GroupLoose::bounds() const {
    if (placements_.empty()) return {};
    Rect box = placed(placements_.front());
    for (const Placement& p : placements_) {
        const Rect r = placed(p);
        // Empty members still count with their corner, so that the box never
        // shrinks past a point the group was told to hold.
        box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
               std::max(box.bottom, r.bottom)};
    }
    return box;
}

Size GroupLoose::content_size() const { return bounds().size(); }

// Example: members reaching left to -12 and up to -5 give origin (12, 5), and every member moves
// by that much.
void GroupLoose::layout() {
    const Rect box = bounds();
    origin_ = {-box.left, -box.top};
    for (const Placement& p : placements_) p.child->rect = placed(p).offset(origin_.x, origin_.y);
    rect = Rect::of(rect.top_left(), box.size());
}

void GroupLoose::open() {
    CVisualOb::open();
    layout();
}

}  // namespace tf
