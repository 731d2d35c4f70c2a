#pragma once
// The panel of a container, as a window shows it: the editor's top view.

#include <memory>

#include "editor/geometry.h"
#include "editor/window_content.h"

namespace tf {

class CContainer;

// The size the panel asks for: the container's stored panel window size.
Size panel_size(const CContainer& container);

// The panel view of `container`, which must outlive it.
std::unique_ptr<WindowContent> make_panel_view(CContainer& container);

// Gives a panel view made above another window size.
void resize_panel_view(WindowContent& view, Size size);

}  // namespace tf
