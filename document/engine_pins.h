#pragma once
// Which document pins become pins of the module's engine twin. The graph
// builder makes the engine pins by these rules, and a patch parameter tells
// its engine twin the position its pin takes among them.

#include "base/pin_types.h"

namespace tf {

class CPlug2;

// A feature stored with the patch: its value reaches the engine.
inline constexpr int PATCH_STORED_FEATURE = PF_FEATURE | PF_PATCH_STORED;

// Features that only the editor side uses make no engine pin; a feature that
// is stored with the patch does, because the engine receives its value.
bool is_editor_only_feature(const CPlug2& pin);

// Pins of the auto-duplicating kinds that wait for a wire carry nothing.
bool is_unused_spare(const CPlug2& pin);

// The position of the engine pin that `pin` becomes in its module's pins;
// -1 when the pin makes none or belongs to no module. (Types that list their
// pins at run time may drop further pins beyond their list; the position of
// an earlier pin holds.)
int EnginePinIndex(const CPlug2& pin);

}  // namespace tf
