#pragma once
// The skin as the panel's visual objects see it: text styles by category,
// images by name, and the colour behind everything.

#include <cstdint>
#include <string_view>

#include "editor/geometry.h"
#include "editor/text_style.h"

namespace tf {

class PaintContext;

class PanelSkin {
public:
    // How the mouse moves a bitmap widget, as its image says.
    enum MouseResponse { RESPONSE_VERTICAL = 0, RESPONSE_HORIZONTAL = 1, RESPONSE_CLICK = 2, RESPONSE_ROTARY = 3,
                         RESPONSE_STEPPED = 4 };

    virtual ~PanelSkin() = default;
    // A skin with no files: the system's colours and a plain style.
    static const PanelSkin& fallback();

    // The style of a text category ("control_label", "panel_group" …).
    virtual TextStyle style(std::string_view category) const;
    // What shows where nothing is drawn (the system's window colour).
    virtual std::uint32_t window_colour() const { return 0x2B2E33; }

    // A bitmap widget's preferred size from its image: padding plus one
    // frame; 0 × 0 when the skin has no such image.
    virtual Size image_size(std::string_view) const { return {}; }
    // Draws the frame of the image that shows position 0…100 at (0, 0) of
    // the current coordinates; nothing when the skin has no such image.
    virtual void draw_widget(PaintContext&, std::string_view, float) const {}
    virtual int mouse_response(std::string_view) const { return RESPONSE_VERTICAL; }
    // The steps a stepped image walks through: its last frame index (one
    // step per frame after the first); 0 when the skin has no such image.
    virtual int step_count(std::string_view) const { return 0; }
    // Draws the frame of a rotary switch for a mapper value 0…1 whose turn
    // starts at `start` and spans `range` (fractions of a turn).
    virtual void draw_rotary_switch(PaintContext&, std::string_view, double /*value*/, double /*start*/,
                                    double /*range*/) const {}
    // Draws the panel background over the clip area; false when the skin
    // has no background image (the window colour then shows).
    virtual bool draw_background(PaintContext&) const { return false; }
    // Draws a group frame around `r` from the "lines" image; false when the
    // skin has none.
    virtual bool draw_frame(PaintContext&, const Rect&) const { return false; }
};

}  // namespace tf
