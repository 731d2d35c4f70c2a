#pragma once
// CGroup: a painted object holding others in a grid of rows and columns.
// Each column is as wide as its widest member, each row as high as its
// highest; members sit at the top left of their cell.

#include <memory>
#include <vector>

#include "editor/visual_ob.h"

namespace tf {

class CGroup : public CVisualOb {
public:
    static constexpr int GAP = 2;

    CVisualOb& add(std::unique_ptr<CVisualOb> child, int row, int column);
    // Places the members in their cells and sizes the group to the grid.
    void layout();
    Size content_size() const override;
    void open() override;

private:
    struct Cell {
        CVisualOb* child;
        int row;
        int column;
    };
    std::vector<int> column_widths() const;
    std::vector<int> row_heights() const;
    std::vector<Cell> cells_;
};

}  // namespace tf
