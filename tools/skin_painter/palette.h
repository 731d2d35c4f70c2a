#pragma once
// The colours of the built-in skin: dark greys with one amber accent.

#include "tools/skin_painter/paint_kit.h"

namespace tf::skin_painter::palette {

// Panel.
inline const Colour panel = hex("#2b2d31");
inline const Colour groove = hex("#121315");
inline const Colour etch_dark = hex("#16171a");
inline const Colour etch_light = hex("#45484e");
inline const Colour tick = hex("#5d6168");

// Raised parts (knob caps, buttons, handles): light at the top, dark below.
inline const Colour cap_top = hex("#62666e");
inline const Colour cap_bottom = hex("#2e3035");
inline const Colour cap_face_top = hex("#4b4e55");
inline const Colour cap_face_bottom = hex("#383b40");
inline const Colour outline = hex("#111214");
inline const Colour pointer = hex("#f2f2f0");
inline const Colour glyph = hex("#c9ccd1");

// The accent and what is lit with it.
inline const Colour accent = hex("#ffa235");
inline const Colour accent_hot = hex("#ffd08a");
inline const Colour accent_unlit = hex("#4a3a26");
inline const Colour clip = hex("#ff4b3a");
inline const Colour clip_unlit = hex("#4a2724");

}  // namespace tf::skin_painter::palette
