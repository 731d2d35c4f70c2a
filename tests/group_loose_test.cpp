// Free-position groups and poly-lines: members around an origin that lies
// inside the group, anchored members placed by their size, and a line drawn
// where its points say.

#include <gtest/gtest.h>

#include <memory>

#include "editor/group_loose.h"
#include "editor/multi_line.h"
#include "editor/panel_snapshot.h"
#include "editor/tessaform_view.h"

namespace tf {
namespace {

// A member of a fixed size.
struct Block : CVisualOb {
    explicit Block(Size s) : size(s) {}
    Size content_size() const override { return size; }
    Size size;
};

TEST(GroupLoose, IsTheBoxAroundItsMembersWithTheOriginInside) {
    GroupLoose g;
    auto a = std::make_unique<Block>(Size{10, 10});
    a->rect = Rect::of({-30, -5}, {10, 10});
    CVisualOb& left = g.add(std::move(a));
    // Centred on the origin, and to the right of (20, 0) with its middle on the row.
    CVisualOb& centred = g.add_anchored(std::make_unique<Block>(Size{40, 40}), 0, 0, -0.5, -0.5);
    CVisualOb& right = g.add_anchored(std::make_unique<Block>(Size{16, 8}), 20, 0, 0.0, -0.5);
    EXPECT_EQ(g.content_size(), (Size{66, 40}));
    g.layout();
    EXPECT_EQ(g.origin(), (Point{30, 20}));
    EXPECT_EQ(left.rect, (Rect{0, 15, 10, 25}));
    EXPECT_EQ(centred.rect, (Rect{10, 0, 50, 40}));
    EXPECT_EQ(right.rect, (Rect{50, 16, 66, 24}));
    EXPECT_EQ(g.rect.size(), (Size{66, 40}));
    g.clear_members();
    EXPECT_EQ(g.content_size(), (Size{}));
}

TEST(MultiLine, CoversItsPointsAndDrawsThroughThemInItsColour) {
    auto line = std::make_unique<MultiLine>(0xFF0000);
    line->add_point(10.5, 20.5);
    line->add_point(50.5, 20.5);
    line->add_point(50.5, 40.5);
    EXPECT_EQ(line->points().size(), 3u);
    EXPECT_TRUE(line->rect.contains({10, 20}));
    EXPECT_TRUE(line->rect.contains({50, 40}));
    auto g = std::make_unique<GroupLoose>();
    g->add(std::move(line));
    CTessaformViewBase view;
    view.rect = {0, 0, 64, 64};
    view.set_content(std::move(g));
    view.attach(nullptr);
    const PanelImage img = snapshot(view);
    // The group starts at the line's box: the corner (10, 20) moved to 1, 1.
    EXPECT_EQ(img.at(21, 1), 0xFF0000u) << "on the horizontal run";
    EXPECT_EQ(img.at(41, 11), 0xFF0000u) << "on the vertical run";
    EXPECT_NE(img.at(21, 11), 0xFF0000u) << "inside the bend, nothing";
}

}  // namespace
}  // namespace tf
