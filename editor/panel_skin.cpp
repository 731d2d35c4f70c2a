#include "editor/panel_skin.h"

namespace tf {

const PanelSkin& PanelSkin::fallback() {
    static const PanelSkin skin;
    return skin;
}

TextStyle PanelSkin::style(std::string_view) const {
    // The style a skin falls back on for a category it does not hold.
    TextStyle s;
    s.family = "System";
    s.size = 12;
    s.colour = 0xFFFFFF;
    return s;
}

}  // namespace tf
