/*
 * Pressing captures the mouse and redraws the face down. A release inside the button's bounds, or
 * a typed Space, calls browse. browse hands the tree's services a callback that holds only a weak
 * link to the button's life.
 */
#include "editor/my_browse_button.h"

#include "editor/paint_context.h"
#include "editor/visual_tree.h"

namespace tf {

CMyBrowseButton::CMyBrowseButton(generic_parameter& parameter) { watch(&parameter); }

void CMyBrowseButton::browse() {
    VisualTree* t = tree();
    generic_parameter* p = watched();
    // Without a tree, its services or a watched parameter, no chooser opens.
    if (!t || !t->services || !p) return;
    const auto alive = life();
    t->services->choose_file(p->name(), save, p->value_text(), [alive](const std::string& path) {
        // The lock fails once the button is gone, so a late answer is dropped.
        if (const auto self = alive.lock()) static_cast<CMyBrowseButton*>(*self)->file_chosen(path);
    });
}

void CMyBrowseButton::file_chosen(const std::string& path) {
    // An empty path leaves the value as it was.
    if (path.empty()) return;
    if (generic_parameter* p = watched()) {
        // The new path is written inside one gesture on the parameter.
        const GestureScope edit(p);
        p->set_value_text(path);
    }
}

Size CMyBrowseButton::content_size() const {
    const Size t = text_extent(CAPTION, edit_style());
    return {t.width + 8, t.height + 4};
}

void CMyBrowseButton::mouse_down(const MouseEvent& e) {
    CVisualOb::mouse_down(e);
    take_capture();
    pressed_ = true;
    invalidate();
}

void CMyBrowseButton::mouse_up(const MouseEvent& e) {
    release_capture();
    if (!pressed_) return;
    pressed_ = false;
    invalidate();
    // A push button acts when released over itself.
    if (Rect::of({}, rect.size()).contains(e.at)) browse();
}

bool CMyBrowseButton::character(const KeyEvent& e) {
    if (e.character != U' ') return false;
    browse();
    return true;
}

void CMyBrowseButton::paint_self(PaintContext& dc) { paint_button_face(dc, pressed_, CAPTION); }

}  // namespace tf
