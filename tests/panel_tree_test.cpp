// The panel tree on its own: tiles, mouse routing, double clicks, capture,
// context menus and Tab order, with probe objects that record what reaches them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/panel_snapshot.h"
#include "editor/tessaform_view.h"
#include "editor/visual_ob.h"
#include "editor/visual_tree.h"

namespace tf {
namespace {

// A focusable panel object that appends each mouse event, double click and menu command it
// receives to a log shared by every probe, tagged with its name and the point in its own
// coordinates, so tests can compare the exact order of deliveries.
struct Probe : CVisualOb {
    explicit Probe(Rect r, std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {
        rect = r;
        flags |= VF_FOCUSABLE;
    }
    bool can_take_mouse() const override { return true; }
    // Logs first, then runs the base handler, then takes the capture only when capture_on_down is
    // set, so a capturing probe logs its own down like any other.
    void mouse_down(const MouseEvent& e) override {
        log->push_back(name + " down " + std::to_string(e.at.x) + "," + std::to_string(e.at.y));
        CVisualOb::mouse_down(e);
        if (capture_on_down) take_capture();
    }
    // Releases the capture on every up, captured or not; the capture test relies on this to find
    // captured_object cleared after the button goes up.
    void mouse_up(const MouseEvent& e) override {
        log->push_back(name + " up " + std::to_string(e.at.x) + "," + std::to_string(e.at.y));
        release_capture();
    }
    void mouse_move(const MouseEvent& e) override {
        log->push_back(name + " move " + std::to_string(e.at.x) + "," + std::to_string(e.at.y));
    }
    void double_click(const MouseEvent&) override { log->push_back(name + " double"); }
    // Offers one item with id 7; the context menu test hands 7 back through the recorded callback
    // to reach command.
    void add_menu_items(std::vector<MenuItem>& items) override { items.push_back({7, name + " item"}); }
    void command(int id, Point at) override {
        log->push_back(name + " command " + std::to_string(id) + " at " + std::to_string(at.x) + "," +
                       std::to_string(at.y));
    }
    // Counts paint calls so a test can tell which objects a paint of a given area reached.
    void paint_self(PaintContext&) override { ++paints; }
    std::string tool_tip_text() const override { return "tip " + name; }

    std::string name;
    std::vector<std::string>* log;
    bool capture_on_down = false;
    int paints = 0;
};

// Window services that show nothing: each menu request is counted and its items and callback kept,
// so a test can pick an item later, and every tool tip text, the empty one included, is appended
// in order.
struct MenuRecorder : WindowServices {
    std::vector<std::string> tips;
    int menus = 0;
    std::vector<MenuItem> last_items;
    std::function<void(int)> chosen;
    void show_menu(Point, const std::vector<MenuItem>& items, std::function<void(int)> cb) override {
        ++menus;
        last_items = items;
        chosen = std::move(cb);
    }
    void show_tool_tip(Point, const std::string& text) override { tips.push_back(text); }
    void request_size(Size) override {}
};

class PanelTree : public ::testing::Test {
protected:
    // Three probes in a 300 by 200 holder: a and b overlap between x 40 and 60, y 20 and 40, and c
    // sits alone at 150,100. The services are attached only after the content is set.
    void SetUp() override {
        view.rect = {0, 0, 300, 200};
        auto holder = std::make_unique<CVisualOb>();
        holder->rect = {0, 0, 300, 200};
        // Listed first: drawn on top and hit first.
        a = &static_cast<Probe&>(holder->add_child(std::make_unique<Probe>(Rect{10, 10, 60, 40}, "a", &log)));
        b = &static_cast<Probe&>(holder->add_child(std::make_unique<Probe>(Rect{40, 20, 120, 80}, "b", &log)));
        c = &static_cast<Probe&>(holder->add_child(std::make_unique<Probe>(Rect{150, 100, 200, 150}, "c", &log)));
        view.set_content(std::move(holder));
        view.attach(&services);
    }
    // Down and up at the same point, 10 ms apart; callers space their clicks far enough apart that
    // two never pair into a double click.
    void click(Point at, std::uint32_t time, MouseEvent::Button button = MouseEvent::LEFT) {
        view.mouse({MouseEvent::DOWN, at, button, 0, time});
        view.mouse({MouseEvent::UP, at, button, 0, time + 10});
    }
    VisualTree& tree() { return *view.tree(); }

