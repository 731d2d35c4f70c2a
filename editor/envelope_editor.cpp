

/*
 * Draws and edits the envelope held by a Ctl_Env_Edit, listening to it for value changes and
 * deletion. place maps a point to pixels inside a MARGIN border, scaling time across time_span and
 * level from 1 at the top to 0 at the bottom; point_at and segment_at run that mapping backwards
 * for hit tests. A drag copies the editor's points into dragged_ and freezes the time span, so the
 * scale holds still even while the last point moves; each accepted move is stored back through the
 * editor. Menu commands edit a fresh copy of the points and store it only when the edit reports a
 * change.
 */
#include "document/self_drawing_controls.h"
#include "editor/envelope_editor.h"
#include "editor/graph_area_colours.h"
#include "editor/paint_context.h"
#include "editor/visual_tree.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tf {

using graph_area::BACKGROUND;
using graph_area::GRID;

// Listening lets value changes repaint and deletion clear editor_; the destructor unregisters only
// while editor_ is still set.
CMyEnvEditCtrl::CMyEnvEditCtrl(Ctl_Env_Edit& editor) : editor_(&editor) {
    set_document_object(&editor);
    editor_->add_listener(this);
}

CMyEnvEditCtrl::~CMyEnvEditCtrl() {
    if (editor_) editor_->remove_listener(this);
}

// Value changes are ignored during a drag because shown() then draws dragged_, and store() has
// already repainted.
void CMyEnvEditCtrl::OnNotify(Notifier* sender, int code, int) {
    if (sender != editor_) return;
    // Once editor_ is null, every handler that needs it returns early and can_take_mouse turns
    // false.
    if (code == NOTE_DELETED) editor_ = nullptr;
    else if (code == NOTE_VALUE_CHANGED && selected_ < 0) invalidate();
}

EnvelopePoints CMyEnvEditCtrl::shown() const {
    if (selected_ >= 0) return dragged_;
    return editor_ ? editor_->points() : EnvelopePoints();
}

// With no drag the span is the last point's time, clamped to at least 0.01 so place never divides
// by zero; points ending at time 0 still give a span of 0.01.
float CMyEnvEditCtrl::time_span(const EnvelopePoints& points) const {
    if (selected_ >= 0) return drag_span_;
    const float last = points.count() > 0 ? points.points().back().time : 0.0f;
    return std::max(last, 0.01f);
}

// Example: a rect 108 pixels wide gives w = 100, so a point at time 0.5 with span 2 lands at x = 4
// + 25 = 29. Width and height are clamped to 1 so a tiny rect still gives a finite scale.
Point CMyEnvEditCtrl::place(const EnvEditPoint& p) const {
    const EnvelopePoints pts = shown();
    const double w = std::max(rect.width() - 2 * MARGIN, 1);
    const double h = std::max(rect.height() - 2 * MARGIN, 1);
    return {MARGIN + static_cast<int>(std::lround(p.time / time_span(pts) * w)),
            MARGIN + static_cast<int>(std::lround((1.0 - p.level) * h))};
}

// Searching from last to first means that where points overlap, the one drawn last wins; a hit is
// a square of side 2 × HIT_RADIUS + 1 around the drawn point.
int CMyEnvEditCtrl::point_at(Point p) const {
    const EnvelopePoints pts = shown();
    for (int i = pts.count() - 1; i >= 0; --i) {
        const Point q = place(pts.points()[static_cast<std::size_t>(i)]);
        if (std::abs(p.x - q.x) <= HIT_RADIUS && std::abs(p.y - q.y) <= HIT_RADIUS) return i;
    }
    return -1;
}

// Segment i runs from point i-1 (or from the origin for i = 0) to point i, so the first point at
// or right of p names it; with no points the loop is skipped and count() - 1 gives -1.
int CMyEnvEditCtrl::segment_at(Point p) const {
    const EnvelopePoints pts = shown();
    for (int i = 0; i < pts.count(); ++i)
        if (p.x <= place(pts.points()[static_cast<std::size_t>(i)]).x) return i;
    return pts.count() - 1;
}

void CMyEnvEditCtrl::store(const EnvelopePoints& points) {
    if (editor_) editor_->store_points(points);
    invalidate();
}

