#include "modules/envelope_edit_shape.h"

#include <cmath>

namespace tf {

EnvelopeShape envelope_shape_from_points(const EnvelopePoints& points) {
    EnvelopeShape shape;
    shape.reserve(static_cast<std::size_t>(points.count()));
    for (int i = 0; i < points.count(); ++i) {
        const EnvEditPoint from = points.start_of(i);
        const EnvEditPoint to = points.points()[static_cast<std::size_t>(i)];
        const float time = to.time - from.time;
        // A segment of no time (or no change) has no slope; the segment
        // engine plays it as one sample.
        const float slope = time > 0.0f ? std::fabs(to.level - from.level) / time : 0.0f;
        int kind = EnvelopePoint::ordinary;
        if (i == points.count() - 1) kind = EnvelopePoint::end;
        else if (i == points.sustain()) kind = EnvelopePoint::sustain;
        shape.push_back({to.level, slope, kind});
    }
    return shape;
}

}  // namespace tf
