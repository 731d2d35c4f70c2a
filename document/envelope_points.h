#pragma once
// The points of a "Multistage Env" as its envelope editor stores them: a
// text of "(time,level)" pairs, "S" written just before the sustain point.
// Time is in seconds from the note's start along the drawn curve, level 0…1
// (10 V). Segment i runs from the previous point (the origin for the first)
// to point i; the last point ends the envelope.

#include <string>
#include <string_view>
#include <vector>

namespace tf {

struct EnvEditPoint {
    float time = 0.0f;
    float level = 0.0f;
};

class EnvelopePoints {
public:
    static constexpr const char* DEFAULT_TEXT = "(0.1,1.0)S(0.4,0.8)(1.0,0.0)";
    // Levels are kept within 0…1, times within 0…this.
    static constexpr float MAX_TIME = 100.0f;

    // The default shape.
    EnvelopePoints();
    // Reads the text; an empty text, or one without a single readable point,
    // gives the default.
    static EnvelopePoints parse(std::string_view text);
    // Each point "(%f,%f)" in order, "S" before the sustain point.
    std::string text() const;

    const std::vector<EnvEditPoint>& points() const { return points_; }
    int count() const { return static_cast<int>(points_.size()); }
    // Index of the sustain point, -1 for none.
    int sustain() const { return sustain_; }

    // Editing. Each answers whether anything changed.
    // Removes segment i (its end point); only a segment with a predecessor.
    bool delete_segment(int i);
    // Splits segment i in two at its middle.
    bool insert_segment(int i);
    // Makes segment i the sustain segment, or none when it already is.
    bool toggle_sustain(int i);
    // Moves point i, keeping times in order between its neighbours and the
    // level within 0…1.
    bool move_point(int i, float time, float level);

    // The time and level a segment starts from (the origin for segment 0).
    EnvEditPoint start_of(int i) const;

private:
    std::vector<EnvEditPoint> points_;
    int sustain_ = -1;
};

}  // namespace tf
