#pragma once
// CMyCombobox: shows the current entry of an enumeration parameter; a click
// (or Space or Enter) opens the list as a pop-up menu, and the entry chosen
// there becomes the parameter's value. Up and Down step to the neighbouring
// entry. The list is read again when the parameter says it changed.
// Editor thread only.

#include <string>
#include <vector>

#include "editor/window_widget.h"

namespace tf {

class CMyCombobox : public CMyWindowWidget {
public:
    static constexpr int DEFAULT_CHARACTERS = 3;
    static constexpr int EDGE = 2;  // the frame's edge, four of which add to the height

    struct Entry {
        int value;
        std::string text;
    };

    // `characters` wide (0: the default).
    explicit CMyCombobox(generic_parameter& parameter, int characters = 0);

    int characters() const { return characters_; }
    const std::vector<Entry>& entries() const { return entries_; }
    // The line showing: the entry whose value is the parameter's, else the first; -1 with no entries.
    int selection() const { return selection_; }
    std::string shown_text() const;
    // Opens the list as a menu below the box.
    void open_list();
    // Makes entry `index` the parameter's value.
    void choose(int index);

    // ParamWatcher
    void value_changed() override;
    void list_changed(int argument) override;

    // CVisualOb
    Size content_size() const override;
    void mouse_down(const MouseEvent& e) override;
    bool key_down(const KeyEvent& e) override;
    bool character(const KeyEvent& e) override;
    void paint_self(PaintContext& dc) override;

private:
    void refill();
    void reselect();

    int characters_;
    std::vector<Entry> entries_;
    int selection_ = -1;
};

}  // namespace tf
