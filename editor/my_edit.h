#pragma once
// CMyEdit: a single-line edit box. Bound to a generic parameter it shows the
// parameter's text and hands typed text back to it when the box loses the
// focus (or Enter is pressed) with the text modified; free-standing it
// reports the committed text through on_commit. The text is kept as UTF-8.
//
// Keys: characters type (replacing the selection), Left/Right/Home/End move
// the caret (Shift extends the selection), Backspace/Delete erase, Ctrl+A
// selects all, Escape puts back the text the box had before the typing.
// Enter and Tab move the focus on, as everywhere on the panel. Getting the
// focus selects the whole text. Editor thread only.

#include <cstddef>
#include <functional>
#include <string>

#include "editor/window_widget.h"

namespace tf {

class CMyEdit : public CMyWindowWidget {
public:
    // A number box shows the parameter's display text ("5.000" for a
    // slider; a list's value itself), a text box its value text.
    enum Kind { TEXT_KIND, NUMBER_KIND };
    static constexpr int TEXT_CHARACTERS = 6;
    static constexpr int NUMBER_CHARACTERS = 4;
    static constexpr int MAX_CHARACTERS = 256;  // what is handed on at most
    static constexpr int MARGIN = 1;             // left and right, inside the frame
    static constexpr int BORDER = 1;

    // Bound to `parameter`; `characters` wide (0: by kind).
    CMyEdit(generic_parameter& parameter, Kind kind, int characters = 0);
    // Free-standing: not bound to a parameter; `text` to begin with.
    explicit CMyEdit(std::string text = {}, int characters = TEXT_CHARACTERS);

    // Runs with the text whenever modified text is committed (after a bound
    // box has handed it to its parameter).
    std::function<void(const std::string&)> on_commit;

    Kind kind() const { return kind_; }
    int characters() const { return characters_; }
    const std::string& text() const { return text_; }
    // Replaces the text as a program would: not modified, the caret at the
    // beginning (all selected while the box has the focus).
    void set_text(std::string text);
    bool modified() const { return modified_; }
    // A bound box is read-only while its parameter is not editable as text.
    bool read_only() const;
    void set_read_only(bool r) { read_only_ = r; }
    // Caret and selection as byte offsets into the text; the selection runs
    // between the anchor and the caret.
    std::size_t caret() const { return caret_; }
    std::size_t anchor() const { return anchor_; }
    void select_all();
    // Hands the text on (to the parameter, then on_commit) and clears the
    // modified flag; `even_unmodified` commits unchanged text too.
    void commit(bool even_unmodified = false);
    // Shows the parameter's text again, dropping any typing.
    void revert();

    // ParamWatcher
    void value_changed() override;

    // CVisualOb
    Size content_size() const override;
    void mouse_down(const MouseEvent& e) override;
    void mouse_move(const MouseEvent& e) override;
    void mouse_up(const MouseEvent& e) override;
    void double_click(const MouseEvent& e) override;
    bool key_down(const KeyEvent& e) override;
    bool character(const KeyEvent& e) override;
    void got_focus() override;
    void lose_focus() override;
    void paint_self(PaintContext& dc) override;

    // Where the text area lies (own coordinates).
    Rect text_area() const;

private:
    std::string parameter_text() const;
    bool has_selection() const { return caret_ != anchor_; }
    void erase_selection();
    void insert(const std::string& utf8);
    void move_caret(std::size_t to, bool extend);
    // Byte offset of the character boundary nearest to x (text-area pixels).
    std::size_t offset_at(int x) const;
    int x_of(std::size_t offset) const;
    void keep_caret_visible();
    void changed_by_user();

    Kind kind_;
    int characters_;
    bool bound_ = false;
    std::string text_;
    std::string original_;  // what Escape puts back
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    int scroll_ = 0;  // pixels of text hidden left of the text area
    bool modified_ = false;
    bool read_only_ = false;
    bool dragging_ = false;
    bool double_clicked_ = false;
};

// The text cut to at most `max_characters` UTF-8 characters.
std::string first_characters(const std::string& utf8, int max_characters);

}  // namespace tf
