#pragma once
// X keyboard and pointer state in the panel's terms: which of the panel's
// keys a key symbol is, which character it types, which modifiers were held.

#include <X11/Xlib.h>

#include "editor/window_content.h"

namespace tf {

// The panel's name for a key symbol; Key::OTHER for keys it has no name for.
Key key_from_keysym(KeySym keysym);

// The Unicode character a key symbol types, or 0 for keys that type none
// (arrows, function keys, Tab, Enter, ...). The keypad's digits and signs
// type theirs.
char32_t character_from_keysym(KeySym keysym);

// KeyModifier bits of an event's state (Shift, Control, Alt).
unsigned modifiers_from_state(unsigned state);

}  // namespace tf