    std::vector<std::string> log;
    MenuRecorder services;
    CTessaformViewBase view;
    Probe* a = nullptr;
    Probe* b = nullptr;
    Probe* c = nullptr;
};

// Painting hands out tiles on a 128 pixel grid, clipped to the area asked. For example, a 250 by
// 130 panel painted whole splits at x 128 and y 128 into four tiles, while the area 120..140 by
// 10..20 crosses the column edge and gives two.
TEST_F(PanelTree, TilesSitOnTheGridAndCoverOnlyTheAreaAsked) {
    struct Case {
        Size panel;
        Rect area;
        int tiles;
    } cases[] = {
        {{250, 130}, {0, 0, 250, 130}, 4},    // two columns, two rows
        {{300, 200}, {5, 5, 15, 15}, 1},      // inside one tile
        {{300, 200}, {120, 10, 140, 20}, 2},  // across a column edge
        {{300, 200}, {120, 120, 140, 140}, 4},
        {{300, 200}, {400, 400, 500, 500}, 0},  // outside the panel
    };
    for (const Case& k : cases) {
        CTessaformViewBase v;
        v.rect = Rect::of({}, k.panel);
        std::vector<Rect> tiles;
        // Every tile's pixels arrive with a stride of TILE words, whatever the tile's own width.
        v.paint(k.area, [&](const Rect& r, const std::uint32_t*, int stride) {
            EXPECT_EQ(stride, CTessaformViewBase::TILE);
            tiles.push_back(r);
        });
        EXPECT_EQ(static_cast<int>(tiles.size()), k.tiles) << k.area.left << "," << k.area.top;
        for (const Rect& r : tiles) {
            EXPECT_EQ(r.left / 128, (r.right - 1) / 128) << "a tile crosses the grid";
            EXPECT_EQ(r.top / 128, (r.bottom - 1) / 128);
            EXPECT_EQ(r.intersection(k.area), r) << "painted outside the area asked";
        }
    }
}

// Painting the top-left 100 by 100 reaches a and b, which overlap it, and not c, whose corner is
// at 150,100.
TEST_F(PanelTree, ChildrenOutsideTheTileAreNotPainted) {
    view.paint({0, 0, 100, 100}, [](const Rect&, const std::uint32_t*, int) {});
    EXPECT_EQ(a->paints, 1);
    EXPECT_EQ(b->paints, 1);
    EXPECT_EQ(c->paints, 0);
}

// The first click, at 45,25, lands where a and b overlap; a is listed first and takes it at 45-10,
// 25-10 = 35,15. The second, at 100,70, is only in b: 60,50. The focus follows the last click.
TEST_F(PanelTree, TheFrontMostObjectTakesTheClickInItsOwnCoordinates) {
    click({45, 25}, 1000);  // a and b overlap here; a is in front
    click({100, 70}, 2000);
    const std::vector<std::string> expected{"a down 35,15", "a up 35,15", "b down 60,50", "b up 60,50"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(tree().focused_object, b);
}

// The gap is measured between the two downs; 199 still doubles and 200 does not, so the limit is
// strictly below 200 ms.
TEST_F(PanelTree, TwoMouseDownsWithinTwoHundredMillisecondsMakeADoubleClick) {
    struct Case {
        std::uint32_t gap;
        bool doubled;
    } cases[] = {{150, true}, {199, true}, {200, false}, {250, false}};
    for (const Case& k : cases) {
        log.clear();
        view.mouse({MouseEvent::DOWN, {20, 20}, MouseEvent::LEFT, 0, 10000});
        view.mouse({MouseEvent::UP, {20, 20}, MouseEvent::LEFT, 0, 10001});
        view.mouse({MouseEvent::DOWN, {20, 20}, MouseEvent::LEFT, 0, 10000 + k.gap});
        const bool doubled = std::find(log.begin(), log.end(), "a double") != log.end();
        EXPECT_EQ(doubled, k.doubled) << "gap " << k.gap;
        view.mouse({MouseEvent::UP, {20, 20}, MouseEvent::LEFT, 0, 20000});
        // Far apart from the next case.
        view.mouse({MouseEvent::DOWN, {290, 190}, MouseEvent::LEFT, 0, 50000});
    }
}

// While a holds the capture, a move over c goes to a in a's coordinates (170-10, 120-10 = 160,110)
// and a right press over c opens no menu; the up then releases the capture.
TEST_F(PanelTree, ACapturedObjectGetsEveryMoveAndNoMenuShowsMeanwhile) {
    a->capture_on_down = true;
    view.mouse({MouseEvent::DOWN, {20, 20}, MouseEvent::LEFT, 0, 100});
    view.mouse({MouseEvent::MOVE, {170, 120}, MouseEvent::NONE, 0, 110});  // over c
    view.mouse({MouseEvent::DOWN, {170, 120}, MouseEvent::RIGHT, 0, 120});
    EXPECT_EQ(services.menus, 0);
    view.mouse({MouseEvent::UP, {170, 120}, MouseEvent::LEFT, 0, 130});
    const std::vector<std::string> expected{"a down 10,10", "a move 160,110", "a up 160,110"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(tree().captured_object, nullptr);
}

// A right press at 160,110 hits c; the menu lists c's item, and the chosen id runs c's command at
// the press point in c's coordinates, 10,10, after which the menu target is cleared.
TEST_F(PanelTree, AContextMenuRunsTheChosenCommandOnItsTarget) {
    view.mouse({MouseEvent::DOWN, {160, 110}, MouseEvent::RIGHT, 0, 100});
    ASSERT_EQ(services.menus, 1);
    ASSERT_EQ(services.last_items.size(), 1u);
    EXPECT_EQ(services.last_items[0].text, "c item");
    services.chosen(7);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "c command 7 at 10,10");
    EXPECT_EQ(tree().menu_target, nullptr);
}

// Tab visits tab_order 1, then 2, skips c's -1, and wraps from the last back to b; Shift+Tab steps
// backward, here from b round to a.
TEST_F(PanelTree, TabWalksTheNavigableObjectsAndWraps) {
    a->tab_order = 2;
    b->tab_order = 1;
    c->tab_order = -1;  // not reached by Tab
    const KeyEvent tab{KeyEvent::DOWN, Key::TAB, 0, 0};
    const KeyEvent back_tab{KeyEvent::DOWN, Key::TAB, 0, MOD_SHIFT};
    view.key(tab);
    EXPECT_EQ(tree().focused_object, b);
    view.key(tab);
    EXPECT_EQ(tree().focused_object, a);
    view.key(tab);  // past the last: back to the first
    EXPECT_EQ(tree().focused_object, b);
    view.key(back_tab);
    EXPECT_EQ(tree().focused_object, a);
}

// Removing a while it holds both focus and capture clears both tree pointers; the move that
// follows lands where a was and must reach nothing removed.
TEST_F(PanelTree, ADeletedObjectLeavesNoDanglingFocusOrCapture) {
    a->capture_on_down = true;
    view.mouse({MouseEvent::DOWN, {20, 20}, MouseEvent::LEFT, 0, 100});
    ASSERT_EQ(tree().focused_object, a);
    ASSERT_EQ(tree().captured_object, a);
    auto removed = a->parent()->remove_child(*a);
    EXPECT_EQ(tree().focused_object, nullptr);
    EXPECT_EQ(tree().captured_object, nullptr);
    view.mouse({MouseEvent::MOVE, {25, 25}, MouseEvent::NONE, 0, 110});  // must not reach the removed one
}

// The first take_dirty drains whatever attaching marked; after that only invalidated areas come
// back, in window coordinates: c's local 5,5..10,10 moved by c's corner 150,100 gives
// 155,105..160,110.
TEST_F(PanelTree, InvalidationMarksOnlyTheObjectsArea) {
    view.take_dirty();
    EXPECT_TRUE(view.take_dirty().empty()) << "nothing changed, nothing to paint";
    b->invalidate();
    EXPECT_EQ(view.take_dirty(), (Rect{40, 20, 120, 80}));
    c->invalidate({5, 5, 10, 10});
    EXPECT_EQ(view.take_dirty(), (Rect{155, 105, 160, 110}));
}

// A tip shows when the pointer enters an object flagged VF_HAS_TOOL_TIP, and an empty text hides
// it when the pointer moves onto an object without the flag or onto bare panel; moving within the
// same object sends nothing.
TEST_F(PanelTree, ToolTipsFollowThePointerOverObjectsThatHaveThem) {
    a->flags |= VF_HAS_TOOL_TIP;
    c->flags |= VF_HAS_TOOL_TIP;
    const auto move = [&](Point p) { view.mouse({MouseEvent::MOVE, p, MouseEvent::NONE, 0, 0}); };
    move({20, 20});    // over a
    move({25, 22});    // still a: nothing new
    move({100, 70});   // b has no tip: hide
    move({160, 110});  // c
    move({290, 190});  // nothing: hide
    const std::vector<std::string> expected{"tip a", "", "tip c", ""};
    EXPECT_EQ(services.tips, expected);
}

}  // namespace
}  // namespace tf
