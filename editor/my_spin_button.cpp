/*
 * Steps the number in a buddy edit box up or down and commits it, taking a range from the buddy's
 * parameter when it offers one. The arrows hold no value of their own: step reads the buddy's
 * text, clamps the sum into lo_…hi_, writes it back with set_text and commits. A mouse press picks
 * the half under the pointer and keeps that half drawn pressed until release.
 */
#include "editor/my_spin_button.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/enum_list.h"
#include "editor/paint_context.h"

namespace tf {

CMySpinButtonCtrl::CMySpinButtonCtrl(CMyEdit& buddy) : buddy_(&buddy) {
    // The arrows belong to the box: Tab reaches the box, not them.
    flags &= ~VF_FOCUSABLE;
    if (generic_parameter* p = buddy.watched()) {
        watch(p);
        const it_enum_list list(p->enum_list());
        // Without a range list the limits stay at the full int span.
        if (list.is_range()) set_range(list.range_lo(), list.range_hi());
    }
}

void CMySpinButtonCtrl::set_range(int lo, int hi) {
    // Limits given in either order are sorted, so lo_ never exceeds hi_.
    lo_ = std::min(lo, hi);
    hi_ = std::max(lo, hi);
}

void CMySpinButtonCtrl::step(int steps) {
    if (buddy_->read_only()) return;
    // Text that is no number counts as 0; the sum is kept in a wider type.
    const long long now = std::strtoll(buddy_->text().c_str(), nullptr, 10);
    // Clamping after the addition bounds the result: text "7" stepped by -1 with lo_ 0 gives 6,
    // while text "0" gives 0 again.
    const long long next = std::clamp<long long>(now + steps, lo_, hi_);
    buddy_->set_text(std::to_string(next));
    // set_text clears the modified flag, so the commit must be forced for the stepped number to
    // reach the parameter.
    buddy_->commit(true);
}

Size CMySpinButtonCtrl::content_size() const { return {WIDTH, buddy_->content_size().height}; }

void CMySpinButtonCtrl::mouse_down(const MouseEvent& e) {
    CVisualOb::mouse_down(e);
    take_capture();
    // The upper half steps up (+1), the lower half down (-1).
    pressed_ = e.at.y < rect.height() / 2 ? 1 : -1;
    invalidate();
    step(pressed_);
}

void CMySpinButtonCtrl::mouse_up(const MouseEvent&) {
    release_capture();
    pressed_ = 0;
    invalidate();
}

bool CMySpinButtonCtrl::key_down(const KeyEvent& e) {
    if (e.key == Key::UP) step(1);
    else if (e.key == Key::DOWN) step(-1);
    else return false;
    return true;
}

void CMySpinButtonCtrl::paint_self(PaintContext& dc) {
    const int w = rect.width(), h = rect.height(), half = h / 2;
    const Rect up{0, 0, w, half}, down{0, half, w, h};
    dc.fill_rect(up, pressed_ > 0 ? PRESSED_FACE_COLOUR : FACE_COLOUR);
    dc.fill_rect(down, pressed_ < 0 ? PRESSED_FACE_COLOUR : FACE_COLOUR);
    dc.frame_rect(up, FACE_OUTLINE_COLOUR);
    dc.frame_rect(down, FACE_OUTLINE_COLOUR);
    const std::uint32_t arrow = edit_style().colour;
    // Small solid triangles, drawn row by row so they stay crisp.
    const int size = std::max(1, std::min(w / 4, half / 3));
    for (int row = 0; row < size; ++row) {
        const int cx = w / 2;
        const int y_up = (half - size) / 2 + row;
        dc.fill_rect({cx - row, y_up, cx + row + 1, y_up + 1}, arrow);
        // Rows run bottom to top here, so the widest row is at the top and the triangle points
        // down; the up triangle widens downward and points up.
        const int y_down = half + (h - half - size) / 2 + (size - 1 - row);
        dc.fill_rect({cx - row, y_down, cx + row + 1, y_down + 1}, arrow);
    }
}

}  // namespace tf
