/*
 * Shows multi-line text in a framed box added over the panel. show_over adds the box, sizes it to
 * the whole panel, centres the framed part and gives it the focus. A press anywhere, or Escape or
 * Enter, only asks for a deferred update, and run_due_update then removes the box from the panel.
 * content_size and paint_self step through the lines at the same measured heights.
 */
#include "editor/about_box.h"

#include <algorithm>
#include <memory>

#include "editor/paint_context.h"
#include "editor/panel_overlay.h"
#include "editor/panel_skin.h"

namespace tf {

namespace {

constexpr const char* FONT = "control_label";

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        // Carriage returns are dropped, so CRLF text splits the same way as LF text.
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    // Text after the last newline is kept, and empty text still gives one empty line. Example:
    // "a\n\n" yields "a" and "", and the blank is popped below.
    if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
    // Trailing blank lines only make the box taller.
    while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

}  // namespace

AboutBox::AboutBox(std::string text) : lines_(split_lines(text)) { flags |= VF_FOCUSABLE; }

void AboutBox::show_over(CVisualOb& from, std::string text) {
    AboutBox& shown = add_over_panel(from, std::make_unique<AboutBox>(std::move(text)));
    const CVisualOb* top = shown.parent();
    // The box takes the whole panel (so that a press anywhere closes it) and
    // frames its text in the middle.
    shown.set_rect(Rect::of({}, top->rect.size()));
    const Size wanted = shown.content_size();
    const Size room = top->rect.size();
    // The framed part is clipped to the panel, and never narrower than 1. Example: wanted 300 in a
    // 200-wide room gives width 200 at left 0.
    const int width = std::min(wanted.width, std::max(room.width, 1));
    const int height = std::min(wanted.height, std::max(room.height, 1));
    // Centred: a room 400 wide and a width of 300 put the left edge at 50.
    shown.box_ = Rect::of({(room.width - width) / 2, (room.height - height) / 2}, {width, height});
    shown.select();
    shown.invalidate();
}

Size AboutBox::content_size() const {
    const TextStyle& style = skin().style(FONT);
    Size s{0, 0};
    for (const std::string& line : lines_) {
        // A blank line is measured as a space, so it still takes up a line's height.
        const Size e = text_extent(line.empty() ? " " : line, style);
        s.width = std::max(s.width, e.width);
        s.height += e.height;
    }
    return {s.width + 2 * MARGIN, s.height + 2 * MARGIN};
}

CVisualOb* AboutBox::hit(Point p) { return Rect::of({}, rect.size()).contains(p) ? this : nullptr; }

// The press only asks for a later update; run_due_update removes the box.
void AboutBox::mouse_down(const MouseEvent&) { defer_update(); }

bool AboutBox::key_down(const KeyEvent& e) {
    // Other keys return false, so they pass on.
    if (e.key != Key::ESCAPE && e.key != Key::ENTER) return false;
    defer_update();
    return true;
}

void AboutBox::run_due_update() {
    // Closing: the box leaves its parent and is gone once this returns.
    leave_panel(*this);
}

void AboutBox::paint_self(PaintContext& dc) {
    const PanelSkin& s = skin();
    const TextStyle& style = s.style(FONT);
    dc.rounded_rect(box_, 6.0, s.window_colour(), style.colour);
    // Lines are stacked from the top margin at their measured heights, matching content_size.
    int y = box_.top + MARGIN;
    for (const std::string& line : lines_) {
        const Size e = text_extent(line.empty() ? " " : line, style);
        dc.text({box_.left + MARGIN, y, box_.right - MARGIN, y + e.height}, line, style);
        y += e.height;
    }
}

}  // namespace tf
