#pragma once
// Where a rotary switch puts its entries: the angle of each entry round the
// knob, the row and column of its label, and the leader line from the knob
// to the label. Labels sit in one column right of the knob while they fit
// in its height, else in two columns on either side. Angles are measured
// from the positive x axis with y pointing down (clockwise on screen), in
// radians; lengths in pixels from the knob's centre. Pure arithmetic.

#include <vector>

namespace tf {

struct RotaryEntry {
    double angle = 0.0;
    double label_x = 0.0;  // the label's anchor: its row y and column x
    double label_y = 0.0;
    struct Point {
        double x;
        double y;
    };
    // From the inner radius outwards, bending along the label's row when it
    // crosses it.
    std::vector<Point> leader;
};

struct RotarySwitchLayout {
    static constexpr double LABEL_RADIUS = 35.0;

    int count = 0;              // entries in the list
    bool two_sided = false;
    int per_side = 0;           // k: labels in the first column
    double radius = LABEL_RADIUS;
    double pitch = 0.0;         // rows apart (the font height, or more)
    double first = 0.0;         // angle of the first entry
    double step = 0.0;          // angle between neighbouring entries
    std::vector<RotaryEntry> entries;

    // The knob's turn as fractions of a whole one, for drawing its frames.
    double turn_start() const;
    double turn_range() const;
};

// The layout of `count` entries with labels `font_height` pixels high and
// leader lines starting `inner_radius` from the centre.
RotarySwitchLayout rotary_switch_layout(int count, double font_height, double inner_radius);

// Where a label of size (w, t) anchored at (x, y) has its corner: as
// (x + fx × w + dx, y + fy × t + dy). Above or below the knob it is centred
// (and kept 4 pixels clear below); at the sides it is 4 pixels clear of the
// row's end and vertically centred on it.
struct LabelAnchor {
    double x;
    double y;
    double fx;
    double fy;
};
LabelAnchor rotary_label_anchor(double x, double y);

}  // namespace tf