// Only a press on a point starts a drag. The span is taken before selected_ is set, because once
// selected_ >= 0 time_span returns drag_span_ instead of measuring.
void CMyEnvEditCtrl::mouse_down(const MouseEvent& e) {
    if (!editor_) return;
    const int hit = point_at(e.at);
    if (hit < 0) return;
    dragged_ = editor_->points();
    drag_span_ = time_span(dragged_);
    selected_ = hit;
    take_capture();
    invalidate();
}

// Inverse of place, using the frozen span; the values are passed on unclamped, and only a move
// that move_point reports as made is stored and repainted.
void CMyEnvEditCtrl::mouse_move(const MouseEvent& e) {
    if (selected_ < 0 || !editor_) return;
    const float w = static_cast<float>(std::max(rect.width() - 2 * MARGIN, 1));
    const float h = static_cast<float>(std::max(rect.height() - 2 * MARGIN, 1));
    const float time = static_cast<float>(e.at.x - MARGIN) / w * drag_span_;
    const float level = 1.0f - static_cast<float>(e.at.y - MARGIN) / h;
    if (dragged_.move_point(selected_, time, level)) store(dragged_);
}

// Clearing selected_ makes shown() and time_span read the editor's points again.
void CMyEnvEditCtrl::mouse_up(const MouseEvent&) {
    if (selected_ < 0) return;
    selected_ = -1;
    release_capture();
    invalidate();
}

// The menu uses the tree's last mouse-down, turned from window to own pixels by subtracting
// window_origin.
void CMyEnvEditCtrl::add_menu_items(std::vector<MenuItem>& items) {
    const VisualTree* t = tree();
    if (!t) return;
    const Point o = window_origin();
    menu_items_at({t->last_mouse_down.x - o.x, t->last_mouse_down.y - o.y}, items);
}

// A segment of -1 (no points) adds no items at all.
void CMyEnvEditCtrl::menu_items_at(Point at, std::vector<MenuItem>& items) const {
    if (!editor_) return;
    const int segment = segment_at(at);
    if (segment < 0) return;
    const auto item = [&](int id, const char* text, bool checked) {
        MenuItem m;
        m.id = id;
        m.text = text;
        m.checked = checked;
        items.push_back(std::move(m));
    };
    // Only a segment with a predecessor can go.
    if (segment > 0) item(Ctl_Env_Edit::CMD_DEL_SEGMENT, "Del Segment", false);
    item(Ctl_Env_Edit::CMD_INS_SEGMENT, "Ins Segment", false);
    item(Ctl_Env_Edit::CMD_SUSTAIN_SEG, "Sustain Seg", editor_->points().sustain() == segment);
}

// The edit works on a copy, so an unknown id or an edit that reports no change leaves the editor
// untouched.
void CMyEnvEditCtrl::command(int id, Point at) {
    if (!editor_) return;
    const int segment = segment_at(at);
    EnvelopePoints points = editor_->points();
    bool changed = false;
    switch (id) {
        case Ctl_Env_Edit::CMD_DEL_SEGMENT: changed = points.delete_segment(segment); break;
        case Ctl_Env_Edit::CMD_INS_SEGMENT: changed = points.insert_segment(segment); break;
        case Ctl_Env_Edit::CMD_SUSTAIN_SEG: changed = points.toggle_sustain(segment); break;
        default: return;
    }
    if (changed) store(points);
}

// Lines run from the origin through each point in order; the markers are drawn only after all
// lines, so no line covers them. The sustain point is filled and the others are outlined.
void CMyEnvEditCtrl::paint_self(PaintContext& dc) {
    const Rect box = Rect::of({}, rect.size());
    dc.fill_rect(box, BACKGROUND);
    dc.frame_rect(box, GRID);
    const EnvelopePoints pts = shown();
    Point from = place({});
    for (int i = 0; i < pts.count(); ++i) {
        const Point to = place(pts.points()[static_cast<std::size_t>(i)]);
        dc.line(from.x + 0.5, from.y + 0.5, to.x + 0.5, to.y + 0.5, LINE_COLOUR);  // pixel centres
        from = to;
    }
    for (int i = 0; i < pts.count(); ++i) {
        const Point q = place(pts.points()[static_cast<std::size_t>(i)]);
        const Rect mark{q.x - 3, q.y - 3, q.x + 3, q.y + 3};
        if (i == pts.sustain()) dc.fill_rect(mark, SUSTAIN_COLOUR);
        else dc.frame_rect(mark, LINE_COLOUR);
    }
}

}  // namespace tf
