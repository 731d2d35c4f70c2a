#pragma once
// How a piece of panel text looks: the fields of a skin's text style that
// painting needs.

#include <cstdint>
#include <string>

namespace tf {

enum TextStyleFlag : std::int32_t {
    TEXT_CENTRED = 0x08,
    TEXT_RIGHT = 0x10,
    TEXT_UNDERLINED = 0x40,
    TEXT_BOLD = 0x80,
    TEXT_LIGHT = 0x100,
    TEXT_ITALIC = 0x200,
};

struct TextStyle {
    std::string family = "Arial";
    int size = 12;                      // pixels of character height
    std::uint32_t colour = 0xFFFFFF;    // 0xRRGGBB
    std::int32_t background = -1;       // 0xRRGGBB, negative for none
    std::int32_t flags = 0;             // TextStyleFlag bits
};

}  // namespace tf
