#pragma once
// CTessaformViewBase: the top of a panel tree, the object a window shows.
// It paints the tree tile by tile, routes the window's mouse and keys to the
// objects of the tree, and keeps the area that needs repainting. Editor
// thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "document/generic_parameter.h"
#include "editor/visual_ob.h"
#include "editor/visual_tree.h"
#include "editor/window_content.h"

typedef struct _cairo_surface cairo_surface_t;

namespace tf {

class CTessaformViewBase : public CVisualOb, public WindowContent {
public:
    static constexpr int TILE = 128;
    static constexpr int VIEW_KIND_PANEL = 128;

    explicit CTessaformViewBase(int view_kind = VIEW_KIND_PANEL);
    ~CTessaformViewBase() override;

    int view_kind() const { return view_kind_; }
    // The view's one child: the panel of the main container.
    void set_content(std::unique_ptr<CVisualOb> view);
    // Tiles painted since construction (for measuring).
    std::uint64_t tiles_painted() const { return tiles_painted_; }

    // WindowContent
    Size content_size() const override { return rect.size(); }
    void paint(const Rect& area, const TileSink& out) override;
    using CVisualOb::paint;  // painting the tree into one context
    Rect take_dirty() override;
    void mouse(const MouseEvent& event) override;
    void key(const KeyEvent& event) override;
    void attach(WindowServices* services) override;
    void refresh_displays() override;

    // Runs the changes objects asked for since the last event.
    void run_due_updates();
    // Moves the keyboard focus to the next (or previous) object reached by Tab.
    void move_focus(bool backwards);

protected:
    VisualTree* own_tree() const override { return &tree_; }

private:
    // The value a press on the panel holds, until the button comes up.
    class HeldGesture : public ParamWatcher {
    public:
        void value_changed() override {}
        void begin(generic_parameter* p);
        void end();
    };

    void route_mouse(const MouseEvent& event);
    // Hands an event to one object; a left press there may begin an edit.
    void deliver(CVisualOb& target, const MouseEvent& event);
    void context_menu(const MouseEvent& event);
    // Shows the tool tip of the object under the pointer, or hides the one shown.
    void update_tool_tip(CVisualOb* under, Point at);
    static MouseEvent local(const MouseEvent& e, const CVisualOb& target);

    int view_kind_;
    mutable VisualTree tree_;
    alignas(16) std::array<std::uint32_t, TILE * TILE> tile_{};
    cairo_surface_t* tile_surface_ = nullptr;
    std::uint64_t tiles_painted_ = 0;
    HeldGesture held_;
};

}  // namespace tf
