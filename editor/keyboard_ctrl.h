#pragma once
// CMyKeyboardCtrl: a clickable keyboard. A key pressed with the mouse goes
// down (notification 3 with its key number) and comes up when the button is
// released or the pointer slides to another key (notification 4). Editor
// thread only.

#include "editor/visual_ob.h"

namespace tf {

class CUG;

class CMyKeyboardCtrl : public CVisualOb {
public:
    static constexpr int WHITE_WIDTH = 10;
    static constexpr int BLACK_WIDTH = 6;
    static constexpr int FIRST_KEY = 36;  // the C at the left edge

    explicit CMyKeyboardCtrl(CUG& module);

    // The key under `p` (own pixels), black keys first; -1 for none.
    int key_at(Point p) const;
    // Where a key is drawn (own pixels); empty for a key off the keyboard.
    Rect key_rect(int key) const;
    int pressed() const { return pressed_; }

    bool can_take_mouse() const override { return true; }
    void mouse_down(const MouseEvent& e) override;
    void mouse_move(const MouseEvent& e) override;
    void mouse_up(const MouseEvent& e) override;
    void paint_self(PaintContext& dc) override;

private:
    int black_height() const { return rect.height() * 6 / 10; }
    void press(int key);
    void release_key();

    CUG* module_;
    int pressed_ = -1;
};

}  // namespace tf
