/*
 * Translates X keyboard input into the panel's terms without any state. `key_from_keysym` merges
 * each main key with its keypad twin. `character_from_keysym` covers Latin-1 symbols, Unicode
 * symbols and the keypad's signs, digits and space. `modifiers_from_state` maps Shift, Control and
 * Mod1 to KeyModifier bits.
 */
#include "editor/x11_keys.h"

#include <X11/keysym.h>

namespace tf {

Key key_from_keysym(KeySym keysym) {
    switch (keysym) {
        case XK_Tab:
        case XK_ISO_Left_Tab:  // Shift+Tab on most keyboard maps
        case XK_KP_Tab: return Key::TAB;
        case XK_Return:
        case XK_KP_Enter: return Key::ENTER;
        case XK_Escape: return Key::ESCAPE;
        case XK_BackSpace: return Key::BACKSPACE;
        case XK_Delete:
        case XK_KP_Delete: return Key::DELETE;
        case XK_Left:
        case XK_KP_Left: return Key::LEFT;
        case XK_Right:
        case XK_KP_Right: return Key::RIGHT;
        case XK_Up:
        case XK_KP_Up: return Key::UP;
        case XK_Down:
        case XK_KP_Down: return Key::DOWN;
        case XK_Home:
        case XK_KP_Home: return Key::HOME;
        case XK_End:
        case XK_KP_End: return Key::END;
        case XK_Page_Up:
        case XK_KP_Page_Up: return Key::PAGE_UP;
        case XK_Page_Down:
        case XK_KP_Page_Down: return Key::PAGE_DOWN;
        default: return Key::OTHER;
    }
}

char32_t character_from_keysym(KeySym keysym) {
    // Latin-1 key symbols are their own characters.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return static_cast<char32_t>(keysym);
    // Symbols for any other Unicode character carry it below 0x01000000.
    if ((keysym & 0xFF000000) == 0x01000000) {
        const auto c = static_cast<char32_t>(keysym & 0x00FFFFFF);
        // Control characters below 0x20, 0x7F and values past the Unicode range type nothing; for
        // example, 0x010020AC gives 0x20AC.
        return (c >= 0x20 && c != 0x7F && c <= 0x10FFFF) ? c : 0;
    }
    // The keypad's "*+,-./0..9" sit 0xFF80 above their characters, and "=" too.
    if ((keysym >= XK_KP_Multiply && keysym <= XK_KP_9) || keysym == XK_KP_Equal)
        return static_cast<char32_t>(keysym - 0xFF80);
    if (keysym == XK_KP_Space) return U' ';
    return 0;
}

unsigned modifiers_from_state(unsigned state) {
    unsigned m = 0;
    if (state & ShiftMask) m |= MOD_SHIFT;
    if (state & ControlMask) m |= MOD_CONTROL;
    // Mod1 is taken as Alt.
    if (state & Mod1Mask) m |= MOD_ALT;
    return m;
}

}  // namespace tf
