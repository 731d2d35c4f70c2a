#pragma once
// CMyTextLabel: a painted text in a skin font, sized to its text.
// CUGWndTitle: a module's title on the panel.

#include <string>

#include "editor/visual_ob.h"

namespace tf {

class CMyTextLabel : public CVisualOb {
public:
    CMyTextLabel(std::string text, std::string font_category = "control_label");

    const std::string& text() const { return text_; }
    void set_text(std::string text);
    const std::string& font_category() const { return category_; }

    Size content_size() const override;
    void paint_self(PaintContext& dc) override;

private:
    std::string text_;
    std::string category_;
};

class CUGWndTitle : public CMyTextLabel {
public:
    explicit CUGWndTitle(std::string title) : CMyTextLabel(std::move(title), "control_label") {}
};

}  // namespace tf
