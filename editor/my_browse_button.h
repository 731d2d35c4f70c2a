#pragma once
// CMyBrowseButton: the "..." button beside a file-name parameter's edit box.
// A click (or Space) asks the window for a file chooser; the path the user
// picks becomes the parameter's value. The chooser never blocks: the path
// arrives later, and is dropped when the button or the parameter has gone
// by then. Editor thread only.

#include <string>

#include "editor/window_widget.h"

namespace tf {

class CMyBrowseButton : public CMyWindowWidget {
public:
    static constexpr const char* CAPTION = "...";

    explicit CMyBrowseButton(generic_parameter& parameter);

    // The chooser asks for a file to write instead of one to read.
    bool save = false;

    // Opens the chooser (what a click does).
    void browse();
    // The chooser's answer.
    void file_chosen(const std::string& path);

    // CVisualOb
    Size content_size() const override;
    void mouse_down(const MouseEvent& e) override;
    void mouse_up(const MouseEvent& e) override;
    bool character(const KeyEvent& e) override;
    void paint_self(PaintContext& dc) override;

private:
    bool pressed_ = false;
};

}  // namespace tf
