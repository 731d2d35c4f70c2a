#pragma once
// CMyBmpCtrl: a painted widget showing a position 0…100 with frames of a
// skin image (knobs, sliders, buttons, LEDs). Its mapper carries the
// position to a value and back. The image's mouse response decides how the
// mouse moves it: buttons press and release (or toggle), knobs and sliders
// follow a drag, finer with Ctrl.

#include <memory>
#include <string>

#include "editor/control_mapper.h"
#include "editor/visual_ob.h"

namespace tf {

class CMyBmpCtrl : public CVisualOb {
public:
    static constexpr Size SIZE_WITHOUT_IMAGE{20, 20};

    CMyBmpCtrl(std::string image_name, std::unique_ptr<control_mapper> mapper);
    ~CMyBmpCtrl() override;

    const std::string& image_name() const { return image_name_; }
    control_mapper* mapper() const { return mapper_.get(); }
    float position() const { return position_; }
    // Moves the widget and hands p / 100 to the mapper.
    void set_position(float p);

    bool toggle = false;        // a button that stays down until clicked again
    bool display_only = false;  // lights up but ignores the mouse

    void OnNotify(Notifier* sender, int code, int argument) override;
    std::string tool_tip_text() const override;
    Size content_size() const override;
    bool can_take_mouse() const override { return !display_only; }
    void mouse_down(const MouseEvent& e) override;
    void mouse_move(const MouseEvent& e) override;
    void mouse_up(const MouseEvent& e) override;
    bool key_down(const KeyEvent& e) override;
    bool key_up(const KeyEvent& e) override;
    generic_parameter* gesture_parameter() const override { return mapper_ ? mapper_->watched() : nullptr; }
    void paint_self(PaintContext& dc) override;

private:
    // Shows the mapper's value without handing it back.
    void show_mapper_value();
    void show(float p);
    void press();
    void release();

    std::string image_name_;
    std::unique_ptr<control_mapper> mapper_;
    generic_parameter* watched_ = nullptr;
    float position_ = 0.0f;
    bool dragging_ = false;
    Point last_;
};

}  // namespace tf
