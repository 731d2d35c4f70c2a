// Installed font families through the system's font configuration, as the
// skin styles' "font-family" key uses them.

#include <gtest/gtest.h>

#include "document/skin_style_file.h"
#include "editor/font_families.h"

namespace tf {
namespace {

TEST(SkinFontFamilies, InstalledFamilyIsFoundIgnoringCase) {
    // The project's test machines install the Liberation fonts.
    const auto found = installed_font_family("liberation SANS");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, "Liberation Sans");
    EXPECT_FALSE(installed_font_family("No Such Family 4711").has_value());
    EXPECT_FALSE(installed_font_family("").has_value());
}

TEST(SkinFontFamilies, StyleFilePicksTheFirstInstalledFamily) {
    const auto styles = parse_style_file("FONT_CATEGORY normal\nfont-family 'No Such Family 4711', 'liberation mono'\n",
                                         system_font_families());
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0]->family, "Liberation Mono");
}

}  // namespace
}  // namespace tf
