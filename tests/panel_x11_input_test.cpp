// A real panel in its X11 window, driven by synthetic input: a click on a
// tab switches the page, the wheel scrolls a sub panel, Tab moves the
// keyboard focus; and the window shows what the offscreen render paints.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <memory>
#include <string>

#include "document/container.h"
#include "document/control.h"
#include "document/module_factory.h"
#include "document/portal.h"
#include "document/tab_box.h"
#include "document/tessaform_doc.h"
#include "editor/panel_snapshot.h"
#include "editor/panel_view.h"
#include "editor/scroll_decorator.h"
#include "editor/tab_box_wnd.h"
#include "editor/tessaform_view.h"
#include "editor/visual_tree.h"
#include "editor/x11_window.h"
#include "tests/support/x11_test_support.h"
#include "tests/support/visual_search.h"

namespace tf {
namespace {

using test::find_visual;

// Fixture that builds a panel with a two-page tab box and a sub panel onto a taller container,
// opens it in an X11 window under a test display, and starts each test only once the window shows
// the offscreen snapshot.
class PanelWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Without Xvfb there is no display to open, so every test in the fixture is skipped rather
        // than failed.
        if (!test::XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
        host = std::make_unique<test::TestDisplay>(test::shared_display_for_tests().display_name());
        // The factory returns a generic document object, so it is released and cast to fit
        // set_root's container pointer.
        doc.set_root(std::unique_ptr<CContainer>(static_cast<CContainer*>(create_document_object("Container").release())));
        main = static_cast<CContainer*>(&doc.root()->add_object(create_document_object("Container")));
        main->panel_window_rect = {0, 0, 420, 260};
        // A tabbed box with a knob on each of two pages.
        auto* a = knob(*main, "Osc", {20, 40});
        // Both knobs share one spot; once assigned to different pages, only one is shown at a
        // time.
        auto* b = knob(*main, "Filter", {20, 40});
        box = static_cast<CTabBox*>(&main->add_object(create_document_object("Paged Group")));
        box->rect = {10, 10, 200, 200};
        // The names are split on commas into pages 0 and 1, the indices used by assign below.
        box->set_page_names("Osc,Filter");
        box->assign(*a, 0);
        box->assign(*b, 1);
        // A sub panel onto a tall panel of knobs: it scrolls.
        auto* tall = static_cast<CContainer*>(&doc.root()->add_object(create_document_object("Container")));
        tall->title = "Tall";
        // Knobs are 80 high at 90 steps, so the last spans 640 to 720, far taller than the sub
        // panel's 230 (10 to 240), which gives it a vertical bar.
        for (int i = 0; i < 8; ++i) knob(*tall, "K" + std::to_string(i), {10, 10 + i * 90});
        auto* portal = static_cast<CPortal*>(&main->add_object(create_document_object("Sub Panel")));
        // The sub panel finds its container by title, matching the "Tall" set above.
        portal->target = "Tall";
        portal->rect = {220, 10, 400, 240};
        view = make_panel_view(*main);
        top = dynamic_cast<CTessaformViewBase*>(view.get());
        const Window parent = host->make_parent({420, 260}, true);
        window = X11Window::open(parent, *view, {420, 260});
        ASSERT_NE(window, nullptr);
        // Tests start from a fully painted window, so later comparisons only show what their input
        // changed.
        ASSERT_TRUE(idle_until([&] { return shows_offscreen_picture(); }));
    }
    CControl* knob(CContainer& where, const std::string& title, Point at) {
        auto* c = static_cast<CControl*>(&where.add_object(create_document_object("Slider")));
        c->title = title;
        // Each knob is 60 wide and 80 high, measured from `at`.
        c->panel_rect = {at.x, at.y, at.x + 60, at.y + 80};
        for (const auto& pin : c->pins)
            if (pin->name() == "Appearance") pin->value_text = "3";
        return c;
    }
    bool idle_until(const std::function<bool()>& done) {
        // Pumps the window's idle work until `done` holds or run_until gives up.
        return test::run_until([&] { window->idle(); }, done);
    }
    bool shows_offscreen_picture() {
        const PanelImage img = snapshot(*view);
        // The window counts as up to date only when its screen pixels equal a fresh offscreen
        // render of the view.
        return host->pixels(window->id(), img.size) == img.pixels;
    }
    void click(Point window_at) {
        host->click(1, host->to_screen(window->id(), window_at));
        // Far apart in time from the next click: never a double click.
        test::run_until([&] { window->idle(); }, [] { return false; }, std::chrono::milliseconds(300));
    }

    std::unique_ptr<test::TestDisplay> host;
    CTessaformDocVST doc;
    CContainer* main = nullptr;
    CTabBox* box = nullptr;
    std::unique_ptr<WindowContent> view;
    CTessaformViewBase* top = nullptr;
    std::unique_ptr<X11Window> window;
};

TEST_F(PanelWindow, AClickOnATabShowsItsPageOnScreen) {
    CTabBoxWnd* tabs = find_visual<CTabBoxWnd>(*top);
    ASSERT_NE(tabs, nullptr);
    const Rect tab = tabs->tab_rects().at(1);
    // Aims at the second tab's horizontal middle, halfway down to its bottom, converted from the
    // tab box's coordinates to the window's.
    host->click(1, host->to_screen(window->id(), tabs->to_window({(tab.left + tab.right) / 2, tab.bottom / 2})));
    // The page must change in the document before the screen is checked.
    ASSERT_TRUE(idle_until([&] { return box->page == 1; }));
    EXPECT_TRUE(idle_until([&] { return shows_offscreen_picture(); })) << "the new page is on screen";
}

TEST_F(PanelWindow, TheWheelScrollsASubPanel) {
    ScrollDecorator* area = find_visual<ScrollDecorator>(*top);
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(area->vertical_bar());
    const Point over = host->to_screen(window->id(), area->to_window({40, 100}));
    host->click(5, over);  // wheel towards the user
    host->click(5, over);
    // Each of the two wheel events scrolls by LINE_STEP.
    ASSERT_TRUE(idle_until([&] { return area->scroll_position().y == 2 * ScrollDecorator::LINE_STEP; }));
    EXPECT_TRUE(idle_until([&] { return shows_offscreen_picture(); }));
}

TEST_F(PanelWindow, TabMovesTheKeyboardFocus) {
    // The point lies below the sub panel's bottom at 240 and right of the tab box, so no widget
    // takes the click.
    click({300, 250});  // takes the keyboard, on no widget
    ASSERT_EQ(top->tree()->focused_object, nullptr);
    host->type(XK_Tab);
    ASSERT_TRUE(idle_until([&] { return top->tree()->focused_object != nullptr; }));
    CVisualOb* first = top->tree()->focused_object;
    host->type(XK_Tab);
    // Only a change of focus is checked, not which object gets it.
    ASSERT_TRUE(idle_until([&] { return top->tree()->focused_object != first; }));
}

}  // namespace
}  // namespace tf
