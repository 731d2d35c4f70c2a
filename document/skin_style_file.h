#pragma once
// The style file of a skin ("global.txt"): its text styles, one per
// "FONT_CATEGORY" line and the keys after it. Editor thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/skin_font_info.h"

namespace tf {

// The installed font family that `family` names, compared ignoring case, in
// the system's own spelling; none when no such family is installed. The
// document knows no font library: the editor provides the lookup.
using FontFamilyLookup = std::function<std::optional<std::string>(std::string_view family)>;

// The styles the file defines, in order. Keys before the first category are
// ignored; "font-family" takes the first installed family it names, or keeps
// the family when none is (always, with an empty lookup).
std::vector<std::unique_ptr<SkinFontInfo>> parse_style_file(std::string_view text, const FontFamilyLookup& installed);

// A colour value of the style file: "#" and six hexadecimal digits RRGGBB,
// or a decimal number.
std::int32_t parse_style_colour(std::string_view token);

}  // namespace tf
