#pragma once
// CMyBmpCtrl: a painted widget showing a position 0…100 with frames of a
// skin image (knobs, sliders, buttons, LEDs, rotary switches). Its mapper
// carries the position to a value and back. The image's mouse response
// decides how the mouse moves it: buttons press and release (or toggle),
// stepped images advance a step per click, knobs and sliders follow a drag
// (finer with Ctrl), rotary images follow the pointer round their centre or
// a vertical drag, whichever the motion looks like.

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
    bool display_only = false;  // lights up but ignores the mouse and keys

    // Draws the image as a rotary switch whose turn starts at `start` and
    // spans `range` (fractions of a turn) over the mapper's 0…1.
    void set_turn(double start, double range);
    bool is_rotary_switch() const { return rotary_switch_; }
    double turn_start() const { return turn_start_; }
    double turn_range() const { return turn_range_; }
    // While a rotary drag lasts: above 0 the pointer's angle moves the
    // widget, otherwise its vertical motion.
    float rotary_vote() const { return vote_; }

    void OnNotify(Notifier* sender, int code, int argument) override;
    std::string tool_tip_text() const override;
    Size content_size() const override;
    bool can_take_mouse() const override { return !display_only; }
    void mouse_down(const MouseEvent& e) override;
    // A double click on a knob or slider opens a box for typing its value.
    void double_click(const MouseEvent& e) override;
    void mouse_move(const MouseEvent& e) override;
    void mouse_up(const MouseEvent& e) override;
    bool key_down(const KeyEvent& e) override;
    bool key_up(const KeyEvent& e) override;
    generic_parameter* gesture_parameter() const override { return mapper_ ? mapper_->edited() : nullptr; }
    // A wheel notch moves a dragged or turned widget by one (a tenth with
    // Ctrl), as an arrow key does; buttons pass the wheel on.
    void wheel(const MouseEvent& e) override;
    void paint_self(PaintContext& dc) override;

private:
    // Shows the mapper's value without handing it back.
    void show_mapper_value();
    void show(float p);
    void press();
    void release();
    void advance_step();
    void rotary_move(Point at, unsigned modifiers);
    int response() const;

    std::string image_name_;
    std::unique_ptr<control_mapper> mapper_;
    generic_parameter* watched_ = nullptr;
    float position_ = 0.0f;
    bool dragging_ = false;
    bool typing_asked_ = false;  // the press was a double click
    Point last_;
    float vote_ = 0.0f;
    bool rotary_switch_ = false;
    double turn_start_ = 0.0;
    double turn_range_ = 0.0;
};

}  // namespace tf
