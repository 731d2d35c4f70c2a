#pragma once
// CVisualOb: a node of the panel tree. It draws part of the panel and takes
// the mouse and keys that land on it. Its rect is in its parent's
// coordinates; painting and input reach it in its own (0, 0 at its corner).
// Editor thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/notifier.h"
#include "editor/geometry.h"
#include "editor/window_content.h"

namespace tf {

class CDocOb;
class PaintContext;
class generic_parameter;
class PanelSkin;
class VisualTree;

enum VisualFlag : std::uint32_t {
    VF_OPEN = 1u << 0,
    VF_OWNED = 1u << 1,
    VF_SNAP = 1u << 2,
    VF_LOCKED = 1u << 3,
    VF_FORWARD_MENU = 1u << 4,       // context menus and commands go to the parent
    VF_HAS_TOOL_TIP = 1u << 5,
    VF_TOOL_TIP_FROM_PARENT = 1u << 6,
    VF_RESIZE_TO_CONTENT = 1u << 7,
    VF_TOP_VIEW = 1u << 8,
    VF_INVALIDATE_AFTER_MOVE = 1u << 9,
    VF_FOCUSABLE = 1u << 10,
    VF_CLICK_THROUGH = 1u << 11,     // gives way to objects behind it
    VF_REFRESHABLE = 1u << 16,       // reads a running engine on each refresh pass
};

class CVisualOb : public Notifiable {
public:
    CVisualOb() = default;
    ~CVisualOb() override;
    CVisualOb(const CVisualOb&) = delete;
    CVisualOb& operator=(const CVisualOb&) = delete;

    Rect rect;
    std::uint32_t flags = 0;
    int tab_order = -1;  // -1: not reached by Tab

    // Notifiable
    void OnNotify(Notifier*, int, int) override {}

    CVisualOb* parent() const { return parent_; }
    CDocOb* document_object() const { return document_object_; }
    void set_document_object(CDocOb* d) { document_object_ = d; }

    virtual std::string tool_tip_text() const;
    // The skin in effect: asked of the parent unless an object holds its own.
    virtual const PanelSkin& skin() const;
    // The tree's shared state (focus, capture); null while not in a tree.
    VisualTree* tree() const;

    // Children, front to back (the first is drawn on top).
    const std::vector<std::unique_ptr<CVisualOb>>& children() const { return children_; }
    CVisualOb& add_child(std::unique_ptr<CVisualOb> child);
    // Adds in front of every other child (drawn last, hit first).
    CVisualOb& add_child_on_top(std::unique_ptr<CVisualOb> child);
    std::unique_ptr<CVisualOb> remove_child(CVisualOb& child);
    void clear_children();

    // Input, in this object's coordinates.
    virtual bool can_take_mouse() const { return false; }
    bool is_focusable() const { return (flags & VF_FOCUSABLE) != 0; }
    // The front-most object at `p` (own coordinates) that takes the mouse.
    virtual CVisualOb* hit(Point p);
    virtual void mouse_down(const MouseEvent& e);
    virtual void mouse_up(const MouseEvent&) {}
    virtual void mouse_move(const MouseEvent&) {}
    // Unhandled wheel turns go up to the parent (a scrolled area takes them).
    virtual void wheel(const MouseEvent& e);
    virtual void double_click(const MouseEvent&) {}
    virtual bool key_down(const KeyEvent&) { return false; }
    virtual bool key_up(const KeyEvent&) { return false; }
    virtual bool character(const KeyEvent&) { return false; }
    virtual void lose_focus() {}
    // The value the mouse and keys move on this object; the view tells its
    // listeners (the host) when a press on it begins and ends an edit.
    virtual generic_parameter* gesture_parameter() const { return nullptr; }
    // The object has just become the focused one (by a click or by Tab).
    virtual void got_focus() {}
    virtual void add_menu_items(std::vector<MenuItem>&) {}
    virtual void command(int, Point) {}
    // Tells the tree this object was picked; focusable objects take focus.
    void select();
    void take_capture();
    void release_capture();

    // Where (0, 0) of this object lies in window pixels.
    Point window_origin() const;
    Point to_window(Point p) const;

    // Painting: the object, then its children from the last to the first.
    virtual void paint(PaintContext& dc);
    virtual void paint_self(PaintContext&) {}
    // Marks the whole object (or part of it, own coordinates) for repaint.
    void invalidate();
    void invalidate(const Rect& own);

    // Asks for run_due_update() between events (at once when not in a tree).
    void defer_update();
    // The deferred change itself (rebuilding children, say).
    virtual void run_due_update() {}

    // The refresh pass (editor thread, from the idle pass, before painting):
    // objects flagged VF_REFRESHABLE read their engine module here, without
    // locks, and invalidate only what changed. A refresh must not add or
    // remove objects of the tree (defer_update does that).
    virtual void refresh() {}
    // Refreshes this object and everything below it.
    void refresh_tree();

    // Lifecycle: open makes resources (skin images, text sizes), close drops them.
    virtual void open();
    virtual void close();
    bool is_open() const { return (flags & VF_OPEN) != 0; }
    virtual Size content_size() const { return rect.size(); }
    void set_rect(const Rect& r);
    // Sizes the object to its content, keeping its corner.
    void fit_to_content();

protected:
    // The top of a tree holds the tree's state.
    virtual VisualTree* own_tree() const { return nullptr; }

    std::vector<std::unique_ptr<CVisualOb>> children_;

private:
    CVisualOb* parent_ = nullptr;
    CDocOb* document_object_ = nullptr;
};

}  // namespace tf
