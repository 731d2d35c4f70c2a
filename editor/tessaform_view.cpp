#include "editor/tessaform_view.h"

#include <cairo.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "editor/paint_context.h"
#include "editor/panel_skin.h"

namespace tf {

CTessaformViewBase::CTessaformViewBase(int view_kind) : view_kind_(view_kind) {
    flags |= VF_TOP_VIEW;
    tile_surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(tile_.data()),
                                                       CAIRO_FORMAT_RGB24, TILE, TILE, TILE * 4);
}

CTessaformViewBase::~CTessaformViewBase() {
    // A window closed while the mouse holds a control still ends the edit.
    held_.end();
    // The tree's state lives here: the children leave while it still exists.
    clear_children();
    cairo_surface_destroy(tile_surface_);
}

void CTessaformViewBase::set_content(std::unique_ptr<CVisualOb> view) {
    clear_children();
    if (!view) return;
    view->rect = Rect::of({}, view->rect.size());
    add_child(std::move(view));
    invalidate();
}

void CTessaformViewBase::attach(WindowServices* services) {
    // An offscreen render attaches no services: the tree opens all the same.
    tree_.services = services;
    if (!is_open()) open();
    invalidate();
}

void CTessaformViewBase::refresh_displays() {
    // A panel rebuilt since the last event is brought up to date first, so
    // that no refresh reaches an object about to go.
    run_due_updates();
    if (is_open()) refresh_tree();
}

void CTessaformViewBase::run_due_updates() {
    // An update may ask for more (a rebuilt panel's sub panels); the tree
    // forgets objects as they go, so each is taken fresh.
    for (int guard = 0; guard < 10000; ++guard) {
        CVisualOb* v = tree_.take_due_update();
        if (!v) return;
        v->run_due_update();
    }
}

Rect CTessaformViewBase::take_dirty() {
    run_due_updates();
    return tree_.take_dirty();
}

void CTessaformViewBase::paint(const Rect& area, const TileSink& out) {
    // Widgets know their size once open: a render without a window opens the tree too.
    if (!is_open()) open();
    run_due_updates();
    const Rect todo = area.intersection(Rect::of({}, rect.size()));
    if (todo.empty()) return;
    // Tiles sit on multiples of the tile size, so a region painted twice is
    // painted the same way both times.
    const int first_x = todo.left - (todo.left % TILE);
    const int first_y = todo.top - (todo.top % TILE);
    for (int y = first_y; y < todo.bottom; y += TILE) {
        for (int x = first_x; x < todo.right; x += TILE) {
            const Rect tile_area = Rect{x, y, x + TILE, y + TILE}.intersection(todo);
            if (tile_area.empty()) continue;
            {
                // The tile's pixel (0, 0) is tile_area's corner.
                PaintContext dc(tile_.data(), TILE, tile_area, tile_surface_);
                dc.fill_rect(Rect::of({}, rect.size()), skin().window_colour());
                CVisualOb::paint(dc);
            }
            // cairo leaves the unused top byte of its pixels undefined; the
            // tile goes out as plain 0x00RRGGBB words.
            for (int row = 0; row < tile_area.height(); ++row)
                for (int col = 0; col < tile_area.width(); ++col) tile_[row * TILE + col] &= 0xFFFFFF;
            ++tiles_painted_;
            out(tile_area, tile_.data(), TILE);
        }
    }
}

MouseEvent CTessaformViewBase::local(const MouseEvent& e, const CVisualOb& target) {
    MouseEvent l = e;
    const Point o = target.window_origin();
    l.at = {e.at.x - o.x, e.at.y - o.y};
    return l;
}

void CTessaformViewBase::HeldGesture::begin(generic_parameter* p) {
    end();
    if (!p) return;
    watch(p);
    p->begin_gesture();
}

void CTessaformViewBase::HeldGesture::end() {
    generic_parameter* p = watched();
    if (!p) return;
    watch(nullptr);
    p->end_gesture();
}

void CTessaformViewBase::mouse(const MouseEvent& e) {
    route_mouse(e);
    // The edit a press began ends when the button comes up, wherever it does.
    if (e.kind == MouseEvent::UP) held_.end();
}

void CTessaformViewBase::deliver(CVisualOb& target, const MouseEvent& e) {
    switch (e.kind) {
        case MouseEvent::DOWN:
            if (e.button != MouseEvent::LEFT) break;
            held_.begin(target.gesture_parameter());
            target.mouse_down(local(e, target));
            break;
        case MouseEvent::UP: target.mouse_up(local(e, target)); break;
        case MouseEvent::MOVE: target.mouse_move(local(e, target)); break;
        case MouseEvent::WHEEL: {
            const GestureScope turn(held_.watched() ? nullptr : target.gesture_parameter());
            target.wheel(local(e, target));
            break;
        }
    }
}

