#pragma once
// CMySliderCtrl: a painted vertical trackbar over 0…100 with a tick every
// 10. Its position is 100 - 100 × the parameter's normalised value (to the
// nearest whole step), so the top is the highest value; when the user moves
// it, the normalised value becomes (100 - position) × 0.01. The mouse drags
// the thumb (a click moves it to the pointer), the wheel and Up/Down step by
// one, Page Up/Page Down by a page, Home/End go to the ends.
// Editor thread only.

#include "editor/window_widget.h"

namespace tf {

class CMySliderCtrl : public CMyWindowWidget {
public:
    static constexpr int RANGE_MAX = 100;
    static constexpr int TICK_EVERY = 10;

    // A drag of the thumb is one edit for the host.
    generic_parameter* gesture_parameter() const override { return watched(); }
    static constexpr int PAGE = 20;
    static constexpr int WHEEL_STEP = 5;
    static constexpr Size PREFERRED_SIZE{30, 56};
    static constexpr int THUMB_WIDTH = 18;
    static constexpr int THUMB_HEIGHT = 8;
    static constexpr int CHANNEL_X = 11;  // the channel's centre line

    explicit CMySliderCtrl(generic_parameter& parameter);

    int position() const { return position_; }
    // Moves the thumb as the user would: the parameter follows.
    void set_position(int position);
    // The thumb's rectangle (own coordinates).
    Rect thumb_rect() const;
    // The position whose thumb centre lies at height y.
    int position_at(int y) const;

    // ParamWatcher
    void value_changed() override;

    // CVisualOb
    Size content_size() const override { return PREFERRED_SIZE; }
    void mouse_down(const MouseEvent& e) override;
    void mouse_move(const MouseEvent& e) override;
    void mouse_up(const MouseEvent& e) override;
    void wheel(const MouseEvent& e) override;
    bool key_down(const KeyEvent& e) override;
    void paint_self(PaintContext& dc) override;

private:
    // The first and last heights the thumb's centre takes.
    int travel_top() const { return THUMB_HEIGHT / 2 + 2; }
    int travel_bottom() const;
    int centre_of(int position) const;

    int position_ = RANGE_MAX;
    bool dragging_ = false;
    int grab_offset_ = 0;  // pointer height minus thumb centre while dragging
};

}  // namespace tf
