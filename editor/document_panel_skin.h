#pragma once
// The panel's view of one skin of a document's skin list: text styles,
// images drawn as widgets, the background and group frames.

#include <memory>
#include <string>

#include "editor/panel_skin.h"

namespace tf {

class CAnimBitmap;
class CContainer;
class SkinInfo;
class SkinList;
class SkinFontInfo;

// How a skin's font record paints.
TextStyle text_style_of(const SkinFontInfo& font);

class DocumentPanelSkin : public PanelSkin {
public:
    // `list` must outlive the object; the skin is looked up by name
    // (falling back as the list does for names it does not hold).
    DocumentPanelSkin(SkinList& list, const std::string& skin_name);

    TextStyle style(std::string_view category) const override;
    Size image_size(std::string_view name) const override;
    void draw_widget(PaintContext& dc, std::string_view name, float position) const override;
    int mouse_response(std::string_view name) const override;
    int step_count(std::string_view name) const override;
    void draw_rotary_switch(PaintContext& dc, std::string_view name, double value, double start,
                            double range) const override;
    bool draw_background(PaintContext& dc) const override;
    bool draw_frame(PaintContext& dc, const Rect& r) const override;

private:
    const CAnimBitmap* image(std::string_view name) const;

    SkinList& list_;
    SkinInfo& skin_;
};

// The skin a container names, from its document's skin list; null when the
// container belongs to no document (its panel then uses the plain skin).
std::shared_ptr<const PanelSkin> container_skin(const CContainer& container);

}  // namespace tf
