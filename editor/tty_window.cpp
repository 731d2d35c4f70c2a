/*
 * Shows a Ctl_tty's lines by listening to its notices. A text change repaints the window. A
 * deletion nulls the pointer, so painting shows only the background and the destructor skips
 * unregistering.
 */
#include "editor/tty_window.h"

#include "document/self_drawing_controls.h"
#include "editor/paint_context.h"
#include "editor/panel_skin.h"

namespace tf {

CMyTtyCtrl::CMyTtyCtrl(Ctl_tty& tty) : tty_(&tty) {
    set_document_object(&tty);
    tty_->add_listener(this);
}

CMyTtyCtrl::~CMyTtyCtrl() {
    if (tty_) tty_->remove_listener(this);
}

void CMyTtyCtrl::OnNotify(Notifier* sender, int code, int) {
    if (sender != tty_) return;
    if (code == NOTE_DELETED) tty_ = nullptr;
    else if (code == Ctl_tty::NOTE_TEXT_CHANGED) invalidate();
}

void CMyTtyCtrl::paint_self(PaintContext& dc) {
    TextStyle style = skin().style("tty");
    const Rect box = Rect::of({}, rect.size());
    dc.fill_rect(box, style.background >= 0 ? static_cast<std::uint32_t>(style.background) : 0x121315);
    if (!tty_) return;
    style.background = -1;
    // Kept at least 1 so the loop below always moves upward.
    const int line_height = std::max(text_extent("M", style).height, 1);
    int bottom = rect.height() - 2;
    const auto& lines = tty_->lines();
    // Works from the newest line upward and stops before a line would cross the top; e.g. height
    // 100 and line height 14 give line tops 84, 70, … down to 0, so seven lines.
    for (auto it = lines.rbegin(); it != lines.rend() && bottom - line_height >= 0; ++it) {
        dc.text({2, bottom - line_height, rect.width() - 2, bottom}, *it, style);
        bottom -= line_height;
    }
}

}  // namespace tf
