#pragma once
// The title a module shows above its panel widgets: the module's title, or
// three blanks when its "Show Title On Panel" is "0", so that the widgets
// keep their place.

#include <memory>

#include "editor/visual_ob.h"

namespace tf {

class CUG;

std::unique_ptr<CVisualOb> make_module_title(const CUG& module);

}  // namespace tf
