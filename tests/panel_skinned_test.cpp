// The example instrument's panel with the built-in skin, measured: knobs
// where their controls sit, showing their values; the tiled background
// elsewhere; and a skin stored with the patch winning over the built-in one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "document/container.h"
#include "document/container_parameter.h"
#include "document/control.h"
#include "document/skin_info.h"
#include "document/skin_list.h"
#include "document/tessaform_doc.h"
#include "editor/panel_snapshot.h"
#include "editor/panel_view.h"
#include "host/classic_synth_patch.h"

namespace tf {
namespace {

class SkinnedPanel : public ::testing::Test {
protected:
    void load(const std::vector<std::uint8_t>& bytes) {
        auto result = doc.load(bytes);
        ASSERT_TRUE(result.ok) << result.error;
        main = doc.main_container();
        ASSERT_NE(main, nullptr);
    }
    CControl* control(const std::string& title) {
        for (const auto& c : main->children)
            if (auto* ctl = dynamic_cast<CControl*>(c.get()); ctl && ctl->title == title) return ctl;
        ADD_FAILURE() << "no control " << title;
        return nullptr;
    }
    PanelImage paint() {
        auto view = make_panel_view(*main);
        view->attach(nullptr);
        return snapshot(*view);
    }
    // Where a knob's image lands: below its title, at its control's corner.
    static Rect knob_area(const CControl& c) {
        return {c.panel_rect.left, c.panel_rect.top + 14, c.panel_rect.left + 40, c.panel_rect.top + 60};
    }
    static int differing(const PanelImage& a, const PanelImage& b, const Rect& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += a.at(x, y) != b.at(x, y);
        return n;
    }

    CTessaformDocVST doc;
    CContainer* main = nullptr;
};

TEST_F(SkinnedPanel, KnobsShowTheirValuesWhereTheirControlsSit) {
    load(make_classic_synth_patch());
    CControl* cutoff = control("Cutoff");
    ASSERT_NE(cutoff, nullptr);
    cutoff->set_value_text("0");
    const PanelImage low = paint();
    cutoff->set_value_text("10");
    const PanelImage high = paint();
    const Rect knob = knob_area(*cutoff);
    EXPECT_GT(differing(low, high, knob), 30) << "the knob's frame follows the value";
    // Nothing else of the panel moved, but the readout below the knob.
    EXPECT_EQ(differing(low, high, {0, 0, knob.left, low.size.height}), 0);
    EXPECT_EQ(differing(low, high, {knob.right + 40, 0, low.size.width, low.size.height}), 0);
}

TEST_F(SkinnedPanel, TheBackgroundIsTheSkinsTiledImage) {
    load(make_classic_synth_patch());
    auto& skins = doc.skins();
    auto background = skins.image(skins.find_skin(main->skin_name), "background");
    ASSERT_TRUE(background && background->has_pixels()) << "the built-in skin has a background";
    const PanelImage img = paint();
    // Outside the group frame (the panel's bottom right corner), pixel for
    // pixel the image, repeated from the panel's corner.
    const int w = background->width, h = background->height;
    int checked = 0;
    for (int y = img.size.height - 6; y < img.size.height; ++y)
        for (int x = img.size.width - 6; x < img.size.width; ++x) {
            const std::uint32_t p = background->pixels[static_cast<std::size_t>(y % h) * w + x % w];
            if ((p >> 24) != 0) continue;  // partly transparent pixels blend with the window colour
            EXPECT_EQ(img.at(x, y), p & 0xFFFFFF) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 0);
}

TEST_F(SkinnedPanel, AStoredSkinWinsOverTheBuiltInOne) {
    load(make_classic_synth_patch());
    const CControl* attack = control("Attack");
    ASSERT_NE(attack, nullptr);
    const Rect knob = knob_area(*attack);
    // A one-frame knob of solid blue, stored with the patch as skin "default".
    auto skin = std::make_unique<SkinInfo>();
    skin->name = "default";
    auto image = std::make_shared<CAnimBitmap>();
    image->name = "knob_med";
    image->set_pixels(DecodedImage{40, 40, std::vector<std::uint32_t>(1600, 0x000000FF), {}});
    image->frame_width = image->frame_height = 40;
    image->last_frame = 0;
    skin->add_stored_image(image);
    doc.skins().clear();
    doc.skins().add(std::move(skin));
    CTessaformDocVST stored;
    ASSERT_TRUE(stored.load(doc.write()).ok);
    CContainer* stored_main = stored.main_container();
    auto view = make_panel_view(*stored_main);
    view->attach(nullptr);
    const PanelImage img = snapshot(*view);
    int blue = 0;
    for (int y = knob.top; y < knob.bottom; ++y)
        for (int x = knob.left; x < knob.right; ++x) blue += img.at(x, y) == 0x0000FF;
    EXPECT_GE(blue, 1500) << "the stored knob is drawn, not the built-in one";
}

// Choosing another skin while the panel is open draws it with that skin
// from the next idle on.
TEST_F(SkinnedPanel, AnOpenPanelTakesTheSkinChosenForIt) {
    load(make_classic_synth_patch());
    const CControl* attack = control("Attack");
    ASSERT_NE(attack, nullptr);
    const Rect knob = knob_area(*attack);
    // Two stored skins whose knobs are solid blue and solid red.
    for (const auto& [name, colour] : {std::pair{"Blue", 0x0000FFu}, std::pair{"Red", 0xFF0000u}}) {
        auto skin = std::make_unique<SkinInfo>();
        skin->name = name;
        auto image = std::make_shared<CAnimBitmap>();
        image->name = "knob_med";
        image->set_pixels(DecodedImage{40, 40, std::vector<std::uint32_t>(1600, colour), {}});
        image->frame_width = image->frame_height = 40;
        image->last_frame = 0;
        skin->add_stored_image(image);
        doc.skins().add(std::move(skin));
    }
    auto& setting = main->builtin_parameter(parameter_cug_xtra::SKIN);
    ASSERT_EQ(setting.enum_list(), "Blue,Red,default");
    setting.set_value_text("1");
    auto view = make_panel_view(*main);
    view->attach(nullptr);
    const auto pixels_of = [&](std::uint32_t colour) {
        const PanelImage img = snapshot(*view);
        int n = 0;
        for (int y = knob.top; y < knob.bottom; ++y)
            for (int x = knob.left; x < knob.right; ++x) n += img.at(x, y) == colour;
        return n;
    };
    EXPECT_GE(pixels_of(0xFF0000), 1500);
    setting.set_value_text("0");
    ASSERT_EQ(main->skin_name, "Blue");
    view->take_dirty();
    EXPECT_GE(pixels_of(0x0000FF), 1500);
    EXPECT_EQ(pixels_of(0xFF0000), 0);
}

TEST_F(SkinnedPanel, TheSkinSettingListsTheDocumentsSkins) {
    load(make_classic_synth_patch());
    for (const char* name : {"Metal", "Wood"}) {
        auto skin = std::make_unique<SkinInfo>();
        skin->name = name;
        doc.skins().add(std::move(skin));
    }
    auto& skin = main->builtin_parameter(parameter_cug_xtra::SKIN);
    EXPECT_EQ(skin.enum_list(), "Metal,Wood,default") << "the container's own skin is always offered";
    skin.set_value_text("1");
    EXPECT_EQ(main->skin_name, "Wood");
}

}  // namespace
}  // namespace tf
