#pragma once
// The widgets of the text objects. CMyTextLabel2 ("Text Entry2") draws its
// "Text" pin in the skin style its "Style" pin picks by index, inside its
// rectangle inset by 3 pixels, over the style's background when it has one,
// aligned by the style's flags, on one line unless "Multiline" is on; typed
// characters edit the text unless "Mode" is "Read-Only". CMyListEntry
// ("List Entry2") shows the label of its "Value" pin's entry and steps to
// the next entry on a click. Editor thread only.

#include <string>

#include "editor/text_style.h"
#include "editor/visual_ob.h"

namespace tf {

class CPlugGui;
class ui_module;

class CMyTextLabel2 : public CVisualOb {
public:
    static constexpr int INSET = 3;
    // The text whose extent gives the preferred size.
    static constexpr const char* SIZE_SAMPLE = "8888.8";

    explicit CMyTextLabel2(ui_module& object);
    ~CMyTextLabel2() override;

    // The text shown.
    virtual std::string shown_text() const;
    TextStyle text_style() const;
    bool read_only() const;

    void OnNotify(Notifier* sender, int code, int argument) override;
    Size content_size() const override;
    void open() override;
    bool can_take_mouse() const override { return true; }
    bool character(const KeyEvent& e) override;
    bool key_down(const KeyEvent& e) override;
    void paint_self(PaintContext& dc) override;

protected:
    ui_module& object() const { return object_; }
    CPlugGui* pin(int index) const;

private:
    ui_module& object_;
    std::vector<CPlugGui*> watched_;
};

class CMyListEntry : public CMyTextLabel2 {
public:
    explicit CMyListEntry(ui_module& object);
    std::string shown_text() const override;
    void mouse_down(const MouseEvent& e) override;
    bool character(const KeyEvent&) override { return false; }
    bool key_down(const KeyEvent&) override { return false; }
};

}  // namespace tf
