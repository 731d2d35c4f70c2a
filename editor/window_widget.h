#pragma once
// What the panel's window widgets (edit box, list box, trackbar, push
// buttons, spin arrows) share: they are painted objects of our own that watch
// one generic parameter, take the mouse and the focus, show the parameter's
// hint as their tool tip, and draw in the skin's "control_edit" font with one
// look for fields, buttons and the focus. Editor thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "document/generic_parameter.h"
#include "editor/text_style.h"
#include "editor/visual_ob.h"

namespace tf {

class CMyWindowWidget : public CVisualOb, public ParamWatcher {
public:
    // Colours of the widgets' frames and faces.
    static constexpr std::uint32_t FIELD_COLOUR = 0x1A1C20;
    static constexpr std::uint32_t READ_ONLY_FIELD_COLOUR = 0x2E3138;
    static constexpr std::uint32_t FRAME_COLOUR = 0x50545C;
    static constexpr std::uint32_t FOCUS_COLOUR = 0xE0A030;
    static constexpr std::uint32_t FACE_COLOUR = 0x4A505A;
    static constexpr std::uint32_t PRESSED_FACE_COLOUR = 0x2F333A;
    static constexpr std::uint32_t FACE_OUTLINE_COLOUR = 0x6A6F78;

    bool can_take_mouse() const override { return true; }
    // The watched parameter's hint (none once it is gone).
    std::string tool_tip_text() const override;
    void value_changed() override {}

    bool has_focus() const;

protected:
    CMyWindowWidget();

    // The skin's "control_edit" style, drawn left-aligned without a box of its own.
    TextStyle edit_style() const;
    // A button face: raised or pressed, outlined in the focus colour when focused.
    void paint_button_face(PaintContext& dc, bool pressed, const std::string& caption);
    // A token that dies with the widget: callbacks that may run after the
    // widget is gone (a menu choice, a chosen file) hold it weakly.
    std::weak_ptr<CMyWindowWidget*> life() const { return life_; }

private:
    std::shared_ptr<CMyWindowWidget*> life_;
};

// The average width of a character of `style` (the measure widths in
// characters are given in), at least one pixel.
int average_char_width(const TextStyle& style);
// The height of a line of `style`.
int font_height(const TextStyle& style);

}  // namespace tf
