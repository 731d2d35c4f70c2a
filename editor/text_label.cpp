/*
 * A label that paints its text in the skin style named by its font category. Changing the text
 * repaints it and, when VF_RESIZE_TO_CONTENT is set, refits its size; setting the same text does
 * nothing.
 */
#include "editor/text_label.h"

#include "editor/paint_context.h"
#include "editor/panel_skin.h"

namespace tf {

CMyTextLabel::CMyTextLabel(std::string text, std::string font_category)
    : text_(std::move(text)), category_(std::move(font_category)) {}

void CMyTextLabel::set_text(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    invalidate();
    if (flags & VF_RESIZE_TO_CONTENT) fit_to_content();
}

Size CMyTextLabel::content_size() const { return text_extent(text_, skin().style(category_)); }

void CMyTextLabel::paint_self(PaintContext& dc) {
    dc.text(Rect::of({}, rect.size()), text_, skin().style(category_));
}

}  // namespace tf
