/*
 * Drives a skin-image widget from mouse, keyboard and wheel input and keeps it in step with a
 * parameter. Every input funnels into set_position, which clamps to 0…100, repaints through show
 * and hands position/100 to the mapper. Notifications from the watched parameter go through
 * show_mapper_value, which repaints without writing back. response() asks the skin on each event
 * whether the image presses, steps, drags or turns. A double click only sets typing_asked_; the
 * next mouse_down opens the value entry.
 */
#include "editor/bmp_ctrl.h"

#include <algorithm>
#include <cmath>

#include "document/generic_parameter.h"
#include "document/notifier.h"
#include "editor/paint_context.h"
#include "editor/panel_skin.h"
#include "editor/value_entry.h"

namespace tf {

CMyBmpCtrl::CMyBmpCtrl(std::string image_name, std::unique_ptr<control_mapper> mapper)
    : image_name_(std::move(image_name)), mapper_(std::move(mapper)) {
    flags |= VF_FOCUSABLE | VF_HAS_TOOL_TIP;
    if (mapper_) {
        // A listener is registered only when the mapper names a parameter to watch; the destructor
        // removes it.
        watched_ = mapper_->watched();
        if (watched_) watched_->add_listener(this);
        show_mapper_value();
    }
}

CMyBmpCtrl::~CMyBmpCtrl() {
    if (watched_) watched_->remove_listener(this);
}

void CMyBmpCtrl::show(float p) {
    p = std::clamp(p, 0.0f, 100.0f);
    // show never writes to the mapper, so it can answer the parameter's own notifications.
    if (p == position_) return;
    position_ = p;
    invalidate();
}

// The mapper's 0…1 is scaled to 0…100; for example, 0.25 shows 25.
void CMyBmpCtrl::show_mapper_value() { show(100.0f * mapper_->get()); }

void CMyBmpCtrl::set_position(float p) {
    p = std::clamp(p, 0.0f, 100.0f);
    show(p);
    if (mapper_) mapper_->set(p * 0.01f);
}

void CMyBmpCtrl::OnNotify(Notifier* sender, int code, int) {
    if (!watched_ || sender != watched_) return;
    // The parameter is going away: forget it so the destructor does not unregister from it, and
    // tell the mapper to drop it.
    if (code == NOTE_DELETED) {
        watched_ = nullptr;
        mapper_->drop();
        return;
    }
    if (code == NOTE_VALUE_CHANGED || code == NOTE_LIST_CHANGED) show_mapper_value();
}

std::string CMyBmpCtrl::tool_tip_text() const { return mapper_ ? mapper_->tool_tip_text() : std::string(); }

Size CMyBmpCtrl::content_size() const {
    const Size s = skin().image_size(image_name_);
    // An image of zero width falls back to a 20×20 widget.
    return s.width > 0 ? s : SIZE_WITHOUT_IMAGE;
}

int CMyBmpCtrl::response() const { return skin().mouse_response(image_name_); }

void CMyBmpCtrl::set_turn(double start, double range) {
    rotary_switch_ = true;
    turn_start_ = start;
    turn_range_ = range;
    invalidate();
}

// A toggle that is down goes up; every other press goes to 100.
void CMyBmpCtrl::press() { set_position(toggle && position_ != 0.0f ? 0.0f : 100.0f); }

void CMyBmpCtrl::release() {
    // A button that is not a toggle springs back when released.
    if (!toggle) set_position(0.0f);
}

void CMyBmpCtrl::advance_step() {
    // f steps lead from 0 to 100; the step after the last wraps to 0.
    const int f = std::max(1, skin().step_count(image_name_));
    const float before = position_;
    float attempt = position_;
    // A step the parameter refuses brings the position straight back; the
    // next one is tried, at most once round.
    for (int tries = 0; tries <= f; ++tries) {
        // q is the nearest step index plus one. With f=4 at 50: floor(250/100)+1=3, giving 75. At
        // 100: 4+1=5, which exceeds f and wraps to 0.
        int q = static_cast<int>(std::floor((static_cast<double>(f) * std::clamp(attempt, 0.0f, 100.0f) + 50.0) / 100.0)) + 1;
        if (q > f) q = 0;
        attempt = static_cast<float>(std::floor(q * 100.0 / f));
        set_position(attempt);
        if (position_ != before) return;
    }
}

void CMyBmpCtrl::double_click(const MouseEvent&) {
    // A knob or slider bound to a value takes a typed one.
    if (display_only || !dynamic_cast<control_mapper_bmc_param*>(mapper_.get()) || !mapper_->edited()) return;
    const int r = response();
    if (r == PanelSkin::RESPONSE_CLICK || r == PanelSkin::RESPONSE_STEPPED) return;
    typing_asked_ = true;
}

void CMyBmpCtrl::mouse_down(const MouseEvent& e) {
    CVisualOb::mouse_down(e);
    if (display_only) return;
    // The flag is consumed here, so the press after a double click opens the entry instead of
    // starting a drag.
    if (typing_asked_) {
        typing_asked_ = false;
        ValueEntry::open_over(*this, *mapper_->edited());
        return;
    }
    // Capture is taken before branching, so the matching mouse_up reaches this widget.
    take_capture();
    switch (response()) {
        case PanelSkin::RESPONSE_CLICK: press(); return;
        case PanelSkin::RESPONSE_STEPPED: advance_step(); return;
        default: break;
    }
    dragging_ = true;
    // Each drag starts with a neutral vote and measures motion from the press point.
    vote_ = 0.0f;
    last_ = e.at;
}

void CMyBmpCtrl::rotary_move(Point at, unsigned modifiers) {
    constexpr double pi = 3.14159265358979323846;
    const double cx = rect.width() / 2.0, cy = rect.height() / 2.0;
    const double dx = at.x - cx, dy = at.y - cy;
    const double px = last_.x - cx, py = last_.y - cy;
    last_ = at;
    // The angle swept since the last event is wrapped to -π…π, so crossing the line left of the
    // centre does not jump a full turn.
    double t = std::atan2(dy, dx) - std::atan2(py, px);
    if (t > pi) t -= 2.0 * pi;
    else if (t < -pi) t += 2.0 * pi;
    // Turning close to the centre counts for less; a pointer near the
    // vertical through the centre makes vertical motion count for more.
    const double span = rect.width() + rect.height();
    // Example: in a 40×40 widget, a pointer 5 right and 5 up of the centre gives reach 2*10/80 =
    // 0.25, so angular motion counts a quarter.
    const double reach = span > 0 ? std::min(2.0 * (std::fabs(dx) + std::fabs(dy)) / span, 1.0) : 1.0;
    const double angular = t * 20.0 * reach;
    const double vertical = dy - py;
    // The weight is 1 on the vertical through the centre and falls by 0.1 per pixel, reaching 0
    // from 10 pixels out.
    const double weight = std::max(1.0 - std::min(std::fabs(dx), 10.0) * 0.1, 0.0);
    // The vote moves a quarter of the way toward +1 or -1 on each event. From 0, one angular event
    // makes it 0.25, so the angle wins at once; one vertical event after that brings it to
    // -0.0625.
    vote_ = std::fabs(angular) > std::fabs(weight * vertical) ? 0.75f * vote_ + 0.25f : 0.75f * vote_ - 0.25f;
    const double scale = (modifiers & MOD_CONTROL) ? 0.1 : 1.0;
    // A vertical drag downward lowers the position by 1 per pixel (0.1 with Ctrl); angular motion
    // ignores Ctrl.
    const double p = vote_ > 0.0f ? position_ + angular : position_ - vertical * scale;
    set_position(static_cast<float>(p));
}

void CMyBmpCtrl::mouse_move(const MouseEvent& e) {
    if (!dragging_) return;
    const int r = response();
    if (r == PanelSkin::RESPONSE_ROTARY) {
        rotary_move(e.at, e.modifiers);
        return;
    }
    // Up and right increase; Ctrl makes the step finer.
    const float scale = (e.modifiers & MOD_CONTROL) ? 0.1f : 0.5f;
    // Screen Y grows downward, so it is inverted. At 0.5 per pixel, a 200-pixel drag covers the
    // whole range.
    const int delta = r == PanelSkin::RESPONSE_HORIZONTAL ? e.at.x - last_.x : last_.y - e.at.y;
    last_ = e.at;
    if (delta != 0) set_position(position_ + static_cast<float>(delta) * scale);
}

void CMyBmpCtrl::mouse_up(const MouseEvent&) {
    // Click responses never set dragging_, since mouse_down returns before that.
    if (!dragging_ && !display_only && response() == PanelSkin::RESPONSE_CLICK) release();
    // A drag may leave the widget between two values of a stepped parameter
    // (a switch between list entries): it settles on the value taken.
    if (dragging_ && watched_) show_mapper_value();
    dragging_ = false;
    release_capture();
}

bool CMyBmpCtrl::key_down(const KeyEvent& e) {
    if (display_only) return false;
    switch (e.key) {
        case Key::UP:
        // The arrows move one unit whatever the image's response.
        case Key::RIGHT: set_position(position_ + 1.0f); return true;
        case Key::DOWN:
        case Key::LEFT: set_position(position_ - 1.0f); return true;
        default: break;
    }
    if (e.character == U' ' && response() == PanelSkin::RESPONSE_CLICK) {
        press();
        return true;
    }
    return false;
}

bool CMyBmpCtrl::key_up(const KeyEvent& e) {
    if (display_only || e.character != U' ' || response() != PanelSkin::RESPONSE_CLICK) return false;
    release();
    return true;
}

void CMyBmpCtrl::wheel(const MouseEvent& e) {
    const int r = response();
    // A zero-step event is passed on as well.
    if (display_only || r == PanelSkin::RESPONSE_CLICK || r == PanelSkin::RESPONSE_STEPPED || e.wheel_steps == 0) {
        CVisualOb::wheel(e);
        return;
    }
    const float notch = (e.modifiers & MOD_CONTROL) ? 0.1f : 1.0f;
    set_position(position_ + static_cast<float>(e.wheel_steps) * notch);
}

void CMyBmpCtrl::paint_self(PaintContext& dc) {
    // The rotary switch takes the position as a fraction 0…1.
    if (rotary_switch_) skin().draw_rotary_switch(dc, image_name_, position_ * 0.01, turn_start_, turn_range_);
    else skin().draw_widget(dc, image_name_, position_);
}

}  // namespace tf
