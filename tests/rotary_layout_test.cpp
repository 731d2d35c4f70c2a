// Where a rotary switch puts its entries: the knob's turn, the label
// columns, and leader lines that bend along a label's row.

#include <gtest/gtest.h>

#include <cmath>

#include "editor/rotary_layout.h"

namespace tf {
namespace {

constexpr double pi = 3.14159265358979323846;

TEST(RotaryLayout, OneEntryHasNoTravelAndItsLabelSitsRight) {
    const RotarySwitchLayout l = rotary_switch_layout(1, 10.0, 16.0);
    EXPECT_FALSE(l.two_sided);
    EXPECT_EQ(l.turn_start(), 0.0);
    EXPECT_EQ(l.turn_range(), 0.0);
    ASSERT_EQ(l.entries.size(), 1u);
    EXPECT_DOUBLE_EQ(l.entries[0].label_x, 35.0);
    EXPECT_DOUBLE_EQ(l.entries[0].label_y, 0.0);
    ASSERT_EQ(l.entries[0].leader.size(), 2u);
    EXPECT_DOUBLE_EQ(l.entries[0].leader[0].x, 16.0);
    EXPECT_DOUBLE_EQ(l.entries[0].leader[1].x, 35.0);
}

TEST(RotaryLayout, NineEntriesInANinePixelFontSplitIntoTwoColumns) {
    // half = 9 × 8 / 2 = 36 > 35: four labels a side, one below the knob.
    const RotarySwitchLayout l = rotary_switch_layout(9, 9.0, 16.0);
    EXPECT_TRUE(l.two_sided);
    EXPECT_EQ(l.per_side, 4);
    EXPECT_DOUBLE_EQ(l.radius, 35.0);
    EXPECT_DOUBLE_EQ(l.pitch, 17.5) << "four rows spread over the knob's height";
    EXPECT_DOUBLE_EQ(l.step, pi / 5);
    EXPECT_DOUBLE_EQ(l.first, -1.5 * pi / 5);
    int right = 0, left = 0, middle = 0;
    for (int i = 0; i < 9; ++i) {
        const RotaryEntry& e = l.entries[i];
        if (e.label_x >= 1.0) {
            ++right;
            EXPECT_LT(i, 4) << "the first entries go down the right side";
        } else if (e.label_x <= -1.0) {
            ++left;
            EXPECT_GT(i, 4) << "the last entries come back up the left side";
        } else {
            ++middle;
            EXPECT_EQ(i, 4);
            EXPECT_GT(e.label_y, 0.0) << "below the knob";
        }
    }
    EXPECT_EQ(right, 4);
    EXPECT_EQ(left, 4);
    EXPECT_EQ(middle, 1);
    // Mirrored rows: entry 0 and entry 8 share a row, top right and top left.
    EXPECT_DOUBLE_EQ(l.entries[0].label_y, -26.25);
    EXPECT_DOUBLE_EQ(l.entries[8].label_y, -26.25);
    EXPECT_DOUBLE_EQ(l.entries[8].label_x, -l.entries[0].label_x);
    // The turn covers the eight steps from the first entry's angle.
    EXPECT_DOUBLE_EQ(l.turn_start(), -0.15);
    EXPECT_DOUBLE_EQ(l.turn_range(), 0.8);
}

TEST(RotaryLayout, OneColumnSpreadsFewEntriesOverTheKnobsHeight) {
    struct Case {
        int n;
        double pitch;
        double first_degrees;
    };
    const Case cases[] = {
        {2, 35.0, -30.0},                                    // half 17.5 of 35
        {3, 70.0 / 3, -std::asin(70.0 / 3 / 35) * 180 / pi},
        {4, 17.5, -std::asin(0.75) * 180 / pi},
        {8, 10.0, -std::asin(1.0) * 180 / pi},                // 7 rows of 10: half 35, not above it
    };
    for (const Case& c : cases) {
        const RotarySwitchLayout l = rotary_switch_layout(c.n, 10.0, 16.0);
        EXPECT_FALSE(l.two_sided) << c.n;
        EXPECT_NEAR(l.pitch, c.pitch, 1e-9) << c.n;
        EXPECT_NEAR(l.first * 180 / pi, c.first_degrees, 1e-9) << c.n;
        EXPECT_NEAR(l.first + (c.n - 1) * l.step, -l.first, 1e-9) << "symmetric about the horizontal, " << c.n;
        // The outermost spokes end on their label rows.
        EXPECT_NEAR(l.radius * std::sin(l.entries.front().angle), l.entries.front().label_y, 1e-9) << c.n;
    }
}

TEST(RotaryLayout, ALeaderLineBendsAlongTheRowItCrosses) {
    // Four entries: the inner spokes at ±16.2° end 1 pixel past their rows
    // at ±8.75, so they bend there and run along the row to the label.
    const RotarySwitchLayout l = rotary_switch_layout(4, 10.0, 16.0);
    const RotaryEntry& e = l.entries[1];
    ASSERT_EQ(e.leader.size(), 3u);
    EXPECT_DOUBLE_EQ(e.leader[1].y, e.label_y);
    EXPECT_NEAR(e.leader[1].x, e.label_y / std::tan(e.angle), 1e-9) << "on the spoke";
    EXPECT_DOUBLE_EQ(e.leader[2].x, e.label_x);
    EXPECT_DOUBLE_EQ(e.leader[2].y, e.label_y);
    // The outer spokes end on their rows: straight lines.
    EXPECT_EQ(l.entries[0].leader.size(), 2u);
    EXPECT_EQ(l.entries[3].leader.size(), 2u);
}

TEST(RotaryLayout, TallFontsWidenTheCircle) {
    // Twelve rows of 14: six a side need half 35 > 35 − 14, so r = 42.
    const RotarySwitchLayout l = rotary_switch_layout(12, 14.0, 16.0);
    EXPECT_TRUE(l.two_sided);
    EXPECT_DOUBLE_EQ(l.radius, 42.0);
    EXPECT_DOUBLE_EQ(l.step, pi / 6) << "an even count: k steps a side";
}

TEST(RotaryLayout, LabelsAnchorBesideAboveOrBelowTheirRowEnd) {
    struct Case {
        double x, y;
        LabelAnchor expected;
    };
    const Case cases[] = {
        {30.0, 5.0, {34.0, 5.0, 0.0, -0.5}},
        {-30.0, 5.0, {-34.0, 5.0, -1.0, -0.5}},
        {0.0, 40.0, {0.0, 44.0, -0.5, -0.5}},
        {0.5, -40.0, {0.5, -40.0, -0.5, -1.0}},
    };
    for (const Case& c : cases) {
        const LabelAnchor a = rotary_label_anchor(c.x, c.y);
        EXPECT_DOUBLE_EQ(a.x, c.expected.x);
        EXPECT_DOUBLE_EQ(a.y, c.expected.y);
        EXPECT_DOUBLE_EQ(a.fx, c.expected.fx);
        EXPECT_DOUBLE_EQ(a.fy, c.expected.fy);
    }
}

}  // namespace
}  // namespace tf
