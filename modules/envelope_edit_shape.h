#pragma once
// The envelope editor's points as the segment engine of "Multistage Env"
// plays them: each point's level, the slope that covers the segment's level
// change in the segment's time, and its kind (the sustain point, the last
// point ending the envelope).

#include "document/envelope_points.h"
#include "modules/envelope_shape_exchange.h"

namespace tf {

EnvelopeShape envelope_shape_from_points(const EnvelopePoints& points);

}  // namespace tf
