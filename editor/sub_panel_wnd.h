#pragma once
// The visual of a "Sub Panel": a scrolled window onto the panel of the
// container its setting names, placed on the panel that holds it.

#include <memory>

#include "editor/visual_ob.h"

namespace tf {

class CContainer;
class CPortal;

// The container a sub panel shows: the first container of the patch, in
// document order, whose title is the portal's target; null when none is.
CContainer* sub_panel_target(const CPortal& portal);

std::unique_ptr<CVisualOb> make_sub_panel_visual(CPortal& portal, int view_kind);

}  // namespace tf
