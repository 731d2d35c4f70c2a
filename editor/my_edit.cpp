/*
 * A single-line UTF-8 text box, either bound to a parameter or holding its own text. Typing
 * changes only text_ and sets modified_. commit writes the text, cut to MAX_CHARACTERS characters,
 * to the parameter inside one gesture; revert or a later value_changed restores the parameter's
 * text. Caret and anchor are byte offsets kept on character boundaries, and the selection lies
 * between them. scroll_ shifts the painted text so that the caret stays inside the text area.
 */
#include "editor/my_edit.h"

#include <algorithm>

#include "base/pin_types.h"
#include "editor/paint_context.h"
#include "editor/panel_skin.h"

namespace tf {

namespace {

constexpr std::uint32_t SELECTION_COLOUR = 0x35598F;

// A UTF-8 continuation byte has the pattern 10xxxxxx; any other byte starts a character.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Steps past the character that starts at i; at or past the end it returns the size. For a
// two-byte character at offset 1, it returns 3.
std::size_t next_boundary(const std::string& s, std::size_t i) {
    if (i >= s.size()) return s.size();
    ++i;
    while (i < s.size() && continuation(s[i])) ++i;
    return i;
}

// Steps back to the start of the character before i; 0 stays 0.
std::size_t previous_boundary(const std::string& s, std::size_t i) {
    if (i == 0) return 0;
    --i;
    while (i > 0 && continuation(s[i])) --i;
    return i;
}

int count_characters(const std::string& s) {
    int n = 0;
    for (char c : s)
        if (!continuation(c)) ++n;
    return n;
}

// Picks 1 to 4 bytes by the code point's range. Its only caller first filters the value through
// typeable.
std::string utf8_of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Refuses control characters below 0x20, DEL, surrogate halves and values beyond 0x10FFFF.
bool typeable(char32_t c) { return c >= 0x20 && c != 0x7F && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

}  // namespace

// The cut falls at the byte where character number max_characters + 1 starts, so no character is
// split. For example, "abc" with 2 gives "ab", and a text that fits comes back whole.
std::string first_characters(const std::string& utf8, int max_characters) {
    int n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i)
        if (!continuation(utf8[i]) && n++ == max_characters) return utf8.substr(0, i);
    return utf8;
}

// A characters value of 0 or less picks the default for the kind. bound_ routes read_only, commit
// and revert through the parameter.
CMyEdit::CMyEdit(generic_parameter& parameter, Kind kind, int characters)
    : kind_(kind), characters_(characters > 0 ? characters : kind == NUMBER_KIND ? NUMBER_CHARACTERS : TEXT_CHARACTERS),
      bound_(true) {
    watch(&parameter);
}

// An unbound box owns its text; original_ is what revert returns to.
CMyEdit::CMyEdit(std::string text, int characters)
    : kind_(TEXT_KIND), characters_(characters > 0 ? characters : TEXT_CHARACTERS) {
    set_text(std::move(text));
}

// When unbound, or once the parameter is gone, the box's own text stands.
std::string CMyEdit::parameter_text() const {
    const generic_parameter* p = watched();
    if (!p) return text_;
    // A list's number is its value itself (the display text would be the
    // nearest entry's label, wrong for a value outside the range).
    if (kind_ == TEXT_KIND || p->data_type() == PT_ENUM) return p->value_text();
    return p->display_text();
}

void CMyEdit::set_text(std::string text) {
    text_ = std::move(text);
    original_ = text_;
    modified_ = false;
    scroll_ = 0;
    // A focused box keeps all selected; any other shows the text's beginning.
    caret_ = has_focus() ? text_.size() : 0;
    anchor_ = 0;
    keep_caret_visible();
    invalidate();
}

void CMyEdit::value_changed() {
    // The user's typing wins until it is committed or reverted.
    if (modified_) return;
    std::string now = parameter_text();
    if (now == text_) return;
    set_text(std::move(now));
}

// An unbound box is editable unless read_only_ is set. A bound one is also read-only once its
// parameter is gone, or when the parameter can't be edited as text.
bool CMyEdit::read_only() const {
    if (read_only_) return true;
    if (!bound_) return false;
    const generic_parameter* p = watched();
    return !p || !p->editable_as_text();
}

void CMyEdit::select_all() {
    anchor_ = 0;
    caret_ = text_.size();
    keep_caret_visible();
    invalidate();
}

// even_unmodified forces the write when nothing was typed.
void CMyEdit::commit(bool even_unmodified) {
    if (!modified_ && !even_unmodified) return;
    modified_ = false;
    const std::string out = first_characters(text_, MAX_CHARACTERS);
    if (bound_) {
        if (generic_parameter* p = watched()) {
            // A typed value is one edit for the host, made when it is committed.
            const GestureScope edit(p);
            p->set_value_text(out);
        }
        // The parameter may have taken the text its own way (or not at all).
        value_changed();
    } else {
        // Unbound: the committed text becomes what Escape returns to.
        original_ = text_;
    }
    // Last: the callback may do anything, even take this box away.
    if (on_commit) {
        // A copy is called, so the callback stays alive even if it replaces on_commit or destroys
        // the box.
        const auto report = on_commit;
        report(out);
    }
}

void CMyEdit::revert() {
    modified_ = false;
    // A bound box with a live parameter returns to the parameter's current text; otherwise it
    // returns to the last set or committed text.
    set_text(bound_ && watched() ? parameter_text() : original_);
}

Size CMyEdit::content_size() const {
    const TextStyle style = edit_style();
    return {characters_ * average_char_width(style) + 2 * (MARGIN + BORDER), font_height(style) + 2 * BORDER + 2};
}

Rect CMyEdit::text_area() const {
    return {BORDER + MARGIN, BORDER, rect.width() - BORDER - MARGIN, rect.height() - BORDER};
}

int CMyEdit::x_of(std::size_t offset) const {
    if (offset == 0 || text_.empty()) return 0;
    return text_extent(std::string_view(text_).substr(0, offset), edit_style()).width;
}

// Shifts x by scroll_ into text coordinates, then measures each prefix to find the nearest
// boundary. With 10-pixel characters, x 14 gives offset 1 (14 < 15) and x 16 gives 2. A point past
// the end gives the size.
std::size_t CMyEdit::offset_at(int x) const {
    x += scroll_;
    std::size_t best = 0;
    int left = 0;
    for (std::size_t i = 0; i < text_.size();) {
        const std::size_t next = next_boundary(text_, i);
        const int right = x_of(next);
        // Past the middle of a character: the caret goes after it.
        if (x < (left + right + 1) / 2) return i;
        best = next;
        left = right;
        i = next;
    }
    return best;
}

// Scrolls just enough that the caret's x lies within width - 1 pixels. For example, with width
// 100, a caret at 150 and scroll 0, scroll becomes 51, so the caret paints at 99.
void CMyEdit::keep_caret_visible() {
    const int width = text_area().width();
    // A box with no room for text shows it unscrolled.
    if (width <= 0) {
        scroll_ = 0;
        return;
    }
    const int at = x_of(caret_);
    if (at - scroll_ > width - 1) scroll_ = at - width + 1;
    if (at < scroll_) scroll_ = at;
    // No empty room right of the text while some of it is hidden on the left.
    const int whole = x_of(text_.size());
    scroll_ = std::clamp(scroll_, 0, std::max(0, whole - width + 1));
}

void CMyEdit::move_caret(std::size_t to, bool extend) {
    caret_ = std::min(to, text_.size());
    // Without extend the anchor follows the caret, and the selection collapses.
    if (!extend) anchor_ = caret_;
    keep_caret_visible();
    invalidate();
}

void CMyEdit::changed_by_user() {
    modified_ = true;
    keep_caret_visible();
    invalidate();
}

void CMyEdit::erase_selection() {
    if (!has_selection()) return;
    const std::size_t from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
    text_.erase(from, to - from);
    caret_ = anchor_ = from;
}

void CMyEdit::insert(const std::string& utf8) {
    const std::size_t from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
    const std::string selected = text_.substr(from, to - from);
    // An insert that would pass MAX_CHARACTERS characters is refused whole, not cut. The selection
    // it replaces counts as freed room.
    if (count_characters(text_) - count_characters(selected) + count_characters(utf8) > MAX_CHARACTERS) return;
    erase_selection();
    text_.insert(caret_, utf8);
    caret_ += utf8.size();
    anchor_ = caret_;
    changed_by_user();
}

void CMyEdit::got_focus() { select_all(); }

void CMyEdit::lose_focus() {
    dragging_ = false;
    release_capture();
    // Commits before the caret and scroll are reset.
    commit();
    // Back to the beginning, as the box shows text it is given.
    caret_ = anchor_ = 0;
    scroll_ = 0;
    invalidate();
}

void CMyEdit::mouse_down(const MouseEvent& e) {
    const bool was_focused = has_focus();
    double_clicked_ = false;
    // Selects this box (and so, the first time, all of its text) or makes a double click.
    CVisualOb::mouse_down(e);
    // A click that only focused the box, a double click, or a click after which the box is not
    // focused keeps the selection as it stands. Only a click in a box already focused places the
    // caret; Shift extends from the anchor.
    if (!was_focused || double_clicked_ || !has_focus()) return;
    move_caret(offset_at(e.at.x - text_area().left), (e.modifiers & MOD_SHIFT) != 0);
    dragging_ = true;
    take_capture();
}

void CMyEdit::mouse_move(const MouseEvent& e) {
    if (dragging_) move_caret(offset_at(e.at.x - text_area().left), true);
}

void CMyEdit::mouse_up(const MouseEvent&) {
    dragging_ = false;
    release_capture();
}

void CMyEdit::double_click(const MouseEvent&) {
    double_clicked_ = true;
    select();
    select_all();
}

bool CMyEdit::key_down(const KeyEvent& e) {
    const bool shift = (e.modifiers & MOD_SHIFT) != 0;
    switch (e.key) {
        case Key::ENTER:
            // Ends the typing; the panel then moves the focus on.
            commit();
            // Returning false passes Enter on after the commit.
            return false;
        case Key::ESCAPE: revert(); return true;
        case Key::LEFT:
            // With a selection and no Shift, the selection collapses to its start instead of the
            // caret moving.
            if (has_selection() && !shift)
                move_caret(std::min(caret_, anchor_), false);
            else
                move_caret(previous_boundary(text_, caret_), shift);
            return true;
        case Key::RIGHT:
            if (has_selection() && !shift)
                move_caret(std::max(caret_, anchor_), false);
            else
                move_caret(next_boundary(text_, caret_), shift);
            return true;
        case Key::HOME: move_caret(0, shift); return true;
        case Key::END: move_caret(text_.size(), shift); return true;
        case Key::BACKSPACE:
        case Key::DELETE:
            if (read_only()) return true;
            // With no selection, the character before the caret (Backspace) or after it (Delete)
            // becomes the selection. At the start or end the selection stays empty, and nothing
            // changes.
            if (!has_selection()) {
                if (e.key == Key::BACKSPACE)
                    anchor_ = previous_boundary(text_, caret_);
                else
                    anchor_ = next_boundary(text_, caret_);
            }
            if (!has_selection()) return true;
            erase_selection();
            changed_by_user();
            return true;
        default: break;
    }
    // Control with a or A selects all the text.
    if ((e.modifiers & MOD_CONTROL) && (e.character == U'a' || e.character == U'A')) {
        select_all();
        return true;
    }
    return false;
}

bool CMyEdit::character(const KeyEvent& e) {
    // Keys typed with Control or Alt are left to others. A read-only box still consumes a typeable
    // character without changing.
    if ((e.modifiers & (MOD_CONTROL | MOD_ALT)) || !typeable(e.character)) return false;
    if (!read_only()) insert(utf8_of(e.character));
    return true;
}

void CMyEdit::paint_self(PaintContext& dc) {
    const Rect box = Rect::of({}, rect.size());
    const TextStyle skin_style = skin().style("control_edit");
    // A negative skin background falls back to FIELD_COLOUR; read-only overrides either colour.
    std::uint32_t field = skin_style.background >= 0 ? static_cast<std::uint32_t>(skin_style.background) : FIELD_COLOUR;
    if (read_only()) field = READ_ONLY_FIELD_COLOUR;
    const bool focused = has_focus();
    dc.fill_rect(box, field);
    dc.frame_rect(box, focused ? FOCUS_COLOUR : FRAME_COLOUR);
    const Rect area = text_area();
    if (area.empty()) return;
    const TextStyle style = edit_style();
    // Clips to the text area, so text that is scrolled out stays hidden.
    dc.save({0, 0}, area);
    if (focused && has_selection()) {
        const int from = x_of(std::min(caret_, anchor_)), to = x_of(std::max(caret_, anchor_));
        dc.fill_rect({area.left + from - scroll_, area.top, area.left + to - scroll_, area.bottom}, SELECTION_COLOUR);
    }
    const int left = area.left - scroll_;
    // The text is laid out from left, which is shifted by scroll_, in a rect two pixels wider than
    // the text.
    dc.text({left, area.top, left + x_of(text_.size()) + 2, area.bottom}, text_, style);
    if (focused) {
        // The caret is a one-pixel bar held inside the area's right edge.
        const int x = std::min(left + x_of(caret_), area.right - 1);
        dc.fill_rect({x, area.top + 1, x + 1, area.bottom - 1}, style.colour);
    }
    dc.restore();
}

}  // namespace tf
