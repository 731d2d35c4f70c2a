/*
 * An entry box opened over a panel widget. Enter commits, Escape reverts, and losing focus keeps
 * the edit. Each of these calls finish(), and the box removes itself from the panel later in a
 * deferred update rather than inside the event.
 */
#include "editor/value_entry.h"

#include <algorithm>
#include <memory>

#include "editor/panel_overlay.h"

namespace tf {

ValueEntry& ValueEntry::open_over(CVisualOb& widget, generic_parameter& parameter) {
    auto& box = add_over_panel(widget, std::make_unique<ValueEntry>(parameter));
    const CVisualOb* top = box.parent();
    // Centred on the widget, kept inside the panel.
    const Size size = box.content_size();
    const Point corner = widget.window_origin();
    const Point centre{corner.x + widget.rect.width() / 2, corner.y + widget.rect.height() / 2};
    // Clamped so the box stays inside the top object; e.g. panel width 200, box 80 and centre 190
    // give 150, which is clamped to 120.
    const int left = std::clamp(centre.x - size.width / 2, 0, std::max(top->rect.width() - size.width, 0));
    const int upper = std::clamp(centre.y - size.height / 2, 0, std::max(top->rect.height() - size.height, 0));
    box.set_rect(Rect::of({left, upper}, size));
    box.select();
    box.invalidate();
    return box;
}

bool ValueEntry::key_down(const KeyEvent& e) {
    if (e.key == Key::ESCAPE) {
        revert();
        finish();
        return true;
    }
    if (e.key == Key::ENTER) {
        commit();
        finish();
        return true;
    }
    return CMyEdit::key_down(e);
}

void ValueEntry::lose_focus() {
    // A click elsewhere keeps what was typed.
    CMyEdit::lose_focus();
    finish();
}

void ValueEntry::finish() {
    // closing_ makes sure repeated finish calls, such as a focus loss after Enter, defer only one
    // update.
    if (closing_) return;
    closing_ = true;
    defer_update();
}

void ValueEntry::run_due_update() {
    leave_panel(*this);  // destroys this box
}

}  // namespace tf
