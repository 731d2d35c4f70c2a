/*
 * Lays out members in a grid. add records each child's cell, clamping negative rows and columns to
 * 0. Sizing and layout both recompute column widths and row heights from the children's current
 * content sizes every time they run. Unused columns or rows get a zero entry but still count a
 * GAP.
 */
#include "editor/group.h"

#include <algorithm>

namespace tf {

CVisualOb& CGroup::add(std::unique_ptr<CVisualOb> child, int row, int column) {
    CVisualOb& c = add_child(std::move(child));
    cells_.push_back({&c, std::max(0, row), std::max(0, column)});
    return c;
}

// Members only in columns 0 and 2 give three widths, with column 1 at 0.
std::vector<int> CGroup::column_widths() const {
    std::vector<int> w;
    for (const Cell& c : cells_) {
        if (static_cast<int>(w.size()) <= c.column) w.resize(c.column + 1, 0);
        w[c.column] = std::max(w[c.column], c.child->content_size().width);
    }
    return w;
}

std::vector<int> CGroup::row_heights() const {
    std::vector<int> h;
    for (const Cell& c : cells_) {
        if (static_cast<int>(h.size()) <= c.row) h.resize(c.row + 1, 0);
        h[c.row] = std::max(h[c.row], c.child->content_size().height);
    }
    return h;
}

Size CGroup::content_size() const {
    const auto w = column_widths();
    const auto h = row_heights();
    int width = 0, height = 0;
    for (int x : w) width += x;
    for (int y : h) height += y;
    // Example: widths {20, 0, 30} give 50 + 2 × GAP = 54.
    if (w.size() > 1) width += GAP * static_cast<int>(w.size() - 1);
    if (h.size() > 1) height += GAP * static_cast<int>(h.size() - 1);
    return {width, height};
}

// Nested groups are laid out here so that their own members get placed too; the group keeps its
// top-left and only changes its size.
void CGroup::layout() {
    const auto w = column_widths();
    const auto h = row_heights();
    for (const Cell& c : cells_) {
        int x = 0, y = 0;
        // A cell's x is the sum of all earlier columns plus one GAP after each.
        for (int i = 0; i < c.column; ++i) x += w[i] + GAP;
        for (int i = 0; i < c.row; ++i) y += h[i] + GAP;
        if (auto* g = dynamic_cast<CGroup*>(c.child)) g->layout();
        c.child->rect = Rect::of({x, y}, c.child->content_size());
    }
    rect = Rect::of(rect.top_left(), content_size());
}

void CGroup::open() {
    CVisualOb::open();
    layout();
}

}  // namespace tf
