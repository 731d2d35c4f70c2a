/*
 * Keeps a vertical thumb position in 0…RANGE_MAX in step with a watched parameter and turns mouse,
 * wheel and key input into new positions. All input paths end in set_position, which clamps,
 * repaints and writes the normalised value back; value_changed runs the other way and only
 * repaints. Geometry goes through centre_of and position_at, which map positions to thumb-centre
 * heights between travel_top and travel_bottom and back, so painting and hit-testing agree.
 */
#include "editor/my_slider_ctrl.h"

#include <algorithm>
#include <cmath>

#include "editor/paint_context.h"

namespace tf {

CMySliderCtrl::CMySliderCtrl(generic_parameter& parameter) { watch(&parameter); }

void CMySliderCtrl::value_changed() {
    const generic_parameter* p = watched();
    if (!p) return;
    const float n = std::clamp(p->get_normalised(), 0.0f, 1.0f);
    // Inverted so the top is the highest value: a normalised 0.25 gives 100 - 25 = 75.
    const int now = RANGE_MAX - static_cast<int>(std::lround(RANGE_MAX * n));
    // An unchanged position skips the repaint; this path never writes the parameter back.
    if (now == position_) return;
    position_ = now;
    invalidate();
}

void CMySliderCtrl::set_position(int position) {
    position = std::clamp(position, 0, RANGE_MAX);
    if (position != position_) {
        position_ = position;
        invalidate();
    }
    // The parameter is written even when the clamped position did not move, e.g. Home pressed at 0
    // sets it to 1.0 again.
    if (generic_parameter* p = watched()) {
        const GestureScope edit(p);  // inside the drag's own edit while the mouse holds it
        p->set_normalised(static_cast<float>(RANGE_MAX - position) * 0.01f);
    }
}

// With the 56-pixel preferred height this is 56 - 4 - 2 = 50; a control too short for any travel
// collapses onto travel_top.
int CMySliderCtrl::travel_bottom() const { return std::max(travel_top(), rect.height() - THUMB_HEIGHT / 2 - 2); }

int CMySliderCtrl::centre_of(int position) const {
    const int top = travel_top(), span = travel_bottom() - top;
    // Rounds to the nearest pixel: at the preferred size (top 6, span 44) position 50 lies at 6 +
    // (2200 + 50) / 100 = 28.
    return top + (span * position + RANGE_MAX / 2) / RANGE_MAX;
}

int CMySliderCtrl::position_at(int y) const {
    const int top = travel_top(), span = travel_bottom() - top;
    // A zero span, with the travel collapsed, would otherwise divide by zero.
    if (span <= 0) return 0;
    // Inverse of centre_of: height 28 at the preferred size gives (28 - 6) × 100 / 44 = 50;
    // heights outside the travel clamp to the ends.
    return std::clamp(static_cast<int>(std::lround(static_cast<double>(y - top) * RANGE_MAX / span)), 0, RANGE_MAX);
}

Rect CMySliderCtrl::thumb_rect() const {
    const int cy = centre_of(position_);
    const int left = std::max(0, CHANNEL_X - THUMB_WIDTH / 2);
    return {left, cy - THUMB_HEIGHT / 2, left + THUMB_WIDTH, cy - THUMB_HEIGHT / 2 + THUMB_HEIGHT};
}

void CMySliderCtrl::mouse_down(const MouseEvent& e) {
    CVisualOb::mouse_down(e);
    take_capture();
    dragging_ = true;
    const Rect thumb = thumb_rect();
    if (thumb.contains(e.at)) {
        // Grabbing the thumb keeps it where it was grabbed.
        grab_offset_ = e.at.y - centre_of(position_);
    } else {
        // A click off the thumb jumps it so its centre sits under the pointer.
        grab_offset_ = 0;
        set_position(position_at(e.at.y));
    }
}

void CMySliderCtrl::mouse_move(const MouseEvent& e) {
    if (!dragging_) return;
    // Subtracting the grab offset keeps the thumb's grabbed point under the pointer.
    const int now = position_at(e.at.y - grab_offset_);
    if (now != position_) set_position(now);
}

void CMySliderCtrl::mouse_up(const MouseEvent&) {
    dragging_ = false;
    release_capture();
}

void CMySliderCtrl::wheel(const MouseEvent& e) {
    // A notch away from the user raises the value, as the thumb rises.
    if (e.wheel_steps != 0) set_position(position_ - e.wheel_steps * WHEEL_STEP);
}

bool CMySliderCtrl::key_down(const KeyEvent& e) {
    switch (e.key) {
        case Key::UP: set_position(position_ - 1); return true;
        case Key::DOWN: set_position(position_ + 1); return true;
        case Key::PAGE_UP: set_position(position_ - PAGE); return true;
        case Key::PAGE_DOWN: set_position(position_ + PAGE); return true;
        case Key::HOME: set_position(0); return true;
        case Key::END: set_position(RANGE_MAX); return true;
        default: return false;
    }
}

void CMySliderCtrl::paint_self(PaintContext& dc) {
    if (has_focus()) dc.frame_rect(Rect::of({}, rect.size()), FOCUS_COLOUR);
    // The channel, sunk into the panel.
    const int top = travel_top(), bottom = travel_bottom();
    dc.fill_rect({CHANNEL_X - 2, top - 1, CHANNEL_X + 2, bottom + 2}, FIELD_COLOUR);
    dc.frame_rect({CHANNEL_X - 2, top - 1, CHANNEL_X + 2, bottom + 2}, FRAME_COLOUR);
    // Ticks right of the thumb, one every TICK_EVERY steps.
    const int tick_x = CHANNEL_X + THUMB_WIDTH / 2 + 2;
    for (int p = 0; p <= RANGE_MAX; p += TICK_EVERY) {
        const int y = centre_of(p);
        // Every fifth tick (positions 0, 50 and 100) is drawn longer.
        dc.fill_rect({tick_x, y, tick_x + (p % 50 == 0 ? 5 : 3), y + 1}, FACE_OUTLINE_COLOUR);
    }
    const Rect thumb = thumb_rect();
    dc.fill_rect(thumb, dragging_ ? PRESSED_FACE_COLOUR : FACE_COLOUR);
    dc.frame_rect(thumb, has_focus() ? FOCUS_COLOUR : FACE_OUTLINE_COLOUR);
    // A grip line across the thumb's middle.
    const int cy = thumb.top + THUMB_HEIGHT / 2;
    dc.fill_rect({thumb.left + 3, cy, thumb.right - 3, cy + 1}, edit_style().colour);
}

}  // namespace tf
