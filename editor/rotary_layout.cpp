/*
 * Places the labels of a rotary switch with count positions around a knob and computes the spoke
 * angles and leader lines joining knob to labels. Labels stack at pitch h right of the knob, or on
 * both sides when one column would rise above LABEL_RADIUS; angles are radians, which turn_start
 * and turn_range turn into fractions of a turn.
 */
#include "editor/rotary_layout.h"

#include <cmath>

namespace tf {

namespace {
constexpr double pi = 3.14159265358979323846;
}  // namespace

double RotarySwitchLayout::turn_start() const { return first / (2.0 * pi); }

// A single position spans no turn.
double RotarySwitchLayout::turn_range() const { return count > 1 ? step * (count - 1) / (2.0 * pi) : 0.0; }

RotarySwitchLayout rotary_switch_layout(int count, double font_height, double inner_radius) {
    RotarySwitchLayout out;
    if (count <= 0) return out;
    const int n = count;
    out.count = n;
    double h = font_height;
    double r = RotarySwitchLayout::LABEL_RADIUS;
    int k = n;
    double half = h * (n - 1) / 2.0;
    // Too tall for one column beside the knob: half the labels go left.
    if (half > RotarySwitchLayout::LABEL_RADIUS) {
        out.two_sided = true;
        k = n / 2;
        half = (k - 1) * h / 2.0;
        if (half > RotarySwitchLayout::LABEL_RADIUS - h) r = half + h / 2.0;
    }
    // Few labels spread out over the knob's height.
    if (2.0 * r / k > h) {
        h = 2.0 * r / k;
        half = h * (k - 1) / 2.0;
    }
    if (out.two_sided) {
        // Spokes split a half turn evenly; an odd count leaves one more gap.
        out.step = pi / (n == 2 * k ? k : k + 1);
        out.first = -out.step * (k - 1) / 2.0;
    } else if (n > 1) {
        // The end spokes aim at the heights of the top and bottom labels on radius r.
        out.first = -std::asin(std::min(half / r, 1.0));
        out.step = -2.0 * out.first / (n - 1);
    }
    out.per_side = k;
    out.radius = r;
    out.pitch = h;

    const double m = out.two_sided ? (k - 1) / 2.0 : (n - 1) / 2.0;
    for (int i = 0; i < n; ++i) {
        RotaryEntry e;
        double y = r;
        if (i < k) y = h * (i - m);
        else if (i > n - k - 1.5) y = h * (n - i - 1 - m);
        double x = y >= r ? 0.0 : std::sqrt(r * r - y * y);
        if (out.two_sided && i > (n - 1) / 2.0) x = -x;
        e.label_x = x;
        e.label_y = y;
        e.angle = out.first + i * out.step;

        const double c = std::cos(e.angle), s = std::sin(e.angle);
        const RotaryEntry::Point inner{inner_radius * c, inner_radius * s};
        const RotaryEntry::Point outer{r * c, r * s};
        e.leader.push_back(inner);
        // A row that the spoke crosses well before its end: the line bends
        // there and runs along the row to the label.
        const bool crosses = (outer.y < y - 0.8 && inner.y > y) || (outer.y > y + 0.8 && inner.y < y);
        if (crosses) {
            // The bend is where the spoke's line through the centre meets height y: x = outer.x ·
            // y / outer.y.
            e.leader.push_back({outer.x * y / outer.y, y});
            e.leader.push_back({x, y});
        } else {
            e.leader.push_back(outer);
        }
        out.entries.push_back(std::move(e));
    }
    return out;
}

LabelAnchor rotary_label_anchor(double x, double y) {
    // Within one unit of the vertical axis the label is centred on x; otherwise it moves 4 units
    // away from the knob on its own side.
    if (std::fabs(x) < 1.0) return y > 0.0 ? LabelAnchor{x, y + 4.0, -0.5, -0.5} : LabelAnchor{x, y, -0.5, -1.0};
    if (x >= 1.0) return {x + 4.0, y, 0.0, -0.5};
    return {x - 4.0, y, -1.0, -0.5};
}

}  // namespace tf
