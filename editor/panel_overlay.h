#pragma once
// Boxes shown over everything else in a panel tree (the about text, a path
// or value to type): they go in front of the top object's children and leave
// again between events. Editor thread only.

#include <memory>

#include "editor/visual_ob.h"

namespace tf {

// Puts `box` in front of every other child of the top of the tree `from`
// belongs to, and opens it when the tree is open. Its rect is the caller's.
template <class Box>
Box& add_over_panel(CVisualOb& from, std::unique_ptr<Box> box) {
    CVisualOb* top = &from;
    while (top->parent()) top = top->parent();
    auto& added = static_cast<Box&>(top->add_child_on_top(std::move(box)));
    if (top->is_open()) added.open();
    return added;
}

// Takes `box` out of its parent, which repaints where it was; `box` is
// destroyed, so nothing may touch it afterwards.
inline void leave_panel(CVisualOb& box) {
    if (CVisualOb* p = box.parent()) {
        p->invalidate();
        p->remove_child(box);
    }
}

}  // namespace tf
