#pragma once
// CMyButton: a momentary push button bound to a generic parameter. Mouse
// down or Space down sets the normalised value 1, mouse up or Space up sets
// it 0. Without a caption it is a plain 20 × 15 button. Editor thread only.

#include <string>

#include "editor/window_widget.h"

namespace tf {

class CMyButton : public CMyWindowWidget {
public:
    static constexpr Size SIZE_WITHOUT_CAPTION{20, 15};

    // A press, held until the button comes up, is one edit for the host.
    generic_parameter* gesture_parameter() const override { return watched(); }

    explicit CMyButton(generic_parameter& parameter, std::string caption = {});

    const std::string& caption() const { return caption_; }
    bool pressed() const { return pressed_; }

    // ParamWatcher: the face follows a value set elsewhere.
    void value_changed() override;

    // CVisualOb
    Size content_size() const override;
    void mouse_down(const MouseEvent& e) override;
    void mouse_up(const MouseEvent& e) override;
    bool key_down(const KeyEvent& e) override;
    bool key_up(const KeyEvent& e) override;
    bool character(const KeyEvent& e) override;
    void lose_focus() override;
    void paint_self(PaintContext& dc) override;

private:
    void set_pressed(bool down);
    bool shows_down() const;

    std::string caption_;
    bool pressed_ = false;
    bool value_down_ = false;  // the parameter's value stands at the top
};

}  // namespace tf
