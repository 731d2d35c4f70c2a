/*
 * The shared base of the panel's window widgets. The constructor marks each widget focusable with
 * a tool tip and creates the life token. Focus is read from the visual tree the widget sits in.
 * `edit_style` and `paint_button_face` give every widget the same text and button look, and the
 * two free functions measure a style's font for sizing in characters.
 */
#include "editor/window_widget.h"

#include <algorithm>

#include "editor/paint_context.h"
#include "editor/panel_skin.h"
#include "editor/visual_tree.h"

namespace tf {

// `life_` holds a pointer back to this widget; weak copies handed to late callbacks expire when
// the widget and its `life_` are destroyed.
CMyWindowWidget::CMyWindowWidget() : life_(std::make_shared<CMyWindowWidget*>(this)) {
    flags |= VF_FOCUSABLE | VF_HAS_TOOL_TIP;
}

std::string CMyWindowWidget::tool_tip_text() const { return watched() ? watched()->hint_text() : std::string(); }

// False while the widget is in no tree.
bool CMyWindowWidget::has_focus() const { return tree() && tree()->focused_object == this; }

TextStyle CMyWindowWidget::edit_style() const {
    TextStyle style = skin().style("control_edit");
    style.background = -1;
    style.flags &= ~(TEXT_CENTRED | TEXT_RIGHT);
    return style;
}

void CMyWindowWidget::paint_button_face(PaintContext& dc, bool pressed, const std::string& caption) {
    const Rect box = Rect::of({}, rect.size());
    // The box starts at the origin with the widget's own size.
    dc.rounded_rect(box, 3.0, pressed ? PRESSED_FACE_COLOUR : FACE_COLOUR,
                    has_focus() ? FOCUS_COLOUR : FACE_OUTLINE_COLOUR);
    if (caption.empty()) return;
    TextStyle style = edit_style();
    style.flags |= TEXT_CENTRED;
    // A pressed face pushes its caption down a pixel.
    dc.text(pressed ? box.offset(1, 1) : box, caption, style);
}

int average_char_width(const TextStyle& style) {
    // The mean advance over the letters, as a font's average width is taken.
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const int total = text_extent(letters, style).width;
    // Rounds to the nearest pixel: a total of 390 pixels over the 52 letters gives (390 + 26) / 52
    // = 8, where plain division would give 7; the floor of 1 covers a font that measures nothing.
    return std::max(1, (total + static_cast<int>(letters.size()) / 2) / static_cast<int>(letters.size()));
}

int font_height(const TextStyle& style) { return text_extent(" ", style).height; }

}  // namespace tf
