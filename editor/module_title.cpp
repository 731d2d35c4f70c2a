/*
 * Returns a three-blank label at the first "Show Title On Panel" pin whose value text is exactly
 * "0", else a title widget with the module's title.
 */
#include "editor/module_title.h"

#include "document/cug.h"
#include "editor/text_label.h"

namespace tf {

std::unique_ptr<CVisualOb> make_module_title(const CUG& module) {
    for (const auto& pin : module.pins)
        if (pin->name() == "Show Title On Panel" && pin->value_text == "0") return std::make_unique<CMyTextLabel>("   ");
    return std::make_unique<CUGWndTitle>(module.title);
}

}  // namespace tf
