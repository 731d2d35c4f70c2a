#pragma once
// A painted push button with a caption ("FILE", " COPY"): pressing sets its
// mapper to 1, releasing to 0, like a momentary bitmap button.

#include <memory>
#include <string>

#include "editor/control_mapper.h"
#include "editor/visual_ob.h"

namespace tf {

class TextButton : public CVisualOb {
public:
    TextButton(std::string caption, std::unique_ptr<control_mapper> mapper);

    const std::string& caption() const { return caption_; }
    bool pressed() const { return pressed_; }

    Size content_size() const override;
    bool can_take_mouse() const override { return true; }
    void mouse_down(const MouseEvent& e) override;
    void mouse_up(const MouseEvent& e) override;
    bool key_down(const KeyEvent& e) override;
    bool key_up(const KeyEvent& e) override;
    void paint_self(PaintContext& dc) override;

private:
    void set_pressed(bool down);

    std::string caption_;
    std::unique_ptr<control_mapper> mapper_;
    bool pressed_ = false;
};

}  // namespace tf
