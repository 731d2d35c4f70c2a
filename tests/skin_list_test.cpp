// The skin list: finding skins, images from skin files (PNG, BMP with their
// transparency, the "default" fallback and its message), styles, and where
// skin files come from.

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/message_box.h"
#include "document/skin_list.h"
#include "editor/skin_frames.h"
#include "tests/skin_test_support.h"

namespace tf {
namespace {

using skin_test::bmp_file;
using skin_test::png_file;
using skin_test::solid_png;
using skin_test::TempFolder;

// A skin list reading files from a temporary folder only.
struct SkinFolder {
    TempFolder folder;
    SkinList list;
    // Points the file source at the empty temporary folder and clears the built-in lookup, so each
    // test sees only the files it writes and nothing from the environment variable's folder.
    SkinFolder() {
        list.files().set_base_folder(folder.str());
        list.files().set_builtin({});
    }
};

// A skin with only its name set; once added to a list, its images and styles are looked up under
// the base folder by that name.
std::unique_ptr<SkinInfo> named_skin(const std::string& name) {
    auto skin = std::make_unique<SkinInfo>();
    skin->name = name;
    return skin;
}

TEST(SkinList, FindSkinIgnoresCaseAndFallsBack) {
    SkinList list;
    ASSERT_TRUE(list.add(named_skin("Metal")));
    ASSERT_TRUE(list.add(named_skin("Default")));
    EXPECT_FALSE(list.add(named_skin("METAL")));  // a second skin of a listed name
    // Names compare without case, so "METAL" was refused and the count stays at the two added
    // before it.
    EXPECT_EQ(list.size(), 2u);

    EXPECT_EQ(list.find_skin("metal").name, "Metal");
    EXPECT_TRUE(list.last_not_found().empty());
    // An unknown name returns the skin called "Default", found without regard to case as "metal"
    // was, and records the name asked for; a successful lookup leaves that record empty, as
    // checked above.
    EXPECT_EQ(list.find_skin("wood").name, "Default");
    EXPECT_EQ(list.last_not_found(), "wood");

    SkinList no_default;
    no_default.add(named_skin("first"));
    no_default.add(named_skin("second"));
    // With no skin called default, the fallback is the first skin added.
    EXPECT_EQ(no_default.find_skin("third").name, "first");
}

TEST(SkinList, AnEmptyListMakesADefaultSkinThatIsNotStored) {
    SkinList list;
    // On an empty list the lookup makes a skin named "default"; size() counts it though
    // stored_skins() stays empty, and the later lookup returns this same object rather than a new
    // one.
    SkinInfo& skin = list.find_skin("anything");
    EXPECT_EQ(skin.name, "default");
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(list.stored_skins().empty());
    EXPECT_EQ(&list.find_skin("default"), &skin);
}

TEST(SkinList, TallImageWithFrameSizeHasItsLastFrame) {
    SkinFolder f;
    // 40 × 2000 pixels cut into 40 × 40 frames gives 2000 / 40 = 50 frames, numbered 0 to 49.
    f.folder.write("default/knob_med.png", solid_png(40, 2000, 0x336699));
    f.folder.write_text("default/knob_med.txt", "type knob\nframe_size 40 40\n");
    auto image = f.list.image(f.list.find_skin("default"), "knob_med");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->height, 2000);
    EXPECT_EQ(image->last_frame, 49);
    EXPECT_EQ(animated_frame_index(50, image->last_frame), 25);
    // The top byte is transparency, not alpha: 0 means opaque, so a solid PNG keeps only its
    // 0xRRGGBB.
    EXPECT_EQ(image->pixels[0], 0x00336699u);  // opaque
}

TEST(SkinList, ImageWithoutDescriptionIsOneWholeFrame) {
    SkinFolder f;
    f.folder.write("default/led.png", solid_png(12, 30, 0xFF0000));
    auto image = f.list.image(f.list.find_skin("default"), "led");
    ASSERT_TRUE(image);
    // Without a .txt description the whole image is a single frame of its own size, 12 × 30.
    EXPECT_EQ(image->last_frame, 0);
    EXPECT_EQ(image->frame_width, 12);
    EXPECT_EQ(image->frame_height, 30);
    EXPECT_EQ(image->type, SKIN_TYPE_ANIMATED);
    EXPECT_EQ(image->count, 5);
}

TEST(SkinList, PngFormsBecomeTransparencyWords) {
    SkinFolder f;
    // RGBA: alpha 0x40 is transparency 0xBF; grey with alpha likewise.
    f.folder.write("default/rgba.png", png_file(1, 1, PNG_FORMAT_RGBA, {0x10, 0x20, 0x30, 0x40}));
    // GA samples are grey then alpha per pixel: (0x80, 0xFF) gives transparency 0xFF − 0xFF = 0
    // and grey 0x808080; (0x11, 0x00) gives 0xFF and 0x111111.
    f.folder.write("default/grey.png", png_file(2, 1, PNG_FORMAT_GA, {0x80, 0xFF, 0x11, 0x00}));
    // One pixel of four 16-bit samples, red 0xFFFF, green 0, blue 0xFFFF, alpha 0xFFFF, so after
    // reduction to 8 bits the red byte is 0xFF and the transparency 0.
    f.folder.write("default/wide.png", png_file(1, 1, PNG_FORMAT_LINEAR_RGB_ALPHA,
                                                {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    SkinInfo& skin = f.list.find_skin("default");
    auto rgba = f.list.image(skin, "rgba");
    ASSERT_TRUE(rgba);
    EXPECT_EQ(rgba->pixels[0], 0xBF102030u);
    auto grey = f.list.image(skin, "grey");
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->pixels[0], 0x00808080u);
    EXPECT_EQ(grey->pixels[1], 0xFF111111u);
    auto wide = f.list.image(skin, "wide");
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->pixels[0] >> 24, 0u);           // 16-bit samples cut to 8: opaque
    EXPECT_EQ(wide->pixels[0] & 0x00FF0000, 0x00FF0000u);
}

TEST(SkinList, GreyImagesKeepOneBytePerPixel) {
    SkinFolder f;
    f.folder.write("default/tint.png", png_file(3, 1, PNG_FORMAT_GRAY, {0, 128, 255}));
    f.folder.write("default/tint_rgb.png", png_file(1, 1, PNG_FORMAT_RGB, {30, 60, 90}));
    SkinInfo& skin = f.list.find_skin("default");
    auto tint = f.list.image(skin, "tint", SKIN_KIND_GREY);
    ASSERT_TRUE(tint);
    EXPECT_EQ(tint->kind, SKIN_KIND_GREY);
    EXPECT_EQ(tint->grey, (std::vector<std::uint8_t>{0, 128, 255}));
    EXPECT_TRUE(tint->pixels.empty());
    // A colour file read as grey also becomes one byte per pixel; for the samples (30, 60, 90) the
    // test expects 60.
    auto from_colour = f.list.image(skin, "tint_rgb", SKIN_KIND_GREY);
    ASSERT_TRUE(from_colour);
    EXPECT_EQ(from_colour->grey, (std::vector<std::uint8_t>{60}));
}

TEST(SkinList, BmpTransparencyComesFromMaskThenPixelThenNothing) {
    SkinFolder f;
    // Rows from the top: (0xFF00FF, 0x102030) then (0xFF00FF, 0x405060); both magenta pixels share
    // the colour used as the key below.
    const std::vector<std::uint32_t> rgb = {0xFF00FF, 0x102030, 0xFF00FF, 0x405060};
    f.folder.write("default/plain.bmp", bmp_file(2, 2, rgb));
    f.folder.write("default/keyed.bmp", bmp_file(2, 2, rgb));
    f.folder.write_text("default/keyed.txt", "transparent_pixel 0 1\n");
    f.folder.write("default/masked.bmp", bmp_file(2, 2, rgb));
    f.folder.write("default/masked_mask.bmp", bmp_file(2, 2, {0x000000, 0xFF0000, 0x80FFFF, 0x01FFFF}));
    f.folder.write_text("default/masked.txt", "transparent_pixel 0 0\n");  // the mask wins
    f.folder.write("default/odd.bmp", bmp_file(3, 1, {0x010203, 0x040506, 0x070809}));

    SkinInfo& skin = f.list.find_skin("default");
    auto plain = f.list.image(skin, "plain");
    ASSERT_TRUE(plain);
    // With neither a mask nor a transparent_pixel line every word keeps transparency 0, magenta
    // included.
    EXPECT_EQ(plain->pixels, (std::vector<std::uint32_t>{0xFF00FF, 0x102030, 0xFF00FF, 0x405060}));
    auto keyed = f.list.image(skin, "keyed");
    ASSERT_TRUE(keyed);
    // transparent_pixel 0 1 names one magenta pixel, yet every pixel of that colour becomes fully
    // transparent (0xFF), the unnamed one included.
    EXPECT_EQ(keyed->pixels, (std::vector<std::uint32_t>{0xFFFF00FF, 0x102030, 0xFFFF00FF, 0x405060}));
    auto masked = f.list.image(skin, "masked");
    ASSERT_TRUE(masked);
    // The mask's red byte becomes each pixel's transparency: mask 0xFF0000 gives 0xFF and 0x80FFFF
    // gives 0x80, green and blue ignored; the magenta pixels get 0x00 and 0x80 despite
    // transparent_pixel 0 0.
    EXPECT_EQ(masked->pixels, (std::vector<std::uint32_t>{0x00FF00FF, 0xFF102030, 0x80FF00FF, 0x01405060}));
    auto odd = f.list.image(skin, "odd");  // rows padded to four bytes
    ASSERT_TRUE(odd);
    // 3 pixels are 9 bytes, padded to 12 per row; the reader skips the 3 pad bytes.
    EXPECT_EQ(odd->pixels, (std::vector<std::uint32_t>{0x010203, 0x040506, 0x070809}));
}

TEST(SkinList, PngIsPreferredOverBmp) {
    SkinFolder f;
    f.folder.write("default/both.png", solid_png(1, 1, 0x00FF00));
    f.folder.write("default/both.bmp", bmp_file(1, 1, {0x0000FF}));
    auto image = f.list.image(f.list.find_skin("default"), "both");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels[0], 0x0000FF00u);
}

TEST(SkinList, MissingImagesComeFromTheDefaultFolder) {
    SkinFolder f;
    f.folder.write("metal/knob.png", solid_png(2, 2, 0x111111));
    f.folder.write("default/knob.png", solid_png(2, 2, 0x222222));
    f.folder.write("default/led.png", solid_png(2, 2, 0x333333));
    f.folder.write("button.png", solid_png(2, 2, 0x444444));
    SkinList& list = f.list;
    list.add(named_skin("metal"));
    list.add(named_skin("global"));
    SkinInfo& metal = list.find_skin("metal");
    EXPECT_EQ(list.image(metal, "knob")->pixels[0], 0x111111u);
    // metal has no led image, so it comes from default/led.png.
    EXPECT_EQ(list.image(metal, "led")->pixels[0], 0x333333u);
    // The "global" skin keeps its images in the base folder itself.
    SkinInfo& global = list.find_skin("global");
    EXPECT_EQ(list.image(global, "button")->pixels[0], 0x444444u);
    // The base folder has no knob.png, so the global skin also falls back to default/knob.png.
    EXPECT_EQ(list.image(global, "knob")->pixels[0], 0x222222u);
}

TEST(SkinList, FailedImageShowsItsMessageOnce) {
    SkinFolder f;
    f.list.add(named_skin("metal"));
    SkinInfo& metal = f.list.find_skin("metal");
    MessageCapture capture;
    EXPECT_EQ(f.list.image(metal, "nowhere"), nullptr);
    ASSERT_EQ(capture.messages().size(), 1u);
    // For the metal skin the message names the default folder's BMP, the last file tried, although
    // the metal folder was searched first.
    EXPECT_EQ(capture.messages()[0],
              "Error Loading Image.  Check this file exists: " + f.folder.str() + "/default/nowhere.bmp");
    EXPECT_EQ(f.list.image(metal, "nowhere"), nullptr);
    EXPECT_EQ(capture.messages().size(), 1u);
    // The failure is kept under its name, so a file that appears later is not read.
    f.folder.write("default/nowhere.png", solid_png(1, 1, 0));
    EXPECT_EQ(f.list.image(metal, "nowhere"), nullptr);
    EXPECT_EQ(capture.messages().size(), 1u);
}

TEST(SkinList, UndecodableImageFailsLikeAMissingOne) {
    SkinFolder f;
    f.folder.write_text("default/broken.png", "not a png at all");
    auto cut = bmp_file(4, 4, std::vector<std::uint32_t>(16));
    // A 4 × 4 picture has 48 bytes of pixel rows; cutting 10 leaves the final stored row short of
    // its 12.
    cut.resize(cut.size() - 10);  // the last row cut short
    f.folder.write("default/short.bmp", cut);
    MessageCapture capture;
    SkinInfo& skin = f.list.find_skin("default");
    EXPECT_EQ(f.list.image(skin, "broken"), nullptr);
    EXPECT_EQ(f.list.image(skin, "short"), nullptr);
    // Each bad file gives null and its own message.
    EXPECT_EQ(capture.messages().size(), 2u);
}

TEST(SkinList, ImageNamesCannotLeaveTheSkinFolders) {
    SkinFolder f;
    f.folder.write("secret.png", solid_png(1, 1, 0xABCDEF));
    MessageCapture capture;
    SkinList& list = f.list;
    list.add(named_skin("metal"));
    // A name climbing with .. gets null even though that file exists above the skin folders.
    EXPECT_EQ(list.image(list.find_skin("metal"), "../secret"), nullptr);
    // Rejected: a .. segment, a leading slash, a backslash, and an empty segment between two
    // slashes; a relative path with single slashes passes.
    EXPECT_FALSE(is_safe_skin_path("default/../secret.png"));
    EXPECT_FALSE(is_safe_skin_path("/etc/passwd"));
    EXPECT_FALSE(is_safe_skin_path("default\\knob.png"));
    EXPECT_FALSE(is_safe_skin_path("default//knob.png"));
    EXPECT_TRUE(is_safe_skin_path("default/knob.png"));
}

TEST(SkinFiles, BaseFolderThenBuiltinFiles) {
    TempFolder folder;
    folder.write_text("default/global.txt", "from disk");
    static const unsigned char builtin_text[] = {'b', 'u', 'i', 'l', 't'};
    SkinFileSource files;
    files.set_builtin([](std::string_view path) -> std::optional<std::span<const unsigned char>> {
        if (path == "default/global.txt" || path == "default/only_builtin.txt") return std::span(builtin_text);
        return std::nullopt;
    });
    // No base folder: no disk lookup at all.
    EXPECT_EQ(files.read("default/global.txt"), (std::vector<std::uint8_t>{'b', 'u', 'i', 'l', 't'}));
    files.set_base_folder(folder.str());
    // With a base folder the disk copy wins: "from disk" is 9 bytes, while the built-in text has
    // 5.
    EXPECT_EQ(files.read("default/global.txt").value().size(), 9u);
    // exists() falls back to the built-in lookup when the disk has no such file.
    EXPECT_TRUE(files.exists("default/only_builtin.txt"));
    EXPECT_FALSE(files.exists("default/missing.txt"));
    EXPECT_FALSE(files.read("default").has_value());  // a folder is no file
    // display_path joins the base folder and the relative path with a slash, the form used in the
    // failed-image message.
    EXPECT_EQ(files.display_path("default/a.png"), folder.str() + "/default/a.png");
}

TEST(SkinFiles, BaseFolderComesFromTheEnvironment) {
    // Keeps any earlier value of the variable so the end of the test can put it back; if there was
    // none it is left unset.
    const char* saved = std::getenv("TESSAFORM_SKINS");
    const std::string previous = saved ? saved : "";
    ::setenv("TESSAFORM_SKINS", "/opt/skins", 1);
    EXPECT_EQ(SkinFileSource::from_environment().base_folder(), "/opt/skins");
    // A default-made SkinList takes its base folder from the variable, while a default-made
    // SkinFileSource, checked below, has none.
    EXPECT_EQ(SkinList().files().base_folder(), "/opt/skins");
    ::unsetenv("TESSAFORM_SKINS");
    EXPECT_EQ(SkinFileSource::from_environment().base_folder(), "");
    EXPECT_EQ(SkinFileSource().base_folder(), "");
    if (saved) ::setenv("TESSAFORM_SKINS", previous.c_str(), 1);
}

// A font family lookup that knows one family: any case of "arial" gives the name "Arial", anything
// else nothing.
std::optional<std::string> only_arial(std::string_view family) {
    if (skin_names_equal(family, "arial")) return std::string("Arial");
    return std::nullopt;
}

TEST(SkinList, StylesStoredWinOverTheStyleFile) {
    SkinFolder f;
    // The stored control_label style (size 31) must win over this file's size 20; tty is found
    // only in the file.
    f.folder.write_text("metal/global.txt", "FONT_CATEGORY control_label\nfont-size 20\n"
                                            "FONT_CATEGORY tty\nfont-family Missing, arial\nfont-size 9\n");
    f.folder.write_text("default/global.txt", "FONT_CATEGORY normal\nfont-size 14\n");
    f.list.set_font_family_lookup(only_arial);
    auto metal = named_skin("metal");
    auto stored = std::make_unique<SkinFontInfo>();
    stored->category = "control_label";
    stored->size = 31;
    metal->styles.push_back(std::move(stored));
    f.list.add(std::move(metal));
    f.list.add(named_skin("wood"));

    SkinInfo& m = f.list.find_skin("metal");
    EXPECT_EQ(f.list.style(m, "control_label").size, 31);
    EXPECT_EQ(f.list.style(m, "tty").size, 9);
    // From the list "Missing, arial" the first family the lookup knows is used, in the spelling
    // the lookup returns.
    EXPECT_EQ(f.list.style(m, "tty").family, "Arial");
    // Not in the skin: the fallback style.
    const SkinFontInfo& missing = f.list.style(m, "normal");
    EXPECT_EQ(&missing, &fallback_skin_style());
    EXPECT_EQ(missing.family, "System");
    EXPECT_EQ(missing.size, 12);
    EXPECT_EQ(missing.colour, 0xFFFFFF);
    EXPECT_EQ(missing.category, "");
    // A skin without a style file of its own reads the default one.
    SkinInfo& w = f.list.find_skin("wood");
    // wood has no folder at all, so its styles come from default/global.txt: normal at 14.
    EXPECT_EQ(f.list.style(w, "normal").size, 14);
}

TEST(SkinList, StyleByIndexNamesTheCategories) {
    SkinList list;
    // An empty base folder and no built-ins, so only the stored styles can answer.
    list.files().set_base_folder({});
    list.files().set_builtin({});
    auto skin = named_skin("default");
    const char* categories[] = {"normal", "heading 1", "heading 2", "heading 3", "user 1", "user 2", "user 3"};
    for (int i = 0; i < 7; ++i) {
        auto s = std::make_unique<SkinFontInfo>();
        s->category = categories[i];
        s->size = 100 + i;
        skin->styles.push_back(std::move(s));
    }
    list.add(std::move(skin));
    SkinInfo& d = list.find_skin("default");
    for (int i = 0; i < 7; ++i) EXPECT_EQ(list.style_by_index(d, i).size, 100 + i);
    // Indexes past the seven, and negative ones, give the style at index 0 (size 100).
    EXPECT_EQ(list.style_by_index(d, 7).size, 100);
    EXPECT_EQ(list.style_by_index(d, -1).size, 100);
    EXPECT_STREQ(SKIN_STYLE_NAMES_ENUM, "Normal,Heading 1,Heading 2,Heading 3,User 1, User 2, User 3");
}

}  // namespace
}  // namespace tf
