/*
 * Paints a parameter's display text inside a framed box sized for a fixed number of digits. It
 * listens to the parameter: value and list changes mark the box for repaint, and a deletion notice
 * drops the pointer, so painting and the destructor stop touching it.
 */
#include "editor/value_readout.h"

#include <string>

#include "document/generic_parameter.h"
#include "document/notifier.h"
#include "editor/paint_context.h"
#include "editor/panel_skin.h"
#include "editor/visual_tree.h"

namespace tf {

ValueReadout::ValueReadout(generic_parameter& watched, int characters) : watched_(&watched), characters_(characters) {
    watched_->add_listener(this);
    flags |= VF_FOCUSABLE;
}

ValueReadout::~ValueReadout() {
    if (watched_) watched_->remove_listener(this);
}

void ValueReadout::OnNotify(Notifier* sender, int code, int) {
    if (sender != watched_) return;
    if (code == NOTE_DELETED)
        watched_ = nullptr;
    else if (code == NOTE_VALUE_CHANGED || code == NOTE_LIST_CHANGED)
        invalidate();
}

Size ValueReadout::content_size() const {
    const TextStyle style = skin().style("control_edit");
    const Size digit = text_extent("8", style);
    // The box is `characters` widths of the digit "8" plus 6 pixels of frame and padding. Example:
    // an 8 that is 7 px wide and 6 characters give 48 px.
    return {digit.width * characters_ + 6, digit.height + 4};
}

void ValueReadout::paint_self(PaintContext& dc) {
    const Rect box = Rect::of({}, rect.size());
    TextStyle style = skin().style("control_edit");
    // A negative style background means none is set, so a built-in colour fills the field instead.
    const std::uint32_t field = style.background >= 0 ? static_cast<std::uint32_t>(style.background) : 0x1A1C20;
    const bool focused = tree() && tree()->focused_object == this;
    dc.fill_rect(box, field);
    dc.frame_rect(box, focused ? 0xE0A030 : 0x50545C);
    // The field is already filled, so clearing the background keeps the text from painting a
    // second fill over it.
    style.background = -1;
    if (watched_) dc.text(box.inset(3), watched_->display_text(), style);
}

}  // namespace tf
