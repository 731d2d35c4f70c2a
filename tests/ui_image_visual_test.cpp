// The "Image" object on the panel: the frame it draws follows "Animation
// Position", a drag writes the position back, "Mouse Down" is on while the
// button is held, and "Frame Count" reports the image's frames.

#include <gtest/gtest.h>

#include <memory>

#include "document/container.h"
#include "document/module_factory.h"
#include "document/skin_bitmap.h"
#include "document/skin_info.h"
#include "document/skin_list.h"
#include "document/tessaform_doc.h"
#include "document/ui_visual_objects.h"
#include "editor/panel_snapshot.h"
#include "editor/tessaform_view.h"
#include "editor/ui_image_visual.h"
#include "editor/ui_visuals.h"
#include "tests/ui_test_support.h"

namespace tf {
namespace {

using test::gui;

// Four 10 × 10 frames stacked, each one opaque colour.
constexpr std::uint32_t kFrameColours[] = {0x102030, 0x40C040, 0xC04040, 0x2040F0};

// strip_image builds a 10 × 40 colour bitmap cut into 10 × 10 frames. last_frame 3 means frames 0
// to 3, which is the four frames the "Frame Count" check expects.
std::shared_ptr<CAnimBitmap> strip_image() {
    auto img = std::make_shared<CAnimBitmap>();
    img->name = "strip";
    img->kind = SKIN_KIND_COLOUR;
    img->width = 10;
    img->height = 40;
    img->frame_width = 10;
    img->frame_height = 10;
    img->last_frame = 3;
    img->type = SKIN_TYPE_ANIMATED;
    // Row y belongs to frame y / 10, so rows 0–9 take the first colour and rows 10–19 the second.
    // Any pixel inside a frame therefore tells which frame it came from; for example, row 25 is
    // frame 2.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 10; ++x) img->pixels.push_back(kFrameColours[y / 10]);  // TT 0: opaque
    return img;
}

// The fixture builds a document whose root holds a "main" container. The strip is placed in main's
// skin, and an Image module is shown through its widget on a 64 × 64 view whose panel starts at
// the view's corner.
class ImageObject : public ::testing::Test {
protected:
    void SetUp() override {
        auto root = create_document_object("Container");
        // The factory hands back a generic object. Releasing it and casting to CContainer passes
        // ownership to the document as its root.
        doc.set_root(std::unique_ptr<CContainer>(static_cast<CContainer*>(root.release())));
        auto main_made = create_document_object("Container");
        main = static_cast<CContainer*>(&doc.root()->add_object(std::move(main_made)));
        // The strip is registered in main's skin under the key "strip". The Filename set below
        // must reach it, or no frames are drawn and "Frame Count" is not 4.
        doc.skins().find_skin(main->skin_name).images["strip"] = strip_image();
        auto made = create_document_object("Image");
        // The module is kept as a raw pointer before ownership moves into main, so it stays usable
        // for the whole test.
        image = dynamic_cast<control_ob_bitmap*>(made.get());
        ASSERT_NE(image, nullptr);
        // This rect fixes only the widget's top-left corner. The tests expect the widget's size to
        // come from the 10 × 10 frame, not from this rect.
        image->structure_rect = {20, 30, 120, 90};
        main->add_object(std::move(made));
        gui(*image, "Filename").set_value_text("skins\\strip.bmp");

        auto visual = make_ui_visual(*image, 128);
        widget = dynamic_cast<CMyBmpCtrl2*>(visual.get());
        ASSERT_NE(widget, nullptr);
        view.rect = {0, 0, 64, 64};
        // The view puts its content at its corner; the image sits inside it.
        auto panel = std::make_unique<CVisualOb>();
        panel->rect = view.rect;
        panel->add_child(std::move(visual));
        view.set_content(std::move(panel));
        view.attach(nullptr);
    }
    // Pixel (25, 35) is the middle of the 10 × 10 square that starts at (20, 30), so its colour
    // names the frame on screen.
    std::uint32_t drawn() { return snapshot(view).at(25, 35); }
    // DOWN and UP carry the left button and MOVE carries none. Each event's time goes up by 300,
    // so successive events get distinct, rising times.
    void mouse(MouseEvent::Kind kind, Point at) {
        view.mouse({kind, at, kind == MouseEvent::MOVE ? MouseEvent::NONE : MouseEvent::LEFT, 0, time += 300});
    }

