#pragma once
// Finding objects of a kind in a panel tree, front to back, each object
// before its children.

#include <vector>

#include "editor/visual_ob.h"

namespace tf::test {

template <class T>
void collect_visuals(CVisualOb& v, std::vector<T*>& out) {
    if (auto* t = dynamic_cast<T*>(&v)) out.push_back(t);
    for (const auto& c : v.children()) collect_visuals(*c, out);
}

template <class T>
std::vector<T*> all_visuals(CVisualOb& v) {
    std::vector<T*> out;
    collect_visuals(v, out);
    return out;
}

// The first object of the kind; null when there is none.
template <class T>
T* find_visual(CVisualOb& v) {
    if (auto* t = dynamic_cast<T*>(&v)) return t;
    for (const auto& c : v.children())
        if (T* found = find_visual<T>(*c)) return found;
    return nullptr;
}

}  // namespace tf::test
