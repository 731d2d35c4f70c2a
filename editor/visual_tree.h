#pragma once
// The state one panel tree shares: which object has the keyboard focus,
// which holds the mouse capture, what needs repainting, and the window's
// services. Each open editor has its own, so two plug-in instances in one
// host never see each other's focus. Editor thread only.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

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

    // A visual going away must not stay focused, captured, targeted or due.
    void forget(const CVisualOb* v) {
        if (focused_object == v) focused_object = nullptr;
        if (captured_object == v) captured_object = nullptr;
        if (menu_target == v) menu_target = nullptr;
        if (tool_tip_owner == v) tool_tip_owner = nullptr;
        std::erase(due_updates_, v);
    }

    // Objects that asked to change their children: done between events, never
    // inside the handler of a widget that the change would destroy.
    void defer_update(CVisualOb* v) {
        if (std::find(due_updates_.begin(), due_updates_.end(), v) == due_updates_.end()) due_updates_.push_back(v);
    }
    bool has_due_updates() const { return !due_updates_.empty(); }
    // Takes the next due object, or null.
    CVisualOb* take_due_update() {
        if (due_updates_.empty()) return nullptr;
        CVisualOb* v = due_updates_.front();
        due_updates_.erase(due_updates_.begin());
        return v;
    }

private:
    Rect dirty_;
    std::vector<CVisualOb*> due_updates_;
};

}  // namespace tf