    CTessaformDocVST doc;
    CContainer* main = nullptr;
    control_ob_bitmap* image = nullptr;
    CMyBmpCtrl2* widget = nullptr;
    CTessaformViewBase view;
    std::uint32_t time = 0;
};

// The "4" comes from last_frame 3 plus one.
TEST_F(ImageObject, SitsAtItsPlaceWithTheImagesSizeAndReportsItsFrames) {
    EXPECT_EQ(widget->rect.top_left(), (Point{20, 30}));
    EXPECT_EQ(widget->rect.size(), (Size{10, 10}));
    EXPECT_EQ(gui(*image, "Frame Count").value_text(), "4");
}

TEST_F(ImageObject, TheDrawnFrameFollowsTheAnimationPosition) {
    // The position picks a frame by rounding position × last_frame: 0 → 0, 1 → 3, 0.5 → 1.5 → 2,
    // and 0.2 → 0.6 → 1.
    const std::pair<const char*, int> cases[] = {{"0", 0}, {"1", 3}, {"0.5", 2}, {"0.2", 1}};
    for (const auto& [position, frame] : cases) {
        gui(*image, "Animation Position").set_value_text(position);
        // The widget keeps the position in percent, so "0.5" is read back as 50.
        EXPECT_FLOAT_EQ(widget->position(), 100.0f * std::stof(position));
        EXPECT_EQ(drawn(), kFrameColours[frame]) << position;
    }
}

// The position starts at 0.5 so that a drag can move it either way.
TEST_F(ImageObject, ADragWritesThePositionBackAndMouseDownIsHeld) {
    gui(*image, "Animation Position").set_value_text("0.5");
    // The press is at the image's middle, so the widget receives it.
    mouse(MouseEvent::DOWN, {25, 35});
    EXPECT_EQ(gui(*image, "Mouse Down").value_text(), "1");
    // A move of 20 px up adds 10 percent, so the drag runs at half a percent per pixel, and moving
    // up raises the value.
    mouse(MouseEvent::MOVE, {25, 15});  // 20 px up: +10 of 100
    EXPECT_EQ(gui(*image, "Animation Position").value_text(), "0.6");
    mouse(MouseEvent::UP, {25, 15});
    EXPECT_EQ(gui(*image, "Mouse Down").value_text(), "0");
    EXPECT_EQ(drawn(), kFrameColours[2]);  // (60 × 3 + 50) / 100 = 2
}

// An "Image to Frame" converter drives the image's "Animation Position" over a wire. For each
// frame number, the position it sends must round back to that same frame under the image's
// mapping.
TEST_F(ImageObject, AWiredConverterMovesTheImage) {
    auto made = create_document_object("Image to Frame");
    auto* frames = dynamic_cast<ui_module*>(made.get());
    main->add_object(std::move(made));
    // test::wire fails the test right away if the connection is refused.
    test::wire(gui(*frames, "Animation Position"), gui(*image, "Animation Position"));
    // The frame count is set first, so the following frame numbers are converted against four
    // frames.
    gui(*frames, "Frame Count").set_value_text("4");
    gui(*frames, "Frame Number").set_value_text("3");
    EXPECT_EQ(drawn(), kFrameColours[3]);
    gui(*frames, "Frame Number").set_value_text("1");
    EXPECT_EQ(drawn(), kFrameColours[1]);
}

// The other two image objects, each alone on a small panel.
class OtherImage : public ::testing::Test {
protected:
    // make builds a fresh document whose main container has the image under "pic", adds one module
    // of the given type, and shows it on a 40 × 40 panel. Each test calls it once.
    ui_module& make(const char* type, std::shared_ptr<CAnimBitmap> img) {
        auto root = create_document_object("Container");
        doc.set_root(std::unique_ptr<CContainer>(static_cast<CContainer*>(root.release())));
        main = static_cast<CContainer*>(&doc.root()->add_object(create_document_object("Container")));
        doc.skins().find_skin(main->skin_name).images["pic"] = std::move(img);
        auto made = create_document_object(type);
        auto* m = dynamic_cast<ui_module*>(made.get());
        main->add_object(std::move(made));
        // "pic.png" is set only after the image is in the skin, so the module can find its
        // picture.
        gui(*m, "Filename").set_value_text("pic.png");
        auto panel = std::make_unique<CVisualOb>();
        panel->rect = {0, 0, 40, 40};
        panel->add_child(make_ui_visual(*m, 128));
        view.rect = panel->rect;
        view.set_content(std::move(panel));
        view.attach(nullptr);
        return *m;
    }
    void mouse(MouseEvent::Kind kind, Point at) {
        view.mouse({kind, at, kind == MouseEvent::MOVE ? MouseEvent::NONE : MouseEvent::LEFT, 0, time += 300});
    }
    CTessaformDocVST doc;
    CContainer* main = nullptr;
    CTessaformViewBase view;
    std::uint32_t time = 0;
};

// The joystick starts centred at 0.5, 0.5, and the press lands inside its 10 × 10 image at the
// corner.
TEST_F(OtherImage, AJoystickMovesInTwoDimensions) {
    ui_module& stick = make("Joystick Image", strip_image());
    gui(stick, "Position X").set_value_text("0.5");
    gui(stick, "Position Y").set_value_text("0.5");
    mouse(MouseEvent::DOWN, {5, 5});
    EXPECT_EQ(gui(stick, "Mouse Down").value_text(), "1");
    // 20 px right adds 0.1 to X and 10 px up adds 0.05 to Y. That is the same half-percent per
    // pixel as the image drag, with Y rising upward.
    mouse(MouseEvent::MOVE, {25, -5});  // 20 px right, 10 px up
    EXPECT_EQ(gui(stick, "Position X").value_text(), "0.6");
    EXPECT_EQ(gui(stick, "Position Y").value_text(), "0.55");
    // The far point lies right of and below the start, so X clamps to 1 and Y to 0.
    mouse(MouseEvent::MOVE, {400, 400});  // far away: each stays within 0…1
    EXPECT_EQ(gui(stick, "Position X").value_text(), "1");
    EXPECT_EQ(gui(stick, "Position Y").value_text(), "0");
    mouse(MouseEvent::UP, {400, 400});
    EXPECT_EQ(gui(stick, "Mouse Down").value_text(), "0");
}

// A grey image drawn by "Tinted Image" takes its colour from tint_colour(saturation, brightness).
TEST_F(OtherImage, ATintedImageDrawsItsGreyAsTheTint) {
    auto grey = std::make_shared<CAnimBitmap>();
    grey->name = "pic";
    grey->kind = SKIN_KIND_GREY;
    grey->width = grey->height = grey->frame_width = grey->frame_height = 10;
    grey->last_frame = 0;
    // That is 100 coverage values, one per pixel of the single 10 × 10 frame.
    grey->grey.assign(100, 255);  // full coverage
    ui_module& tinted = make("Tinted Image", grey);
    gui(tinted, "Saturation").set_value_text("1");
    gui(tinted, "Brightness").set_value_text("1");
    EXPECT_EQ(snapshot(view).at(5, 5), tint_colour(1.0, 1.0));
    gui(tinted, "Saturation").set_value_text("0");
    // With saturation 0 and brightness 1 the tint is white, matching tint_colour(0, 1) in the test
    // below.
    EXPECT_EQ(snapshot(view).at(5, 5), 0xFFFFFFu);
}

TEST(TintColour, SaturationWarmsAndBrightnessDims) {
    EXPECT_EQ(tint_colour(0.0, 1.0), 0xFFFFFFu);
    EXPECT_EQ(tint_colour(1.0, 1.0), 0xFF9900u);
    EXPECT_EQ(tint_colour(0.0, 0.0), 0x000000u);
    EXPECT_EQ(tint_colour(0.0, 0.5), 0x808080u);
}

}  // namespace
}  // namespace tf
