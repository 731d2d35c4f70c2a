/*
 * Implements the in-panel path prompt: show_over puts a PathEntryBox on top of the tree, sizes it
 * to cover that parent, lays out a centred frame and selects the edit's text. Enter calls accept,
 * Escape or a press outside the frame calls give_up; both only record the outcome and ask for a
 * deferred update. run_due_update then removes the box and, for an accepted non-empty path, calls
 * the callback, so the box is not destroyed inside its own key or mouse handler.
 */
#include "editor/path_entry_box.h"

#include <algorithm>
#include <memory>

#include "editor/my_edit.h"
#include "editor/paint_context.h"
#include "editor/panel_overlay.h"
#include "editor/panel_skin.h"

namespace tf {

namespace {

constexpr const char* TITLE_FONT = "control_label";
constexpr const char* HINT = "Enter: OK    Escape: cancel";

// The box's edit: Enter accepts whatever it holds, Escape gives up.
class PathEdit final : public CMyEdit {
public:
    PathEdit(PathEntryBox& box, std::string start) : CMyEdit(std::move(start), PathEntryBox::PATH_CHARACTERS), box_(box) {}

    bool key_down(const KeyEvent& e) override {
        if (e.key == Key::ENTER) {
            box_.accept(text());
            return true;
        }
        if (e.key == Key::ESCAPE) {
            box_.give_up();
            return true;
        }
        return CMyEdit::key_down(e);
    }

private:
    PathEntryBox& box_;
};

}  // namespace

PathEntryBox::PathEntryBox(std::string title, std::string start, Chosen chosen)
    : title_(std::move(title)), chosen_(std::move(chosen)) {
    auto edit = std::make_unique<PathEdit>(*this, std::move(start));
    edit_ = edit.get();
    add_child(std::move(edit));
}

PathEntryBox& PathEntryBox::show_over(CVisualOb& from, std::string title, std::string start, Chosen chosen) {
    auto& box = add_over_panel(from, std::make_unique<PathEntryBox>(std::move(title), std::move(start), std::move(chosen)));
    // The box covers its parent's whole area, so hit claims every press there.
    box.set_rect(Rect::of({}, box.parent()->rect.size()));
    box.lay_out();
    box.edit_->select();
    box.invalidate();
    return box;
}

void PathEntryBox::lay_out() {
    const TextStyle style = skin().style(TITLE_FONT);
    const Size title = text_extent(title_.empty() ? " " : title_, style);
    const Size hint = text_extent(HINT, style);
    edit_->fit_to_content();
    const Size field = edit_->rect.size();
    const Size room = rect.size();
    // The frame fits the widest of title, hint and field plus margins but never exceeds the room:
    // widest 300 in a 200-wide panel gives 200.
    const int width = std::min(std::max({title.width, hint.width, field.width}) + 2 * MARGIN, std::max(room.width, 1));
    const int height = title.height + field.height + hint.height + 4 * MARGIN;
    // Centred; when the frame is taller than the room its top stays at 0.
    frame_ = Rect::of({(room.width - width) / 2, std::max((room.height - height) / 2, 0)}, {width, height});
    const int field_top = frame_.top + MARGIN + title.height + MARGIN;
    // The field is cut to the frame's inner width when the frame was narrowed.
    edit_->set_rect(Rect::of({frame_.left + MARGIN, field_top}, {std::min(field.width, width - 2 * MARGIN), field.height}));
}

CVisualOb* PathEntryBox::hit(Point p) {
    if (!Rect::of({}, rect.size()).contains(p)) return nullptr;
    // Presses in the edit go to it; the rest of the cover belongs to the box, so nothing
    // underneath gets them.
    if (edit_->rect.contains(p)) return edit_;
    return this;
}

void PathEntryBox::mouse_down(const MouseEvent& e) {
    // A press outside the frame gives up; inside it, the edit keeps the focus.
    if (!frame_.contains(e.at)) give_up();
}

bool PathEntryBox::key_down(const KeyEvent& e) {
    if (e.key != Key::ESCAPE) return false;
    give_up();
    return true;
}

void PathEntryBox::accept(const std::string& path) {
    if (path.empty()) return;  // nothing to hand on yet
    accepted_ = true;
    path_ = path;
    defer_update();
}

void PathEntryBox::give_up() {
    accepted_ = false;
    defer_update();
}

void PathEntryBox::run_due_update() {
    // The box leaves first; the callback may open another one.
    Chosen chosen = std::move(chosen_);
    const bool accepted = accepted_;
    // Copies are taken because leave_panel destroys this box and its members.
    const std::string path = path_;
    leave_panel(*this);  // destroys this box
    if (accepted && chosen) chosen(path);
}

void PathEntryBox::paint_self(PaintContext& dc) {
    const PanelSkin& s = skin();
    const TextStyle style = s.style(TITLE_FONT);
    dc.rounded_rect(frame_, 6.0, s.window_colour(), style.colour);
    const Size title = text_extent(title_.empty() ? " " : title_, style);
    dc.text({frame_.left + MARGIN, frame_.top + MARGIN, frame_.right - MARGIN, frame_.top + MARGIN + title.height}, title_,
            style);
    // The hint goes below the edit as lay_out placed it.
    const int hint_top = edit_->rect.bottom + MARGIN;
    const Size hint = text_extent(HINT, style);
    dc.text({frame_.left + MARGIN, hint_top, frame_.right - MARGIN, hint_top + hint.height}, HINT, style);
}

}  // namespace tf
