/*
 * Decides which document pins become engine pins and gives each pin its position among them,
 * counting only the pins before it in its module's order that make an engine pin.
 */
#include "document/engine_pins.h"

#include "document/cug.h"
#include "document/plug.h"
#include "document/wiring.h"

namespace tf {

bool is_editor_only_feature(const CPlug2& pin) {
    // Both feature bits must be set, so a feature without the patch-stored bit stays on the editor
    // side.
    return pin.is_feature() && (pin.flags() & PATCH_STORED_FEATURE) != PATCH_STORED_FEATURE;
}

bool is_unused_spare(const CPlug2& pin) {
    return (pin.flags() & (PF_AUTO_DUPLICATE | PF_FLAG_040)) && is_spare(pin);
}

int EnginePinIndex(const CPlug2& pin) {
    if (!pin.owner) return -1;
    int position = 0;
    for (const auto& owned : pin.owner->pins) {
        const CPlug2& other = *owned;
        // The test is applied to every earlier pin, so dropping a pin shifts each later position
        // down by one.
        const bool makes_pin = !is_editor_only_feature(other) && !is_unused_spare(other);
        if (&other == &pin) return makes_pin ? position : -1;
        if (makes_pin) ++position;
    }
    return -1;
}

}  // namespace tf
