// Scrolled areas: bars that come and go with the content, wheel and page
// steps, mouse positions and painting shifted by the scroll position; and
// sub panels that show another container's panel through one.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/container.h"
#include "document/module_factory.h"
#include "document/portal.h"
#include "editor/paint_context.h"
#include "editor/panel_snapshot.h"
#include "editor/panel_view.h"
#include "editor/scroll_decorator.h"
#include "editor/sub_panel_wnd.h"
#include "editor/tessaform_view.h"

namespace tf {
namespace {

// Content of a given size with a red block at a known place; it records clicks.
struct Sheet : CVisualOb {
    Sheet(Size s, Rect block) : size(s), block(block) { rect = Rect::of({}, s); }
    Size content_size() const override { return size; }
    bool can_take_mouse() const override { return true; }
    void mouse_down(const MouseEvent& e) override { last_click = e.at; }
    void paint_self(PaintContext& dc) override {
        dc.fill_rect(Rect::of({}, size), 0x202020);
        dc.fill_rect(block, 0xFF0000);
    }
    Size size;
    Rect block;
    Point last_click{-1, -1};
};

struct Scrolled {
    CTessaformViewBase view;
    ScrollDecorator* area = nullptr;
    Sheet* sheet = nullptr;

    Scrolled(Size content, int mode = ScrollDecorator::BARS_AUTO) {
        view.rect = {0, 0, 200, 150};
        auto s = std::make_unique<Sheet>(content, Rect{20, 300, 60, 340});
        sheet = s.get();
        auto d = std::make_unique<ScrollDecorator>(std::move(s), mode);
        d->rect = {0, 0, 200, 150};
        area = d.get();
        view.set_content(std::move(d));
        view.attach(nullptr);
    }
};

TEST(ScrollArea, BarsShowOnlyWhileTheContentIsLarger) {
    struct Case {
        Size content;
        int mode;
        bool horizontal, vertical;
    } cases[] = {
        {{100, 100}, ScrollDecorator::BARS_AUTO, false, false},
        {{100, 400}, ScrollDecorator::BARS_AUTO, false, true},
        {{300, 100}, ScrollDecorator::BARS_AUTO, true, false},
        // 195 fits the width alone, not beside a vertical bar.
        {{195, 400}, ScrollDecorator::BARS_AUTO, true, true},
        {{300, 400}, ScrollDecorator::BARS_NONE, false, false},
        {{10, 10}, ScrollDecorator::BARS_ALWAYS, true, true},
    };
    for (const Case& k : cases) {
        Scrolled s(k.content, k.mode);
        EXPECT_EQ(s.area->horizontal_bar(), k.horizontal) << k.content.width << "x" << k.content.height;
        EXPECT_EQ(s.area->vertical_bar(), k.vertical) << k.content.width << "x" << k.content.height;
    }
    // The content shrinks below the area: the bars go and the position resets.
    Scrolled s({400, 400});
    s.area->scroll_to({100, 100});
    s.sheet->size = {150, 120};
    s.area->update_bars();
    EXPECT_FALSE(s.area->horizontal_bar());
    EXPECT_FALSE(s.area->vertical_bar());
    EXPECT_EQ(s.area->scroll_position(), (Point{0, 0}));
}

TEST(ScrollArea, WheelAndPageStepsMoveByTheirAmountsAndStopAtTheEnds) {
    Scrolled s({180, 400});  // vertical bar only: client 188 × 150
    const auto wheel = [&](int steps) { s.view.mouse({MouseEvent::WHEEL, {50, 50}, MouseEvent::NONE, 0, 0, steps}); };
    wheel(-3);  // towards the user: down the page
    EXPECT_EQ(s.area->scroll_position().y, 30);
    wheel(1);
    EXPECT_EQ(s.area->scroll_position().y, 20);
    wheel(5);
    EXPECT_EQ(s.area->scroll_position().y, 0);
    // A click on the track below the thumb: a page, a quarter of the content.
    s.view.mouse({MouseEvent::DOWN, {195, 140}, MouseEvent::LEFT, 0, 1000});
    s.view.mouse({MouseEvent::UP, {195, 140}, MouseEvent::LEFT, 0, 1001});
    EXPECT_EQ(s.area->scroll_position().y, 100);
    wheel(-100);
    EXPECT_EQ(s.area->scroll_position().y, 400 - 150) << "no further than the content's end";
}

TEST(ScrollArea, TheContentSeesClicksAndPaintsShiftedByTheScrollPosition) {
    Scrolled s({180, 400});
    s.area->scroll_to({0, 280});
    EXPECT_EQ(s.area->scroll_position().y, 250) << "the content's end shows at the bottom";
    s.view.mouse({MouseEvent::DOWN, {30, 40}, MouseEvent::LEFT, 0, 5000});
    EXPECT_EQ(s.sheet->last_click, (Point{30, 290}));
    const PanelImage img = snapshot(s.view);
    // The block at content y 300…340 shows at window y 50…90.
    EXPECT_EQ(img.at(40, 70), 0xFF0000u);
    EXPECT_EQ(img.at(40, 45), 0x202020u);
    EXPECT_EQ(img.at(40, 95), 0x202020u);
    // Nothing of the content paints over the bar.
    EXPECT_NE(img.at(195, 40), 0x202020u);
}

TEST(SubPanel, ShowsTheNamedContainerAndSubPanelsThatShowEachOtherEnd) {
    auto root = std::unique_ptr<CContainer>(static_cast<CContainer*>(create_document_object("Container").release()));
    auto* a = static_cast<CContainer*>(&root->add_object(create_document_object("Container")));
    auto* b = static_cast<CContainer*>(&root->add_object(create_document_object("Container")));
    a->title = "A";
    b->title = "B";
    auto* to_b = static_cast<CPortal*>(&a->add_object(create_document_object("Sub Panel")));
    to_b->target = "B";
    auto* to_a = static_cast<CPortal*>(&b->add_object(create_document_object("Sub Panel")));
    to_a->target = "A";
    EXPECT_EQ(sub_panel_target(*to_b), b);
    EXPECT_EQ(sub_panel_target(*to_a), a);
    to_b->target = "Nowhere";
    EXPECT_EQ(sub_panel_target(*to_b), nullptr);
    to_b->target = "B";
    // A's panel shows B, which shows A, which shows B …: it ends.
    auto view = make_panel_view(*a);
    view->attach(nullptr);
    const PanelImage img = snapshot(*view);
    EXPECT_EQ(img.size, (Size{500, 300}));
}

}  // namespace
}  // namespace tf
