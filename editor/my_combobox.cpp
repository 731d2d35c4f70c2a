#include "editor/my_combobox.h"

#include <algorithm>
#include <cstdlib>

#include "base/enum_list.h"
#include "editor/paint_context.h"
#include "editor/visual_tree.h"

namespace tf {

namespace {
// A list text may come from a patch: the menu shows at most this many entries.
constexpr int MAX_ENTRIES = 2000;
}  // namespace

CMyCombobox::CMyCombobox(generic_parameter& parameter, int characters)
    : characters_(characters > 0 ? characters : DEFAULT_CHARACTERS) {
    watch(&parameter);  // fills the list through value_changed
}

void CMyCombobox::refill() {
    entries_.clear();
    if (const generic_parameter* p = watched()) {
        it_enum_list it(p->enum_list());
        for (it.First(); !it.IsDone() && static_cast<int>(entries_.size()) < MAX_ENTRIES; it.Next())
            entries_.push_back({it.Current().value, it.Current().label});
    }
    reselect();
}

void CMyCombobox::reselect() {
    int now = entries_.empty() ? -1 : 0;
    if (const generic_parameter* p = watched()) {
        const int value = std::atoi(p->value_text().c_str());
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].value == value) {
                now = static_cast<int>(i);
                break;
            }
    }
    if (now == selection_) return;
    selection_ = now;
    invalidate();
}

void CMyCombobox::value_changed() {
    // The first report (from watch) comes before any list was read.
    if (entries_.empty()) refill();
    else reselect();
}

void CMyCombobox::list_changed(int) {
    refill();
    invalidate();
}

std::string CMyCombobox::shown_text() const {
    return selection_ >= 0 ? entries_[static_cast<std::size_t>(selection_)].text : std::string();
}

void CMyCombobox::choose(int index) {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return;
    if (generic_parameter* p = watched()) {
        // The choice arrives from the menu after the click: an edit of its own.
        const GestureScope edit(p);
        p->set_value_text(std::to_string(entries_[static_cast<std::size_t>(index)].value));
    }
}

void CMyCombobox::open_list() {
    VisualTree* t = tree();
    if (!t || !t->services || entries_.empty()) return;
    // Menu ids start at 1 (0 marks a separator); an entry's value may be 0 or negative.
    std::vector<MenuItem> items;
    items.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i)
        items.push_back({static_cast<int>(i) + 1, entries_[i].text, static_cast<int>(i) == selection_, true});
    const auto alive = life();
    t->services->show_menu(to_window({0, rect.height()}), items, [alive](int id) {
        if (const auto self = alive.lock()) static_cast<CMyCombobox*>(*self)->choose(id - 1);
    });
}

Size CMyCombobox::content_size() const {
    const TextStyle style = edit_style();
    const int height = font_height(style) + 4 * EDGE;
    // The drop-down arrow's button comes on top of the text's room.
    return {characters_ * average_char_width(style) + height, height};
}

void CMyCombobox::mouse_down(const MouseEvent& e) {
    CVisualOb::mouse_down(e);
    select();
    open_list();
}

bool CMyCombobox::key_down(const KeyEvent& e) {
    switch (e.key) {
        case Key::UP:
            if (selection_ > 0) choose(selection_ - 1);
            return true;
        case Key::DOWN:
            if (selection_ + 1 < static_cast<int>(entries_.size())) choose(selection_ + 1);
            return true;
        case Key::ENTER:
            // Keeps Enter: the list opens instead of the focus moving on.
            open_list();
            return true;
        default: return false;
    }
}

bool CMyCombobox::character(const KeyEvent& e) {
    if (e.character != U' ') return false;
    open_list();
    return true;
}

void CMyCombobox::paint_self(PaintContext& dc) {
    const Rect box = Rect::of({}, rect.size());
    const int h = box.height();
    const Rect button{box.right - h, 0, box.right, h};
    dc.fill_rect(box, FIELD_COLOUR);
    dc.fill_rect(button, FACE_COLOUR);
    dc.frame_rect(box, has_focus() ? FOCUS_COLOUR : FRAME_COLOUR);
    const TextStyle style = edit_style();
    dc.text({EDGE + 1, 1, button.left - 1, h - 1}, shown_text(), style);
    // The drop-down arrow.
    const int size = std::max(2, h / 5), cx = button.left + h / 2, top = (h - size) / 2;
    for (int row = 0; row < size; ++row)
        dc.fill_rect({cx - (size - 1 - row), top + row, cx + (size - row), top + row + 1}, style.colour);
}

}  // namespace tf