void CTessaformViewBase::route_mouse(const MouseEvent& e) {
    if (CVisualOb* c = tree_.captured_object) {
        // A captured object has the mouse to itself; no menu meanwhile.
        deliver(*c, e);
        return;
    }
    const Point p{e.at.x - rect.left, e.at.y - rect.top};
    CVisualOb* target = nullptr;
    for (const auto& child : children_)
        if (child->rect.contains(p) && (target = child->hit({p.x - child->rect.left, p.y - child->rect.top}))) break;
    if (e.kind == MouseEvent::DOWN && e.button == MouseEvent::RIGHT) {
        context_menu(e);
        return;
    }
    if (e.kind == MouseEvent::MOVE) update_tool_tip(target, e.at);
    if (e.kind == MouseEvent::DOWN && e.button == MouseEvent::LEFT) tree_.last_mouse_down = e.at;
    if (!target) {
        // A click on nothing takes the focus away from whatever had it.
        if (e.kind == MouseEvent::DOWN && tree_.focused_object) {
            CVisualOb* old = tree_.focused_object;
            tree_.focused_object = nullptr;
            old->lose_focus();
            old->invalidate();
        }
        return;
    }
    deliver(*target, e);
}

void CTessaformViewBase::update_tool_tip(CVisualOb* under, Point at) {
    if (!tree_.services) return;
    std::string text;
    if (under && (under->flags & VF_HAS_TOOL_TIP)) text = under->tool_tip_text();
    const CVisualOb* owner = text.empty() ? nullptr : under;
    if (owner == tree_.tool_tip_owner) return;
    tree_.tool_tip_owner = owner;
    // Below the pointer, clear of the cursor; an empty text hides the tip.
    tree_.services->show_tool_tip({at.x, at.y + 20}, text);
}

void CTessaformViewBase::context_menu(const MouseEvent& e) {
    const Point p{e.at.x - rect.left, e.at.y - rect.top};
    CVisualOb* target = nullptr;
    for (const auto& child : children_)
        if (child->rect.contains(p) && (target = child->hit({p.x - child->rect.left, p.y - child->rect.top}))) break;
    if (!target) target = children_.empty() ? nullptr : children_.front().get();
    if (!target) return;
    tree_.last_mouse_down = e.at;
    tree_.menu_target = target;
    target->select();
    // Objects flagged for it let their parent fill the menu.
    CVisualOb* filler = target;
    while ((filler->flags & VF_FORWARD_MENU) && filler->parent()) filler = filler->parent();
    std::vector<MenuItem> items;
    filler->add_menu_items(items);
    if (items.empty() || !tree_.services) {
        tree_.menu_target = nullptr;
        return;
    }
    tree_.menu_target = filler;
    tree_.services->show_menu(e.at, items, [this](int id) {
        CVisualOb* t = tree_.menu_target;
        tree_.menu_target = nullptr;
        if (!t) return;
        const Point o = t->window_origin();
        t->command(id, {tree_.last_mouse_down.x - o.x, tree_.last_mouse_down.y - o.y});
    });
}

void CTessaformViewBase::key(const KeyEvent& e) {
    if (e.kind == KeyEvent::DOWN && (e.key == Key::TAB || e.key == Key::ENTER)) {
        // The focused object may keep Enter (a text box ending an edit does
        // its own work first, then lets the focus move on).
        if (!(e.key == Key::ENTER && tree_.focused_object && tree_.focused_object->key_down(e)))
            move_focus(e.key == Key::TAB && (e.modifiers & MOD_SHIFT));
        return;
    }
    CVisualOb* target = tree_.focused_object ? tree_.focused_object : this;
    switch (e.kind) {
        case KeyEvent::DOWN: {
            // A key that moves a value is an edit of its own (unless the
            // mouse already holds one).
            const GestureScope press(held_.watched() ? nullptr : target->gesture_parameter());
            target->key_down(e);
            break;
        }
        case KeyEvent::UP: {
            const GestureScope release(held_.watched() ? nullptr : target->gesture_parameter());
            target->key_up(e);
            break;
        }
        case KeyEvent::CHARACTER: target->character(e); break;
    }
}

namespace {

// Objects reached by Tab, in the order Tab visits them: siblings by their
// tab order (ties in list order), each object before its own children.
void collect_navigable(CVisualOb& v, std::vector<CVisualOb*>& out) {
    if (v.tab_order >= 0 && v.is_focusable()) out.push_back(&v);
    std::vector<CVisualOb*> kids;
    for (const auto& c : v.children()) kids.push_back(c.get());
    std::stable_sort(kids.begin(), kids.end(), [](const CVisualOb* a, const CVisualOb* b) {
        // Objects outside the Tab order keep their place after those in it.
        const unsigned ka = static_cast<unsigned>(a->tab_order), kb = static_cast<unsigned>(b->tab_order);
        return ka < kb;
    });
    for (CVisualOb* k : kids) collect_navigable(*k, out);
}

}  // namespace

void CTessaformViewBase::move_focus(bool backwards) {
    std::vector<CVisualOb*> order;
    collect_navigable(*this, order);
    if (order.empty()) return;
    const auto it = std::find(order.begin(), order.end(), tree_.focused_object);
    std::size_t next;
    if (it == order.end())
        next = backwards ? order.size() - 1 : 0;
    else {
        const std::size_t at = static_cast<std::size_t>(it - order.begin());
        next = backwards ? (at + order.size() - 1) % order.size() : (at + 1) % order.size();
    }
    order[next]->select();
}

}  // namespace tf
