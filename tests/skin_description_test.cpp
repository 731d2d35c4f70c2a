// The description file beside a skin image and the style file of a skin.

#include <gtest/gtest.h>

#include <map>

#include "document/skin_description.h"
#include "document/skin_style_file.h"
#include "document/skin_text.h"

namespace tf {
namespace {

// Each case parses one text into a fresh image, so any key that is rejected shows up as the
// field's default. The cases show several rules. A padding or handle_rect with too few numbers
// changes nothing. A ';' starts a comment, even in the middle of the numbers. Commas, tabs and CR
// LF line ends separate values just as blanks do. An unknown mouse_response sets the mode to -1,
// but an unknown type keeps the earlier type. When no type is given, the type is
// SKIN_TYPE_ANIMATED.
TEST(SkinDescription, KeysSetTheirFields) {
    struct Case {
        const char* text;
        // Each check gets the parsed image and asserts only the fields its own key should set.
        std::function<void(const CAnimBitmap&)> check;
    };
    const Case cases[] = {
        {"tiled false", [](const CAnimBitmap& i) { EXPECT_EQ(i.mode, 1); }},
        {"tiled true", [](const CAnimBitmap& i) { EXPECT_EQ(i.mode, 0); }},
        {"orientation horizontal", [](const CAnimBitmap& i) { EXPECT_EQ(i.mode, SKIN_MODE_HORIZONTAL); }},
        {"mouse_response Rotary", [](const CAnimBitmap& i) { EXPECT_EQ(i.mode, SKIN_MODE_ROTARY); }},
        {"mouse_response stepped", [](const CAnimBitmap& i) { EXPECT_EQ(i.mode, SKIN_MODE_STEPPED); }},
        {"mouse_response click", [](const CAnimBitmap& i) { EXPECT_EQ(i.mode, SKIN_MODE_CLICK); }},
        {"mouse_response xyz", [](const CAnimBitmap& i) { EXPECT_EQ(i.mode, -1); }},
        {"padding 1 2 3 4",
         [](const CAnimBitmap& i) {
             // The four padding numbers are read in the order top, bottom, left, right.
             EXPECT_EQ(i.padding_top, 1);
             EXPECT_EQ(i.padding_bottom, 2);
             EXPECT_EQ(i.padding_left, 3);
             EXPECT_EQ(i.padding_right, 4);
         }},
        {"padding 1,2,3,4 ; a comment",
         [](const CAnimBitmap& i) {
             EXPECT_EQ(i.padding_top, 1);
             EXPECT_EQ(i.padding_right, 4);
         }},
        {"padding 1 2 3", [](const CAnimBitmap& i) { EXPECT_EQ(i.padding_top, 0); }},
        {"padding 1 2 ;3 4", [](const CAnimBitmap& i) { EXPECT_EQ(i.padding_top, 0); }},
        {"handle_rect 1 2 3 4", [](const CAnimBitmap& i) { EXPECT_EQ(i.handle_rect, (DocRect{1, 2, 3, 4})); }},
        {"handle_rect 1 2 3", [](const CAnimBitmap& i) { EXPECT_EQ(i.handle_rect, (DocRect{0, 0, 10, 10})); }},
        {"handle_range 5 95",
         [](const CAnimBitmap& i) {
             EXPECT_EQ(i.range_start, 5);
             EXPECT_EQ(i.range_end, 95);
         }},
        {"segment 3, 7",
         [](const CAnimBitmap& i) {
             EXPECT_EQ(i.range_start, 3);
             EXPECT_EQ(i.range_end, 7);
         }},
        {"segment 3", [](const CAnimBitmap& i) { EXPECT_EQ(i.range_end, 50); }},
        {"segment_count 9", [](const CAnimBitmap& i) { EXPECT_EQ(i.count, 9); }},
        {"line_end_length 4", [](const CAnimBitmap& i) { EXPECT_EQ(i.count, 4); }},
        {"type slider", [](const CAnimBitmap& i) { EXPECT_EQ(i.type, SKIN_TYPE_SLIDER); }},
        {"type knob", [](const CAnimBitmap& i) { EXPECT_EQ(i.type, SKIN_TYPE_ANIMATED); }},
        {"type button", [](const CAnimBitmap& i) { EXPECT_EQ(i.type, SKIN_TYPE_BUTTON); }},
        {"type BarGraph", [](const CAnimBitmap& i) { EXPECT_EQ(i.type, SKIN_TYPE_BAR_GRAPH); }},
        {"type slider\ntype wobbly", [](const CAnimBitmap& i) { EXPECT_EQ(i.type, SKIN_TYPE_SLIDER); }},
        {"; type slider", [](const CAnimBitmap& i) { EXPECT_EQ(i.type, SKIN_TYPE_ANIMATED); }},
        {"frame_size 40\r\n", [](const CAnimBitmap& i) { EXPECT_EQ(i.frame_height, 10); }},
        {"\r\n\t frame_size\t30,  20\r\n",
         [](const CAnimBitmap& i) {
             EXPECT_EQ(i.frame_width, 30);
             EXPECT_EQ(i.frame_height, 20);
         }},
    };
    // SCOPED_TRACE puts the case's text on any failure inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CAnimBitmap image;
        apply_image_description(c.text, image);
        c.check(image);
    }
}

// The image is reused across calls, but each result is checked on its own. Both frame_size and
// transparent_pixel need two numbers to take effect. Only the two-number form sets framed or
// has_transparent_pixel.
TEST(SkinDescription, FrameSizeMarksTheImageAsFramed) {
    CAnimBitmap image;
    EXPECT_TRUE(apply_image_description("frame_size 40 40", image).framed);
    EXPECT_FALSE(apply_image_description("frame_size 40", image).framed);
    const auto transparent = apply_image_description("transparent_pixel 3 4", image);
    EXPECT_TRUE(transparent.has_transparent_pixel);
    EXPECT_EQ(transparent.transparent_x, 3);
    EXPECT_EQ(transparent.transparent_y, 4);
    EXPECT_FALSE(apply_image_description("transparent_pixel 3", image).has_transparent_pixel);
}

// When the image is framed, last_frame is height / frame_height − 1. For 2000 / 40 that is 49, and
// for 100 / 30 the division truncates to 3, giving 2. A frame_height of zero or below gives 0
// instead of dividing. An unframed image takes its whole height as one frame.
TEST(SkinDescription, LastFrameFollowsTheFrameHeight) {
    struct Case {
        int height;
        bool framed;
        int frame_height;
        int last;
    };
    for (const Case c : {Case{2000, true, 40, 49}, Case{2000, true, 0, 0}, Case{2000, true, -5, 0},
                         Case{100, true, 30, 2}, Case{100, false, 40, 0}}) {
        CAnimBitmap image;
        image.width = 40;
        image.height = c.height;
        image.frame_height = c.frame_height;
        finish_image_frames(image, c.framed);
        EXPECT_EQ(image.last_frame, c.last) << c.height << " / " << c.frame_height;
        if (!c.framed) {
            EXPECT_EQ(image.frame_height, c.height);
        }
    }
}

// Parsing matches atoi. An optional sign is read, digits are read up to the first non-digit, and
// text with no digits gives 0. Values out of range saturate at the int32 limits and do not wrap.
TEST(SkinText, NumbersReadLikeTheCLibrary) {
    const std::map<std::string, std::int32_t> cases = {
        {"12", 12}, {"-7", -7}, {"+3", 3}, {"12px", 12}, {"x", 0}, {"", 0}, {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1}};
    for (const auto& [text, value] : cases) EXPECT_EQ(skin_text_int(text), value) << text;
}

std::optional<std::string> fake_fonts(std::string_view family) {
    for (const char* installed : {"Arial", "Times New Roman", "DejaVu Sans"}) {
        std::string a(installed), b(family);
        // Each char is cast to unsigned char first, because std::tolower is undefined for negative
        // values other than EOF.
        for (auto& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (auto& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (a == b) return std::string(installed);
    }
    return std::nullopt;
}

// Families may be separated by commas or blanks, and quotes keep a name with spaces together. The
// first family the lookup finds wins, and names it does not find are skipped.
TEST(SkinStyleFile, FontFamilyTakesTheFirstInstalledFamily) {
    const auto styles = parse_style_file("FONT_CATEGORY control_label\n"
                                         "font-family Wingdongs, arial, 'Times New Roman'\n"
                                         "FONT_CATEGORY heading 1\n"
                                         "font-family \"times new roman\" Arial\n"
                                         "FONT_CATEGORY user 1\n"
                                         "font-family Nowhere Sans\n",
                                         fake_fonts);
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_EQ(styles[0]->category, "control_label");
    EXPECT_EQ(styles[0]->family, "Arial");
    // An unquoted category ends at its first blank.
    EXPECT_EQ(styles[1]->category, "heading");
    EXPECT_EQ(styles[1]->family, "Times New Roman");
    // Here both words are looked up as separate families, and neither is installed.
    EXPECT_EQ(styles[2]->family, "Arial");  // none installed: the default stays
    // Without a lookup nothing counts as installed.
    const auto unchanged = parse_style_file("FONT_CATEGORY x\nfont-family Courier", {});
    ASSERT_EQ(unchanged.size(), 1u);
    EXPECT_EQ(unchanged[0]->family, "Arial");
}

// A key that comes before any FONT_CATEGORY is dropped. Categories that set nothing keep the
// defaults: size 12, colour 0xFFFFFF, background -1 and flags 0. For font-weight, 300 and "light"
// set SFI_LIGHT, 600 and "bold" set SFI_BOLD, and 0 and 400 set neither.
TEST(SkinStyleFile, EveryKeySetsItsField) {
    const auto styles = parse_style_file("font-size 99 ; before any category: ignored\n"
                                         "FONT_CATEGORY \"heading 2\"\n"
                                         "font-size 18\n"
                                         "font-color #FF8000\n"
                                         "background-color 255\n"
                                         "text-align Right\n"
                                         "text-decoration underline\n"
                                         "font-style italic\n"
                                         "font-weight bold\n"
                                         "FONT_CATEGORY b\n"
                                         "text-align center\n"
                                         "font-weight 300\n"
                                         "font-color #00ff0a ; comment\n"
                                         "FONT_CATEGORY c\n"
                                         "font-weight 600\n"
                                         "text-align left\n"
                                         "FONT_CATEGORY d\n"
                                         "font-weight light\n"
                                         "FONT_CATEGORY e\n"
                                         "font-weight 0\n"
                                         "FONT_CATEGORY f\n"
                                         "font-weight 400\n",
                                         fake_fonts);
    ASSERT_EQ(styles.size(), 6u);
    // The list holds pointers, so each entry is dereferenced before its fields are read.
    const SkinFontInfo& a = *styles[0];
    EXPECT_EQ(a.category, "heading 2");
    EXPECT_EQ(a.size, 18);
    EXPECT_EQ(a.colour, 0xFF8000);
    // background-color is read here as the decimal number 255, not as a hex colour.
    EXPECT_EQ(a.background, 255);
    EXPECT_EQ(a.flags, SFI_RIGHT | SFI_UNDERLINE | SFI_ITALIC | SFI_BOLD);
    EXPECT_EQ(a.family, "Arial");
    EXPECT_EQ(styles[1]->flags, SFI_CENTRED | SFI_LIGHT);
    // The hex digits are read without regard to case, and the trailing comment is stripped first.
    EXPECT_EQ(styles[1]->colour, 0x00FF0A);
    EXPECT_EQ(styles[1]->size, 12);
    EXPECT_EQ(styles[1]->background, -1);
    EXPECT_EQ(styles[2]->flags, SFI_BOLD);
    EXPECT_EQ(styles[3]->flags, SFI_LIGHT);
    EXPECT_EQ(styles[4]->flags, 0);
    EXPECT_EQ(styles[5]->flags, 0);
    EXPECT_EQ(styles[5]->colour, 0xFFFFFF);
}

}  // namespace
}  // namespace tf
