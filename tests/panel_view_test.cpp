// The panel of a container painted offscreen: where the group frame, the
// titles and the readouts land, that tiles join seamlessly, and that a value
// change repaints only what shows it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "document/container.h"
#include "document/control.h"
#include "document/module_factory.h"
#include "document/panel_box.h"
#include "editor/panel_box_wnd.h"
#include "editor/panel_skin.h"
#include "editor/panel_snapshot.h"
#include "editor/panel_view.h"
#include "editor/tessaform_view.h"
#include "editor/visual_tree.h"
#include "tests/support/png_pixels.h"

namespace tf {
namespace {

using test::luminance;

// Pixels in `r` that differ clearly from `background`.
int marked_pixels(const PanelImage& img, const Rect& r, std::uint32_t background) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (std::abs(luminance(img.at(x, y)) - luminance(background)) > 40) ++n;
    return n;
}

class PanelView : public ::testing::Test {
protected:
    void SetUp() override {
        container = std::unique_ptr<CContainer>(dynamic_cast<CContainer*>(create_document_object("Container").release()));
        container->panel_window_rect = {0, 0, 320, 240};
        auto box = std::make_unique<CPanelBox2>();
        box->title = "Filter";
        box->rect = {10, 10, 210, 200};
        group = box.get();
        container->add_object(std::move(box));
        slider = add_slider("Cutoff", {20, 40, 80, 100});
    }

    CControl* add_slider(const std::string& title, DocRect at) {
        auto made = create_document_object("Slider");
        auto* control = dynamic_cast<CControl*>(made.get());
        EXPECT_NE(control, nullptr);
        control->title = title;
        control->panel_rect = at;
        container->add_object(std::move(made));
        return control;
    }

    std::unique_ptr<WindowContent> open_view() {
        auto v = make_panel_view(*container);
        v->attach(nullptr);
        return v;
    }

