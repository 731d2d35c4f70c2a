#pragma once
// The widgets of the visual objects among the editor-side modules, and of
// "Control Plugs".

#include <memory>

#include "editor/visual_ob.h"

namespace tf {

class CDocOb;

// The visual object's widget for the panel; null for other objects.
std::unique_ptr<CVisualOb> make_ui_visual(CDocOb& object, int view_kind);

}  // namespace tf
