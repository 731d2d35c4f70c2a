#pragma once
// PathEntryBox: asks for a file's path inside the panel, for machines where
// no desktop file chooser can be started. It covers the panel (nothing under
// it takes the mouse meanwhile) and frames a title, an edit box holding the
// path to begin with, and a hint. Enter hands the path on; Escape, or a
// press outside the frame, gives up. It never blocks the host. Editor thread.

#include <functional>
#include <string>

#include "editor/visual_ob.h"

namespace tf {

class CMyEdit;

class PathEntryBox : public CVisualOb {
public:
    static constexpr int PATH_CHARACTERS = 48;
    static constexpr int MARGIN = 10;
    using Chosen = std::function<void(const std::string& path)>;

    // Shows the box over the whole tree `from` belongs to, with the focus in
    // its edit box. `chosen` runs (between events) with a non-empty path
    // after Enter; never when the user gives up.
    static PathEntryBox& show_over(CVisualOb& from, std::string title, std::string start, Chosen chosen);

    PathEntryBox(std::string title, std::string start, Chosen chosen);

    CMyEdit& edit() const { return *edit_; }
    const std::string& title() const { return title_; }
    // What ends the box: the path given (accept) or nothing (give up).
    void accept(const std::string& path);
    void give_up();

    bool can_take_mouse() const override { return true; }
    CVisualOb* hit(Point p) override;
    void mouse_down(const MouseEvent& e) override;
    bool key_down(const KeyEvent& e) override;
    void paint_self(PaintContext& dc) override;
    void run_due_update() override;

private:
    void lay_out();

    std::string title_;
    Chosen chosen_;
    CMyEdit* edit_ = nullptr;
    Rect frame_;
    bool accepted_ = false;
    std::string path_;
};

}  // namespace tf
