/*
 * Makes the pop-up window on the first non-empty tip and sizes it to the text plus 3 pixels of
 * padding on every side. Show and Expose both repaint it, but Expose does so only on the last
 * event of a run (count 0). Hiding clears the text and unmaps the window.
 */
#include "editor/x11_tool_tip.h"

namespace tf {

namespace {

constexpr std::uint32_t tip_colour = 0xFFFFE1;
constexpr std::uint32_t tip_text_colour = 0x000000;
constexpr int padding = 3;

}  // namespace

void X11ToolTip::show(Point root_at, const std::string& text) {
    if (text.empty()) {
        hide();
        return;
    }
    if (!popup_) popup_ = std::make_unique<X11PopupWindow>(display_, ExposureMask);
    text_ = text;
    size_ = {popup_->text_width(text) + 2 * padding, popup_->line_height() + 2 * padding};
    popup_->show_at(root_at, size_);
    paint();
}

void X11ToolTip::hide() {
    text_.clear();
    if (popup_) popup_->hide();
}

void X11ToolTip::handle(const XEvent& event) {
    if (event.type == Expose && event.xexpose.count == 0) paint();
}

void X11ToolTip::paint() {
    if (!shown()) return;
    popup_->fill(Rect::of({}, size_), tip_colour);
    popup_->text({padding, padding}, text_, tip_text_colour);
}

}  // namespace tf
