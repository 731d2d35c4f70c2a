#pragma once
// What each kind of document object shows on a view: the editor's side of
// the objects' make-visual operation (the document knows nothing of visuals).

#include <memory>

#include "editor/visual_ob.h"

namespace tf {

class CDocOb;

// The object's visual for the view kind (128: the panel); null when it has none.
std::unique_ptr<CVisualOb> make_visual(CDocOb& object, int view_kind);

}  // namespace tf
