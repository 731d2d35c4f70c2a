#pragma once
// The state one panel tree shares: which object has the keyboard focus,
// which holds the mouse capture, what needs repainting, and the window's
// services. Each open editor has its own, so two plug-in instances in one
// host never see each other's focus. Editor thread only.

#include <cstdint>
#include <functional>

#include "editor/geometry.h"
#include "editor/window_content.h"

namespace tf {

class CContainer;
class CVisualOb;

class VisualTree {
public:
    // Two mouse-downs closer than this make a double click.
    static constexpr std::uint32_t DOUBLE_CLICK_MS = 200;

    CVisualOb* focused_object = nullptr;
    CVisualOb* captured_object = nullptr;
    CVisualOb* menu_target = nullptr;
    const CVisualOb* tool_tip_owner = nullptr;  // whose tool tip shows
    Point last_mouse_down;
    std::uint32_t last_mouse_down_time = 0;
    bool had_mouse_down = false;
    bool drag_moved = false;
    WindowServices* services = nullptr;
    // Runs a menu command on a container (the program file commands, copy
    // …); whoever shows the panel decides what the commands do. Null: none.
    std::function<void(CContainer&, int command, int view_kind)> container_command;

    void invalidate(const Rect& window_area) { dirty_ = dirty_.united(window_area); }
    Rect take_dirty() {
        const Rect d = dirty_;
        dirty_ = {};
        return d;
    }

    // A visual going away must not stay focused, captured or targeted.
    void forget(const CVisualOb* v) {
        if (focused_object == v) focused_object = nullptr;
        if (captured_object == v) captured_object = nullptr;
        if (menu_target == v) menu_target = nullptr;
        if (tool_tip_owner == v) tool_tip_owner = nullptr;
    }

private:
    Rect dirty_;
};

}  // namespace tf
