#pragma once
// GroupLoose: a painted object holding others at free positions around its
// own origin, which may lie anywhere inside it (a rotary switch's labels sit
// on all sides of its knob). The group is as large as the box around its
// members; laying it out moves them so that the box starts at its corner.

#include <memory>
#include <vector>

#include "editor/visual_ob.h"

namespace tf {

class GroupLoose : public CVisualOb {
public:
    // Adds `child` with its corner where its rect says, relative to the origin.
    CVisualOb& add(std::unique_ptr<CVisualOb> child);
    // Adds `child` with its corner at (x + fx × width, y + fy × height)
    // relative to the origin, its size being known only when laid out:
    // fx = fy = -0.5 centres it on (x, y).
    CVisualOb& add_anchored(std::unique_ptr<CVisualOb> child, double x, double y, double fx, double fy);

    // Removes every member.
    void clear_members();

    // Places the members and sizes the group to the box around them.
    void layout();
    // Where the origin lies in the group's own coordinates after layout.
    Point origin() const { return origin_; }
    Size content_size() const override;
    void open() override;

private:
    struct Placement {
        CVisualOb* child;
        double x;
        double y;
        double fx;
        double fy;
    };
    // The member's rect relative to the origin, at its current content size.
    static Rect placed(const Placement& p);
    Rect bounds() const;

    std::vector<Placement> placements_;
    Point origin_;
};

}  // namespace tf
