#include "editor/bmp_ctrl.h"

#include <algorithm>

#include "document/generic_parameter.h"
#include "document/notifier.h"
#include "editor/paint_context.h"
#include "editor/panel_skin.h"

namespace tf {

CMyBmpCtrl::CMyBmpCtrl(std::string image_name, generic_parameter* watched)
    : image_name_(std::move(image_name)), watched_(watched) {
    if (watched_) {
        watched_->add_listener(this);
        read_parameter();
    }
}

CMyBmpCtrl::~CMyBmpCtrl() {
    if (watched_) watched_->remove_listener(this);
}

void CMyBmpCtrl::read_parameter() { set_position(100.0f * watched_->get_normalised()); }

void CMyBmpCtrl::set_position(float p) {
    p = std::clamp(p, 0.0f, 100.0f);
    if (p == position_) return;
    position_ = p;
    invalidate();
}

void CMyBmpCtrl::OnNotify(Notifier* sender, int code, int) {
    if (sender != watched_) return;
    if (code == NOTE_DELETED) {
        watched_ = nullptr;
        return;
    }
    if (code == NOTE_VALUE_CHANGED) read_parameter();
}

Size CMyBmpCtrl::content_size() const {
    const Size s = skin().image_size(image_name_);
    return s.width > 0 ? s : SIZE_WITHOUT_IMAGE;
}

void CMyBmpCtrl::paint_self(PaintContext& dc) { skin().draw_widget(dc, image_name_, position_); }

}  // namespace tf
