// The panel's "About...": offered only when the plug-in carries an about
// text, shown over the panel without blocking anything, closed by a press
// anywhere (which reaches nothing under it) or by Escape.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/control.h"
#include "document/module_factory.h"
#include "document/tessaform_doc.h"
#include "editor/about_box.h"
#include "editor/panel_skin.h"
#include "editor/panel_snapshot.h"
#include "editor/panel_view.h"
#include "editor/tessaform_view.h"

namespace tf {
namespace {

// Records every menu the view shows and keeps the last callback, so a test can choose an item the
// way a user would.
struct MenuLog : WindowServices {
    std::vector<std::vector<MenuItem>> menus;
    std::function<void(int)> chosen;
    void show_menu(Point, const std::vector<MenuItem>& items, std::function<void(int)> cb) override {
        menus.push_back(items);
        chosen = std::move(cb);
    }
    // Tool tips and size requests are ignored.
    void show_tool_tip(Point, const std::string&) override {}
    void request_size(Size) override {}
};

class About : public ::testing::Test {
protected:
    void SetUp() override {
        // The document root is a container holding a main container whose panel is 300 by 200,
        // with a slider whose panel rect runs from 120,80 to 180,160.
        doc.set_root(std::unique_ptr<CContainer>(static_cast<CContainer*>(create_document_object("Container").release())));
        main = static_cast<CContainer*>(&doc.root()->add_object(create_document_object("Container")));
        main->panel_window_rect = {0, 0, 300, 200};
        knob = static_cast<CControl*>(&main->add_object(create_document_object("Slider")));
        knob->title = "Level";
        knob->panel_rect = {120, 80, 180, 160};
    }
    std::unique_ptr<WindowContent> open_view() {
        auto v = make_panel_view(*main);
        // Window services are attached before the first drawing, so the right click's menu lands
        // in the log.
        v->attach(&menus);
        snapshot(*v);
        return v;
    }
    void right_click(WindowContent& v, Point at) { v.mouse({MouseEvent::DOWN, at, MouseEvent::RIGHT}); }

    CTessaformDocVST doc;
    CContainer* main = nullptr;
    CControl* knob = nullptr;
    MenuLog menus;
};

// Both the command id and the text must match.
bool offers_about(const std::vector<MenuItem>& items) {
    for (const MenuItem& i : items)
        if (i.id == AboutBox::COMMAND && i.text == "About...") return true;
    return false;
}

// Pixels in `r` unlike the panel's window colour.
int marked(const PanelImage& img, const Rect& r) {
    // Counts every pixel in the rectangle, bottom and right edges excluded, whose colour differs
    // from the fallback skin's window colour.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (img.at(x, y) != PanelSkin::fallback().window_colour()) ++n;
    return n;
}

TEST_F(About, NoAboutTextNoItem) {
    auto v = open_view();
    right_click(*v, {10, 10});
    // Each menu shown is checked, so the test also passes when no menu opens at all.
    for (const auto& items : menus.menus) EXPECT_FALSE(offers_about(items));
}

TEST_F(About, TheTextShowsOverThePanelAndAnyPressClosesIt) {
    // The trailing blank lines are dropped, so the box shows two lines.
    doc.about_text = "Tessaform test instrument\nsecond line\n\n";
    auto v = open_view();
    const PanelImage before = snapshot(*v);
    right_click(*v, {10, 10});
    ASSERT_EQ(menus.menus.size(), 1u);
    ASSERT_TRUE(offers_about(menus.menus[0]));
    // Calling the stored callback stands for the user choosing the item.
    menus.chosen(AboutBox::COMMAND);
    v->take_dirty();

    auto& top = dynamic_cast<CTessaformViewBase&>(*v);
    // The box is expected to be the top view's first child.
    auto* box = dynamic_cast<AboutBox*>(top.children().front().get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->lines(), (std::vector<std::string>{"Tessaform test instrument", "second line"}));
    const PanelImage shown = snapshot(*v);
    // The text is in the middle of the panel; a corner far from it is as before.
    EXPECT_GT(marked(shown, {60, 80, 240, 120}), 50);
    // A corner pixel far from the text is unchanged.
    EXPECT_EQ(shown.at(2, 2), before.at(2, 2));

    // A press on the knob under the box closes the box and leaves the knob alone.
    const double value = knob->double_value(-1);
    // A drag from 130 up to 100 inside the knob's rect, which would move the knob if the press
    // reached it.
    v->mouse({MouseEvent::DOWN, {150, 130}, MouseEvent::LEFT});
    v->mouse({MouseEvent::MOVE, {150, 100}, MouseEvent::LEFT});
    v->mouse({MouseEvent::UP, {150, 100}, MouseEvent::LEFT});
    v->take_dirty();
    EXPECT_EQ(knob->double_value(-1), value);
    EXPECT_EQ(dynamic_cast<AboutBox*>(top.children().front().get()), nullptr);
    // After closing, the whole panel draws exactly as before the box.
    EXPECT_EQ(snapshot(*v).pixels, before.pixels);
}

TEST_F(About, EscapeClosesIt) {
    doc.about_text = "About this";
    auto v = open_view();
    right_click(*v, {10, 10});
    menus.chosen(AboutBox::COMMAND);
    auto& top = dynamic_cast<CTessaformViewBase&>(*v);
    ASSERT_NE(dynamic_cast<AboutBox*>(top.children().front().get()), nullptr);
    v->key({KeyEvent::DOWN, Key::ESCAPE});
    v->take_dirty();
    EXPECT_EQ(dynamic_cast<AboutBox*>(top.children().front().get()), nullptr);
    // Closing with Escape also leaves no object focused.
    EXPECT_EQ(top.tree()->focused_object, nullptr);
}

}  // namespace
}  // namespace tf
