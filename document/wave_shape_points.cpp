/*
 * Converts a wave-shaper curve between the grid units the editor holds and the volt pairs of its
 * text. parse reads up to COUNT pairs left to right, mapping X by (v+5)*10 and Y by (5-v)*10;
 * text() maps back through curve_volts_x and curve_volts_y. move keeps X strictly ordered and Y
 * within 0…100.
 */
#include "document/wave_shape_points.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tf {

CurvePoints::CurvePoints() {
    // Point i starts at (10i, 100-10i): point 0 is grid (0,100), -5 V both ways, and point 10 is
    // (100,0), +5 V, which matches DEFAULT_TEXT.
    for (int i = 0; i < COUNT; ++i) points_[static_cast<std::size_t>(i)] = {i * 10.0f, 100.0f - i * 10.0f};
}

namespace {

// Reads "(x,y)" from `text` at `pos`, moving past it; false when no point starts there.
bool read_pair(std::string_view text, std::size_t& pos, float& x, float& y) {
    const std::size_t open = text.find('(', pos);
    if (open == std::string_view::npos) return false;
    const std::size_t close = text.find(')', open);
    if (close == std::string_view::npos) return false;
    const std::string inner(text.substr(open + 1, close - open - 1));
    pos = close + 1;
    const std::size_t comma = inner.find(',');
    if (comma == std::string::npos) return false;
    char* end = nullptr;
    x = std::strtof(inner.c_str(), &end);
    // strtof stops at the comma, so an X that does not start with a number is the only failure on
    // that side.
    if (end == inner.c_str()) return false;
    const char* ys = inner.c_str() + comma + 1;
    y = std::strtof(ys, &end);
    return end != ys;
}

}  // namespace

CurvePoints CurvePoints::parse(std::string_view text) {
    CurvePoints out;
    std::size_t pos = 0;
    for (int i = 0; i < COUNT; ++i) {
        float vx = 0.0f, vy = 0.0f;
        // The first unreadable pair ends reading: earlier points keep what they read, and later
        // ones keep the default line.
        if (!read_pair(text, pos, vx, vy)) break;
        // Example: (1,-2) becomes grid ((1+5)*10, (5+2)*10) = (60,70).
        out.points_[static_cast<std::size_t>(i)] = {(vx + 5.0f) * 10.0f, (5.0f - vy) * 10.0f};
    }
    return out;
}

std::string CurvePoints::text() const {
    std::string out;
    char buf[64];
    for (const CurvePoint& p : points_) {
        std::snprintf(buf, sizeof buf, "(%3.1f,%3.1f)", static_cast<double>(curve_volts_x(p)),
                      static_cast<double>(curve_volts_y(p)));
        out += buf;
    }
    return out;
}

void CurvePoints::move(int i, float dx, float dy) {
    if (i < 0 || i >= COUNT) return;
    CurvePoint& p = points_[static_cast<std::size_t>(i)];
    p.x += dx;
    p.y += dy;
    // The end points stay pinned whatever dx is, so the curve always spans the full X range.
    if (i == 0) {
        p.x = 0.0f;
    } else if (i == COUNT - 1) {
        p.x = 100.0f;
    } else {
        // The lower limit wins when the neighbours are closer than two units.
        p.x = std::min(p.x, points_[static_cast<std::size_t>(i + 1)].x - 1.0f);
        p.x = std::max(p.x, points_[static_cast<std::size_t>(i - 1)].x + 1.0f);
    }
    p.y = std::clamp(p.y, 0.0f, 100.0f);
}

}  // namespace tf
