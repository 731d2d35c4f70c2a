#pragma once
// MultiLine: a poly-line in one colour, such as the leader lines from a
// rotary switch to its labels. Its points are given in its parent's
// coordinates; it covers the box around them.

#include <cstdint>
#include <vector>

#include "editor/visual_ob.h"

namespace tf {

class MultiLine : public CVisualOb {
public:
    explicit MultiLine(std::uint32_t colour = 0xFFFFFF) : colour_(colour) {}

    void add_point(double x, double y);
    void set_colour(std::uint32_t rgb);
    std::uint32_t colour() const { return colour_; }

    struct PointF {
        double x;
        double y;
    };
    const std::vector<PointF>& points() const { return points_; }

    Size content_size() const override { return rect.size(); }
    void paint_self(PaintContext& dc) override;

private:
    std::vector<PointF> points_;
    std::uint32_t colour_;
    // Where the box around the points starts, in the coordinates they were
    // given in (the rect moves with the parent's layout; this does not).
    Point box_corner_;
};

}  // namespace tf
