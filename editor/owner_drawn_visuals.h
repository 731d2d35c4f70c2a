#pragma once
// The panel visuals of the owner-drawn modules: curve editor, envelope
// editor, keyboards and the text window.

#include <memory>

#include "editor/visual_ob.h"

namespace tf {

class CDocOb;

// The visual of an owner-drawn module; null for any other object.
std::unique_ptr<CVisualOb> make_owner_drawn_visual(CDocOb& object);

}  // namespace tf