    std::unique_ptr<CContainer> container;
    CPanelBox2* group = nullptr;
    CControl* slider = nullptr;
};

TEST_F(PanelView, TheGroupFrameAndTheTitlesAreWhereTheirRectanglesSay) {
    auto view = open_view();
    EXPECT_EQ(view->content_size(), (Size{320, 240}));
    const PanelImage img = snapshot(*view);
    const std::uint32_t bg = PanelSkin::fallback().window_colour();
    // Outside everything: the background.
    EXPECT_EQ(img.at(300, 230), bg);
    EXPECT_EQ(marked_pixels(img, {230, 10, 320, 240}, bg), 0);
    // The frame's left and bottom edges run along the group's rectangle.
    EXPECT_GT(marked_pixels(img, {10, 60, 14, 190}, bg), 100);
    EXPECT_GT(marked_pixels(img, {40, 196, 200, 200}, bg), 100);
    // The title sits in the top edge, the control's title at its corner.
    EXPECT_GT(marked_pixels(img, {20, 10, 70, 26}, bg), 20);
    EXPECT_GT(marked_pixels(img, {20, 40, 70, 56}, bg), 20);
    // Between the frame and the control: nothing.
    EXPECT_EQ(marked_pixels(img, {100, 60, 180, 180}, bg), 0);
    // Plain 0x00RRGGBB words, also where cairo drew text.
    for (std::uint32_t p : img.pixels) ASSERT_EQ(p >> 24, 0u);
}

TEST_F(PanelView, PaintingInPiecesGivesTheSamePictureAsPaintingAtOnce) {
    auto view = open_view();
    const PanelImage whole = snapshot(*view);
    PanelImage pieces{whole.size, std::vector<std::uint32_t>(whole.pixels.size(), 0)};
    std::mt19937 rng(5);
    // Random strips in both directions, then the whole to fill any gap.
    for (int i = 0; i < 60; ++i) {
        const int x = static_cast<int>(rng() % 320), y = static_cast<int>(rng() % 240);
        paint_into(*view, {x, y, x + 1 + static_cast<int>(rng() % 90), y + 1 + static_cast<int>(rng() % 70)}, pieces);
    }
    for (int y = 0; y < 240; y += 17)
        for (int x = 0; x < 320; x += 23) paint_into(*view, {x, y, x + 23, y + 17}, pieces);
    EXPECT_EQ(pieces.pixels, whole.pixels);
}

TEST_F(PanelView, AValueChangeRepaintsTheReadoutAndNothingElse) {
    auto view = open_view();
    view->take_dirty();
    const PanelImage before = snapshot(*view);
    slider->set_value_text("7.5");
    const Rect dirty = view->take_dirty();
    ASSERT_FALSE(dirty.empty());
    // Inside the control's place, well away from the group's title.
    EXPECT_GE(dirty.left, 20);
    EXPECT_GE(dirty.top, 40);
    EXPECT_LE(dirty.right, 120);
    EXPECT_LE(dirty.bottom, 140);
    const PanelImage after = snapshot(*view);
    int changed = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (before.at(x, y) != after.at(x, y)) {
                ++changed;
                EXPECT_TRUE(dirty.contains({x, y})) << "changed outside the repainted area at " << x << "," << y;
            }
    EXPECT_GT(changed, 10) << "the readout shows the new value";
}

TEST_F(PanelView, AGroupTakesTheMouseOnlyOnItsFrameBand) {
    CPanelBoxWnd frame(*group);
    const Rect band = frame.frame_rect();
    struct Case {
        Point at;
        bool hit;
    } cases[] = {
        {{100, 100}, false},                          // inside: the widgets behind get it
        {{2, 100}, true},                             // left band
        {{198, 100}, true},                           // right band
        {{100, band.bottom - 2}, true},               // bottom band
        {{100, band.top + 2}, true},                  // top band
        {{100, band.top - 1}, false},                 // above the line, beside the title
        {{CPanelBoxWnd::BAND + 1, 100}, false},       // just inside the band
    };
    for (const Case& k : cases)
        EXPECT_EQ(frame.hit(k.at) == &frame, k.hit) << k.at.x << "," << k.at.y;
}

// The panel follows its container: objects added later show after the next
// idle, and a control whose look changed is built again even while one of its
// widgets holds the focus and the mouse (the old widgets are gone, and the
// tree no longer points at them).
TEST_F(PanelView, ThePanelFollowsObjectsAddedAndChangedAfterItOpened) {
    auto content = open_view();
    auto& view = dynamic_cast<CTessaformViewBase&>(*content);
    const std::uint32_t bg = PanelSkin::fallback().window_colour();
    const Rect later{230, 40, 300, 120};
    EXPECT_EQ(marked_pixels(snapshot(*content), later, bg), 0);

    add_slider("Later", {later.left, later.top, later.right, later.bottom});
    content->take_dirty();  // the idle pass
    EXPECT_GT(marked_pixels(snapshot(*content), later, bg), 20);

    // Focus and capture on the slider's knob, then its look changes.
    CVisualOb* knob = nullptr;
    Point on_knob;
    for (int y = 40; y < 100 && !knob; ++y)
        for (int x = 20; x < 80 && !knob; ++x)
            if (CVisualOb* h = view.hit({x, y}); h && h->is_focusable()) knob = h, on_knob = {x, y};
    ASSERT_NE(knob, nullptr);
    knob->select();
    knob->take_capture();
    ASSERT_EQ(view.tree()->focused_object, knob);
    container->child_changed(*slider);
    EXPECT_EQ(view.tree()->focused_object, knob) << "nothing is rebuilt inside the event";
    content->take_dirty();
    EXPECT_EQ(view.tree()->focused_object, nullptr);
    EXPECT_EQ(view.tree()->captured_object, nullptr);
    EXPECT_NE(view.hit(on_knob), nullptr) << "the control is shown again";
    content->mouse({MouseEvent::MOVE, on_knob});
}

}  // namespace
}  // namespace tf
