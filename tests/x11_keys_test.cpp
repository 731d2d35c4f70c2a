// The X keyboard and resource vocabulary in the panel's terms: key names,
// typed characters, modifiers and the desktop's pixel density.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "editor/x11_dpi.h"
#include "editor/x11_keys.h"

namespace tf {
namespace {

TEST(X11Keys, NamedKeysAndTheirKeypadTwins) {
    const struct {
        KeySym sym;
        Key key;
    } cases[] = {
        {XK_Tab, Key::TAB},           {XK_ISO_Left_Tab, Key::TAB}, {XK_Return, Key::ENTER},
        {XK_KP_Enter, Key::ENTER},    {XK_Escape, Key::ESCAPE},    {XK_BackSpace, Key::BACKSPACE},
        {XK_Delete, Key::DELETE},     {XK_KP_Delete, Key::DELETE}, {XK_Left, Key::LEFT},
        {XK_KP_Right, Key::RIGHT},    {XK_Up, Key::UP},            {XK_KP_Down, Key::DOWN},
        {XK_Home, Key::HOME},         {XK_KP_End, Key::END},       {XK_Page_Up, Key::PAGE_UP},
        {XK_KP_Page_Down, Key::PAGE_DOWN}, {XK_a, Key::OTHER},     {XK_F1, Key::OTHER},
        {XK_Shift_L, Key::OTHER},     {NoSymbol, Key::OTHER},
    };
    for (const auto& c : cases) EXPECT_EQ(key_from_keysym(c.sym), c.key) << std::hex << c.sym;
}

TEST(X11Keys, CharactersTyped) {
    const struct {
        KeySym sym;
        char32_t typed;
    } cases[] = {
        {XK_a, U'a'},           {XK_A, U'A'},           {XK_space, U' '},        {XK_asciitilde, U'~'},
        {XK_eacute, U'\u00E9'}, {XK_nobreakspace, 0xA0}, {0x010020AC, U'\u20AC'},  // the euro sign's Unicode symbol
        {XK_KP_0, U'0'},        {XK_KP_9, U'9'},        {XK_KP_Decimal, U'.'},   {XK_KP_Add, U'+'},
        {XK_KP_Equal, U'='},    {XK_KP_Space, U' '},    {XK_Tab, 0},             {XK_Return, 0},
        {XK_BackSpace, 0},      {XK_Left, 0},           {XK_F5, 0},              {XK_Shift_L, 0},
        {NoSymbol, 0},          {0x0100007F, 0},        // DEL as a Unicode symbol types nothing
        {0x9F, 0},  // a control code in the Latin-1 range
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<std::uint32_t>(character_from_keysym(c.sym)), static_cast<std::uint32_t>(c.typed))
            << std::hex << c.sym;
}

TEST(X11Keys, ModifiersFromEventState) {
    EXPECT_EQ(modifiers_from_state(0), 0u);
    EXPECT_EQ(modifiers_from_state(ShiftMask), unsigned(MOD_SHIFT));
    EXPECT_EQ(modifiers_from_state(ControlMask | Mod1Mask), unsigned(MOD_CONTROL | MOD_ALT));
    // Caps Lock, Num Lock (Mod2) and the buttons held are no modifiers of ours.
    EXPECT_EQ(modifiers_from_state(LockMask | Mod2Mask | Button1Mask), 0u);
}

TEST(X11Dpi, XftDpiFromResourceLists) {
    const struct {
        const char* resources;
        double dpi;
    } cases[] = {
        {"Xft.dpi:\t192\n", 192.0},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0},
        {"Xft*dpi: 120\n", 120.0},    // a loose binding applies too
        {"*dpi: 108\n", 108.0},
        {"Xft.dpi:\t96.5\n", 96.5},
        {"Xcursor.size: 24\n", 0.0},  // no dpi resource
        {"Xft.dpi:\tlarge\n", 0.0},   // not a number
        {"Xft.dpi:\t-96\n", 0.0},
        {"Xft.dpi:\t0\n", 0.0},
        {"", 0.0},
        {nullptr, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(xft_dpi_from_resources(c.resources), c.dpi) << (c.resources ? c.resources : "(null)");
}

}  // namespace
}  // namespace tf
