#pragma once
// CPatchSelDecorator: the program strip above the panel of a container that
// holds a "Patch Select" module: previous and next program arrows, the
// program's name with a drop-down list of all programs, a "FILE" menu for
// banks and programs, and " COPY". Items are reached by Tab in that order.

#include <memory>

#include "editor/visual_ob.h"

namespace tf {

class CContainer;

class CPatchSelDecorator : public CVisualOb {
public:
    static constexpr int GAP = 2;

    // Puts the strip above `view` (the container's panel).
    CPatchSelDecorator(CContainer& container, std::unique_ptr<CVisualOb> view);

    CVisualOb& strip() const { return *strip_; }
    CVisualOb& view() const { return *view_; }

    void open() override;
    Size content_size() const override;

private:
    void layout();

    CVisualOb* strip_ = nullptr;
    CVisualOb* view_ = nullptr;
};

// True when the container holds a "Patch Select" module.
bool holds_patch_select(const CContainer& container);

}  // namespace tf
