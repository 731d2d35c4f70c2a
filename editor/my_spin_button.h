#pragma once
// CMySpinButtonCtrl: up and down arrows beside a number edit box (its
// buddy). Each click steps the box's number by one, within the range of the
// buddy's "range lo,hi" list when it has one, and commits the box's text.
// Editor thread only.

#include <climits>

#include "editor/my_edit.h"
#include "editor/window_widget.h"

namespace tf {

class CMySpinButtonCtrl : public CMyWindowWidget {
public:
    static constexpr int WIDTH = 15;

    // `buddy` must outlive the arrows (they share a group, the box first).
    explicit CMySpinButtonCtrl(CMyEdit& buddy);

    CMyEdit& buddy() const { return *buddy_; }
    int lowest() const { return lo_; }
    int highest() const { return hi_; }
    void set_range(int lo, int hi);
    // Adds `steps` (negative: down) to the buddy's number and commits it.
    void step(int steps);

    Size content_size() const override;
    void mouse_down(const MouseEvent& e) override;
    void mouse_up(const MouseEvent& e) override;
    bool key_down(const KeyEvent& e) override;
    void paint_self(PaintContext& dc) override;

private:
    CMyEdit* buddy_;
    int lo_ = INT_MIN;
    int hi_ = INT_MAX;
    int pressed_ = 0;  // +1 up arrow held, -1 down arrow held
};

}  // namespace tf
