/*
 * A momentary push button. A mouse press or the space key drives it down, and a release drives it
 * up. Each change repaints the button and writes 1 or 0 to the mapper. The mouse path takes the
 * capture on press and releases it on release, so the down and up states pair up.
 */
#include "editor/text_button.h"

#include "editor/paint_context.h"
#include "editor/panel_skin.h"

namespace tf {

TextButton::TextButton(std::string caption, std::unique_ptr<control_mapper> mapper)
    : caption_(std::move(caption)), mapper_(std::move(mapper)) {
    flags |= VF_FOCUSABLE;
}

Size TextButton::content_size() const {
    const Size t = text_extent(caption_, skin().style("control_edit"));
    return {t.width + 10, t.height + 4};
}

void TextButton::set_pressed(bool down) {
    // A repeated press or release returns here, so the mapper only ever receives actual changes.
    if (down == pressed_) return;
    pressed_ = down;
    invalidate();
    if (mapper_) mapper_->set(down ? 1.0f : 0.0f);
}

void TextButton::mouse_down(const MouseEvent& e) {
    CVisualOb::mouse_down(e);
    take_capture();
    set_pressed(true);
}

void TextButton::mouse_up(const MouseEvent&) {
    release_capture();
    set_pressed(false);
}

bool TextButton::key_down(const KeyEvent& e) {
    if (e.character != U' ') return false;
    set_pressed(true);
    return true;
}

bool TextButton::key_up(const KeyEvent& e) {
    if (e.character != U' ') return false;
    set_pressed(false);
    return true;
}

void TextButton::paint_self(PaintContext& dc) {
    const Rect box = Rect::of({}, rect.size());
    dc.rounded_rect(box, 3.0, pressed_ ? 0x3A3F48 : 0x4A505A, 0x6A6F78);
    TextStyle style = skin().style("control_edit");
    style.background = -1;
    // Clearing the right-alignment bit leaves centring alone to decide where the caption sits.
    style.flags = (style.flags & ~TEXT_RIGHT) | TEXT_CENTRED;
    dc.text(box, caption_, style);
}

}  // namespace tf
