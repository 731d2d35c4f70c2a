/*
 * Parses, prints and edits the multistage envelope points. The edits keep times in order and
 * levels within 0…1, and shift the sustain index whenever points are inserted or removed.
 */
#include "document/envelope_points.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tf {

// This is the same shape that DEFAULT_TEXT spells out, with the sustain on point 1.
EnvelopePoints::EnvelopePoints() : points_{{0.1f, 1.0f}, {0.4f, 0.8f}, {1.0f, 0.0f}}, sustain_(1) {}

EnvelopePoints EnvelopePoints::parse(std::string_view text) {
    EnvelopePoints out;
    out.points_.clear();
    out.sustain_ = -1;
    bool sustain_next = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        // An "S" marks the next point that is read successfully, even if unreadable pairs come
        // between.
        if (c == 'S' || c == 's') {
            sustain_next = true;
            ++pos;
            continue;
        }
        // Any other character outside parentheses, such as spaces or commas, is skipped.
        if (c != '(') {
            ++pos;
            continue;
        }
        const std::size_t close = text.find(')', pos);
        // An unclosed "(" ends the parse, and the points read so far are kept.
        if (close == std::string_view::npos) break;
        const std::string inner(text.substr(pos + 1, close - pos - 1));
        pos = close + 1;
        const std::size_t comma = inner.find(',');
        if (comma == std::string::npos) continue;
        char* end = nullptr;
        const float t = std::strtof(inner.c_str(), &end);
        if (end == inner.c_str()) continue;
        const char* ls = inner.c_str() + comma + 1;
        const float l = std::strtof(ls, &end);
        if (end == ls) continue;
        // count() is still the index the point is about to take.
        if (sustain_next) out.sustain_ = out.count();
        sustain_next = false;
        out.points_.push_back({t, l});
    }
    if (out.points_.empty()) return EnvelopePoints();
    // Keep what the engine needs: times in order from 0, levels 0…1.
    float last = 0.0f;
    for (EnvEditPoint& p : out.points_) {
        // Each time is clamped to at least the previous one. "(0.5,2)(0.2,0.3)" becomes
        // (0.5,1)(0.5,0.3).
        p.time = std::clamp(p.time, last, MAX_TIME);
        p.level = std::clamp(p.level, 0.0f, 1.0f);
        last = p.time;
    }
    return out;
}

std::string EnvelopePoints::text() const {
    std::string out;
    char buf[96];
    for (int i = 0; i < count(); ++i) {
        if (i == sustain_) out += 'S';
        const EnvEditPoint& p = points_[static_cast<std::size_t>(i)];
        std::snprintf(buf, sizeof buf, "(%f,%f)", static_cast<double>(p.time), static_cast<double>(p.level));
        out += buf;
    }
    return out;
}

EnvEditPoint EnvelopePoints::start_of(int i) const {
    // Segment 0 and out-of-range indices start from the origin {0,0}.
    if (i <= 0 || i > count()) return {};
    return points_[static_cast<std::size_t>(i - 1)];
}

bool EnvelopePoints::delete_segment(int i) {
    // Point 0 cannot be removed. The last point can be, and the one before it then ends the
    // envelope.
    if (i < 1 || i >= count()) return false;
    points_.erase(points_.begin() + i);
    if (sustain_ == i) sustain_ = -1;
    else if (sustain_ > i) --sustain_;
    return true;
}

bool EnvelopePoints::insert_segment(int i) {
    if (i < 0 || i >= count()) return false;
    const EnvEditPoint a = start_of(i);
    const EnvEditPoint b = points_[static_cast<std::size_t>(i)];
    // The new point is the midpoint. For segment 0 of the default, from the origin to (0.1,1.0),
    // it is (0.05,0.5).
    points_.insert(points_.begin() + i, EnvEditPoint{(a.time + b.time) * 0.5f, (a.level + b.level) * 0.5f});
    // The sustain moves with its point, so inserting before or at it raises the index by one.
    if (sustain_ >= i) ++sustain_;
    return true;
}

bool EnvelopePoints::toggle_sustain(int i) {
    if (i < 0 || i >= count()) return false;
    sustain_ = sustain_ == i ? -1 : i;
    return true;
}

bool EnvelopePoints::move_point(int i, float time, float level) {
    if (i < 0 || i >= count()) return false;
    const float lo = start_of(i).time;
    const float hi = i + 1 < count() ? points_[static_cast<std::size_t>(i + 1)].time : MAX_TIME;
    EnvEditPoint& p = points_[static_cast<std::size_t>(i)];
    const EnvEditPoint moved{std::clamp(time, lo, hi), std::clamp(level, 0.0f, 1.0f)};
    // This returns false when clamping leaves the point where it was, such as a drag past a
    // neighbour that is already reached.
    if (moved.time == p.time && moved.level == p.level) return false;
    p = moved;
    return true;
}

}  // namespace tf
