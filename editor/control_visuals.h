#pragma once
// The panel visuals of the control modules: the title, then the widget the
// control's "Appearance" chooses, then (for sliders) the readout.

#include <memory>

#include "editor/visual_ob.h"

namespace tf {

class CControl;

// The visual of a control for the panel view; null when it shows nothing.
std::unique_ptr<CVisualOb> make_control_visual(CControl& control);

}  // namespace tf
