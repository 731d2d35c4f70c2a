#include "editor/my_button.h"

#include "editor/paint_context.h"
#include "editor/panel_skin.h"

namespace tf {

CMyButton::CMyButton(generic_parameter& parameter, std::string caption) : caption_(std::move(caption)) {
    watch(&parameter);
}

void CMyButton::value_changed() {
    const generic_parameter* p = watched();
    const bool down = p && p->get_normalised() > 0.5f;
    if (down == value_down_) return;
    value_down_ = down;
    invalidate();
}

Size CMyButton::content_size() const {
    if (caption_.empty()) return SIZE_WITHOUT_CAPTION;
    const Size t = text_extent(caption_, edit_style());
    return {t.width + 10, t.height + 4};
}

void CMyButton::set_pressed(bool down) {
    if (down == pressed_) return;
    pressed_ = down;
    invalidate();
    if (generic_parameter* p = watched()) {
        const GestureScope edit(p);  // inside the press's own edit when the mouse holds it
        p->set_normalised(down ? 1.0f : 0.0f);
    }
}

void CMyButton::mouse_down(const MouseEvent& e) {
    CVisualOb::mouse_down(e);
    take_capture();
    set_pressed(true);
}

void CMyButton::mouse_up(const MouseEvent&) {
    release_capture();
    set_pressed(false);
}

bool CMyButton::key_down(const KeyEvent& e) {
    if (e.character != U' ') return false;
    set_pressed(true);
    return true;
}

bool CMyButton::key_up(const KeyEvent& e) {
    if (e.character != U' ') return false;
    set_pressed(false);
    return true;
}

bool CMyButton::character(const KeyEvent& e) {
    // The typed blank that follows Space's key press (already pressed by it
    // when the press carried its character).
    if (e.character != U' ') return false;
    set_pressed(true);
    return true;
}

void CMyButton::lose_focus() {
    // A button held by Space must not stay down when Tab takes the focus.
    if (pressed_) set_pressed(false);
}

bool CMyButton::shows_down() const { return pressed_ || value_down_; }

void CMyButton::paint_self(PaintContext& dc) { paint_button_face(dc, shows_down(), caption_); }

}  // namespace tf
