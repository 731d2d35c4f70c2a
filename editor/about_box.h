#pragma once
// AboutBox: the plug-in's about text, shown over the panel until the user
// clicks anywhere or presses Escape or Enter. It lives in the panel tree, so
// it never blocks the host and needs no window of its own.

#include <string>
#include <vector>

#include "editor/visual_ob.h"

namespace tf {

class AboutBox : public CVisualOb {
public:
    static constexpr int COMMAND = 34923;  // the "About..." menu item
    static constexpr int MARGIN = 12;

    explicit AboutBox(std::string text);

    // Puts a box with `text` over everything else in the tree that `from`
    // belongs to, centred, with the keyboard focus.
    static void show_over(CVisualOb& from, std::string text);

    const std::vector<std::string>& lines() const { return lines_; }
    Size content_size() const override;
    bool can_take_mouse() const override { return true; }
    // The box covers the whole panel: any press closes it.
    CVisualOb* hit(Point p) override;
    void mouse_down(const MouseEvent& e) override;
    bool key_down(const KeyEvent& e) override;
    void paint_self(PaintContext& dc) override;
    void run_due_update() override;

private:
    std::vector<std::string> lines_;
    Rect box_;  // the framed part, in own coordinates
};

}  // namespace tf
