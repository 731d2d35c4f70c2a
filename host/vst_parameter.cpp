/*
 * Counts nested panel gestures so the host hears one begin when the outermost gesture starts and
 * one end when it closes.
 */
#include "host/vst_parameter.h"

#include "host/tf_vst.h"

namespace tf {

void vst_parameter::panel_gesture(TfVst* effect, std::int32_t index, bool begins) {
    // An end without an open gesture is ignored, and a null effect still updates the depth.
    if (begins) {
        if (gesture_depth_++ == 0 && effect) effect->report_edit(index, true);
    } else if (gesture_depth_ > 0 && --gesture_depth_ == 0 && effect) {
        effect->report_edit(index, false);
    }
}

}  // namespace tf
