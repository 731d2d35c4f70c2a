#include "editor/bmp_ctrl.h"

#include <algorithm>

#include "document/generic_parameter.h"
#include "document/notifier.h"
#include "editor/paint_context.h"
#include "editor/panel_skin.h"

namespace tf {

CMyBmpCtrl::CMyBmpCtrl(std::string image_name, std::unique_ptr<control_mapper> mapper)
    : image_name_(std::move(image_name)), mapper_(std::move(mapper)) {
    flags |= VF_FOCUSABLE | VF_HAS_TOOL_TIP;
    if (mapper_) {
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
    if (p == position_) return;
    position_ = p;
    invalidate();
}

void CMyBmpCtrl::show_mapper_value() { show(100.0f * mapper_->get()); }

void CMyBmpCtrl::set_position(float p) {
    p = std::clamp(p, 0.0f, 100.0f);
    show(p);
    if (mapper_) mapper_->set(p * 0.01f);
}

void CMyBmpCtrl::OnNotify(Notifier* sender, int code, int) {
    if (!watched_ || sender != watched_) return;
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
    return s.width > 0 ? s : SIZE_WITHOUT_IMAGE;
}

void CMyBmpCtrl::press() { set_position(toggle && position_ != 0.0f ? 0.0f : 100.0f); }

void CMyBmpCtrl::release() {
    if (!toggle) set_position(0.0f);
}

void CMyBmpCtrl::mouse_down(const MouseEvent& e) {
    CVisualOb::mouse_down(e);
    if (display_only) return;
    take_capture();
    if (skin().mouse_response(image_name_) == PanelSkin::RESPONSE_CLICK) {
        press();
        return;
    }
    dragging_ = true;
    last_ = e.at;
}

void CMyBmpCtrl::mouse_move(const MouseEvent& e) {
    if (!dragging_) return;
    // Up and right increase; Ctrl makes the step finer.
    const float scale = (e.modifiers & MOD_CONTROL) ? 0.1f : 0.5f;
    const int delta = skin().mouse_response(image_name_) == PanelSkin::RESPONSE_HORIZONTAL ? e.at.x - last_.x
                                                                                            : last_.y - e.at.y;
    last_ = e.at;
    if (delta != 0) set_position(position_ + static_cast<float>(delta) * scale);
}

void CMyBmpCtrl::mouse_up(const MouseEvent&) {
    if (!dragging_ && !display_only && skin().mouse_response(image_name_) == PanelSkin::RESPONSE_CLICK) release();
    dragging_ = false;
    release_capture();
}

bool CMyBmpCtrl::key_down(const KeyEvent& e) {
    if (display_only) return false;
    switch (e.key) {
        case Key::UP:
        case Key::RIGHT: set_position(position_ + 1.0f); return true;
        case Key::DOWN:
        case Key::LEFT: set_position(position_ - 1.0f); return true;
        default: break;
    }
    if (e.character == U' ') {
        press();
        return true;
    }
    return false;
}

bool CMyBmpCtrl::key_up(const KeyEvent& e) {
    if (display_only || e.character != U' ') return false;
    release();
    return true;
}

void CMyBmpCtrl::paint_self(PaintContext& dc) { skin().draw_widget(dc, image_name_, position_); }

}  // namespace tf
