/*
 * Implements the nodes of the panel tree. Each node owns its children and points to its parent,
 * and the tree's shared state is found by climbing to the root. A node outside a tree therefore
 * gets null from tree(): focus, capture and invalidation do nothing there, and defer_update runs
 * at once. Removing a node clears it and its whole subtree from the tree's focus, capture, menu,
 * tool-tip and due lists before the cut.
 */
#include "editor/visual_ob.h"

#include <algorithm>

#include "editor/paint_context.h"
#include "editor/panel_skin.h"
#include "editor/visual_tree.h"

namespace tf {

CVisualOb::~CVisualOb() {
    // Children go first, while the tree can still be found through this one.
    children_.clear();
    if (VisualTree* t = tree()) t->forget(this);
}

VisualTree* CVisualOb::tree() const {
    const CVisualOb* v = this;
    while (v->parent_) v = v->parent_;
    return v->own_tree();
}

std::string CVisualOb::tool_tip_text() const {
    if ((flags & VF_TOOL_TIP_FROM_PARENT) && parent_) return parent_->tool_tip_text();
    return {};
}

const PanelSkin& CVisualOb::skin() const { return parent_ ? parent_->skin() : PanelSkin::fallback(); }

CVisualOb& CVisualOb::add_child(std::unique_ptr<CVisualOb> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
    return *children_.back();
}

namespace {

// Once cut from its parent a subtree cannot find its tree any more, so the
// tree forgets all of it before the cut.
void forget_subtree(VisualTree& t, const CVisualOb& v) {
    t.forget(&v);
    for (const auto& c : v.children()) forget_subtree(t, *c);
}

}  // namespace

CVisualOb& CVisualOb::add_child_on_top(std::unique_ptr<CVisualOb> child) {
    child->parent_ = this;
    children_.insert(children_.begin(), std::move(child));
    return *children_.front();
}

// Returns null when `child` is not a direct child. Invalidating and forgetting come before the
// erase, while the child can still reach the tree through this object; afterwards its parent is
// cleared, so the returned subtree has no tree.
std::unique_ptr<CVisualOb> CVisualOb::remove_child(CVisualOb& child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
    if (it == children_.end()) return nullptr;
    child.invalidate();
    if (VisualTree* t = tree()) forget_subtree(*t, child);
    std::unique_ptr<CVisualOb> out = std::move(*it);
    children_.erase(it);
    out->parent_ = nullptr;
    return out;
}

void CVisualOb::clear_children() {
    while (!children_.empty()) remove_child(*children_.back());
}

// Children are tried front to back, with the point shifted into each child's coordinates, so the
// topmost hit wins; this object answers only when no child does. Example: p = (30, 20) and a child
// whose rect starts at (10, 5) give the child (20, 15).
CVisualOb* CVisualOb::hit(Point p) {
    for (const auto& c : children_) {
        if (!c->rect.contains(p)) continue;
        if (CVisualOb* h = c->hit({p.x - c->rect.left, p.y - c->rect.top})) return h;
    }
    const Rect own{0, 0, rect.width(), rect.height()};
    if (own.contains(p) && can_take_mouse() && !(flags & VF_CLICK_THROUGH)) return this;
    return nullptr;
}

void CVisualOb::defer_update() {
    if (VisualTree* t = tree()) t->defer_update(this);
    else run_due_update();
}

void CVisualOb::mouse_down(const MouseEvent& e) {
    VisualTree* t = tree();
    if (!t) return;
    // Wrapping subtraction: the window system's clock may roll over.
    const bool twice = t->had_mouse_down && e.time_ms - t->last_mouse_down_time < VisualTree::DOUBLE_CLICK_MS;
    t->had_mouse_down = true;
    t->last_mouse_down_time = e.time_ms;
    // A second press within the window goes only to double_click and does not select the object.
    if (twice) {
        double_click(e);
        return;
    }
    select();
}

void CVisualOb::wheel(const MouseEvent& e) {
    if (!parent_) return;
    MouseEvent up = e;
    up.at = {e.at.x + rect.left, e.at.y + rect.top};
    parent_->wheel(up);
}

// The old focus is cleared before its lose_focus runs, so that handler sees no focused object.
// got_focus comes last, after the tree points here.
void CVisualOb::select() {
    VisualTree* t = tree();
    if (!t || !is_focusable() || t->focused_object == this) return;
    if (CVisualOb* old = t->focused_object) {
        t->focused_object = nullptr;
        old->lose_focus();
        old->invalidate();
    }
    t->focused_object = this;
    invalidate();
    got_focus();
}

void CVisualOb::take_capture() {
    if (VisualTree* t = tree()) t->captured_object = this;
}

void CVisualOb::release_capture() {
    VisualTree* t = tree();
    if (t && t->captured_object == this) t->captured_object = nullptr;
}

Point CVisualOb::window_origin() const {
    Point o;
    for (const CVisualOb* v = this; v; v = v->parent_) {
        o.x += v->rect.left;
        o.y += v->rect.top;
    }
    return o;
}

Point CVisualOb::to_window(Point p) const {
    const Point o = window_origin();
    return {p.x + o.x, p.y + o.y};
}

void CVisualOb::paint(PaintContext& dc) {
    paint_self(dc);
    // Children are painted last to first, so the first child ends up over the rest, matching the
    // hit order.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        CVisualOb& c = **it;
        if (!dc.visible(c.rect)) continue;
        dc.save(c.rect.top_left(), c.rect);
        c.paint(dc);
        dc.restore();
    }
}

void CVisualOb::invalidate() { invalidate(Rect{0, 0, rect.width(), rect.height()}); }

void CVisualOb::invalidate(const Rect& own) {
    VisualTree* t = tree();
    if (!t) return;
    const Point o = window_origin();
    // Clipped by every ancestor: a part outside them is never shown.
    Rect r = own.offset(o.x, o.y);
    for (const CVisualOb* v = parent_; v; v = v->parent_) {
        const Point vo = v->window_origin();
        r = r.intersection(Rect{vo.x, vo.y, vo.x + v->rect.width(), vo.y + v->rect.height()});
    }
    t->invalidate(r);
}

void CVisualOb::refresh_tree() {
    if (flags & VF_REFRESHABLE) refresh();
    for (const auto& c : children_) c->refresh_tree();
}

void CVisualOb::open() {
    flags |= VF_OPEN;
    for (const auto& c : children_) c->open();
}

void CVisualOb::close() {
    for (const auto& c : children_) c->close();
    flags &= ~VF_OPEN;
}

// Both the old and the new area are invalidated, so the place the object left is repainted too; an
// unchanged rect invalidates nothing.
void CVisualOb::set_rect(const Rect& r) {
    if (r == rect) return;
    invalidate();
    rect = r;
    invalidate();
}

void CVisualOb::fit_to_content() {
    const Size s = content_size();
    set_rect(Rect::of(rect.top_left(), s));
}

}  // namespace tf
