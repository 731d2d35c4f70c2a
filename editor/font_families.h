#pragma once
// Installed font families, as the system's font configuration knows them:
// the lookup the skin styles use to pick a "font-family". Editor thread.

#include <optional>
#include <string>
#include <string_view>

#include "document/skin_style_file.h"

namespace tf {

// The installed family named `family` (compared ignoring case), spelt as the
// system spells it; none when no such family is installed.
std::optional<std::string> installed_font_family(std::string_view family);

// installed_font_family as the lookup a skin list takes.
FontFamilyLookup system_font_families();

}  // namespace tf
