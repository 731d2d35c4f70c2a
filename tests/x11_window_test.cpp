// The panel's X11 window on a virtual X server: where it is made, what it
// puts on screen, how pointer and keyboard input reach the content, the
// pop-up menu, tool tips, size requests, the desktop scale, and survival when
// the parent or the whole server goes away.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <memory>
#include <optional>

#include "editor/x11_window.h"
#include "tests/support/x11_test_support.h"

namespace tf {
namespace {

using test::RecordingContent;
using test::TestDisplay;

constexpr Size panel{300, 200};

class X11WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
        server = &test::shared_display_for_tests();
        host = std::make_unique<TestDisplay>(server->display_name());
    }

    // Opens the window inside a new mapped parent and idles until the
    // content's first picture is on screen.
    void open_shown() {
        parent = host->make_parent({400, 300}, true);
        window = X11Window::open(parent, content, panel);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(idle_until([&] { return host->attributes(window->id()).map_state == IsViewable && painted(); }));
        events_seen_before = content.mouse_events.size();
    }
    // The window shows what the content paints (the offscreen render is not
    // one of the window's paint requests, so it is not recorded).
    bool painted() {
        const std::size_t requests = content.painted_areas.size();
        const std::vector<std::uint32_t> expected = test::render_offscreen(content, panel);
        content.painted_areas.resize(requests);
        return host->pixels(window->id(), panel) == expected;
    }
    bool idle_until(const std::function<bool()>& done) {
        return test::run_until([&] { window->idle(); }, done);
    }
    Point screen(Point at) { return host->to_screen(window->id(), at); }
    // The latest mouse event (a default one before any).
    MouseEvent last_mouse() const { return content.mouse_events.empty() ? MouseEvent{} : content.mouse_events.back(); }

    test::XvfbServer* server = nullptr;
    std::unique_ptr<TestDisplay> host;
    RecordingContent content{panel};
    Window parent = 0;
    std::unique_ptr<X11Window> window;
    std::size_t events_seen_before = 0;
};

TEST_F(X11WindowTest, ChildOfTheParentAtThePanelSizeShowingTheContent) {
    parent = host->make_parent({400, 300}, false);
    window = X11Window::open(parent, content, panel);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(content.services, window.get());
    host->sync();
    const std::vector<Window> children = host->children(parent);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0], window->id());
    const XWindowAttributes a = host->attributes(window->id());
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(a.width, panel.width);
    EXPECT_EQ(a.height, panel.height);
    EXPECT_EQ(a.map_state, IsUnviewable);  // mapped inside a parent that is not
    EXPECT_EQ(window->scale(), 1.0);

    host->map_and_wait(parent);
    ASSERT_TRUE(idle_until([&] { return painted(); }));
    // Each idle ends with a round trip, so the exposure of the mapping has
    // come in by now; one more idle deals with it.
    window->idle();

    // A change in one area repaints that area only.
    const Rect changed{70, 40, 150, 90};
    content.painted_areas.clear();
    content.repaint(changed, 0x808000);
    window->idle();
    ASSERT_EQ(content.painted_areas.size(), 1u);
    EXPECT_EQ(content.painted_areas[0], changed);
    const std::vector<std::uint32_t> shown = host->pixels(window->id(), panel);
    EXPECT_EQ(shown[60 * panel.width + 100], RecordingContent::colour_at(100, 60, 0x808000));
    EXPECT_EQ(shown[60 * panel.width + 150], RecordingContent::colour_at(150, 60, 0x204060));  // just outside
    EXPECT_EQ(shown[10 * panel.width + 10], RecordingContent::colour_at(10, 10, 0x204060));

    window.reset();
    EXPECT_EQ(content.services, nullptr);
    host->sync();
    EXPECT_TRUE(host->children(parent).empty());
}

TEST_F(X11WindowTest, ExposedAreasArePaintedAgain) {
    open_shown();
    // Hiding and showing the parent throws the pixels away; the server asks
    // for them again and the window paints them without the content asking.
    XUnmapWindow(host->get(), parent);
    host->sync();
    content.painted_areas.clear();
    host->map_and_wait(parent);
    ASSERT_TRUE(idle_until([&] { return !content.painted_areas.empty() && painted(); }));
    EXPECT_EQ(content.painted_areas.back(), Rect::of({}, panel));
}

TEST_F(X11WindowTest, ParentThatIsNoWindowOpensNothing) {
    EXPECT_EQ(X11Window::open(0, content, panel), nullptr);
    const Window made = host->make_parent({10, 10}, false);
    XDestroyWindow(host->get(), made);
    host->sync();
    EXPECT_EQ(X11Window::open(made, content, panel), nullptr);
    EXPECT_EQ(content.attach_calls, 0);
    EXPECT_EQ(X11Window::open(made, content, panel, ":9876"), nullptr);  // no such server
}

TEST_F(X11WindowTest, ButtonsAndWheelReachTheContentAtTheirPoint) {
    open_shown();
    const struct {
        int button;
        MouseEvent::Kind first;
        MouseEvent::Button which;
        int wheel;
    } cases[] = {
        {1, MouseEvent::DOWN, MouseEvent::LEFT, 0},
        {2, MouseEvent::DOWN, MouseEvent::MIDDLE, 0},
        {3, MouseEvent::DOWN, MouseEvent::RIGHT, 0},
        {4, MouseEvent::WHEEL, MouseEvent::NONE, +1},
        {5, MouseEvent::WHEEL, MouseEvent::NONE, -1},
    };
    int x = 20;
    for (const auto& c : cases) {
        const Point at{x, 57};
        x += 31;
        content.mouse_events.clear();
        host->click(c.button, screen(at));
        const bool wheel = c.first == MouseEvent::WHEEL;
        ASSERT_TRUE(idle_until([&] {
            for (const MouseEvent& e : content.mouse_events)
                if (e.kind == (wheel ? MouseEvent::WHEEL : MouseEvent::UP)) return true;
            return false;
        })) << "button " << c.button;
        std::vector<MouseEvent> pressed;
        for (const MouseEvent& e : content.mouse_events)
            if (e.kind != MouseEvent::MOVE) pressed.push_back(e);
        ASSERT_EQ(pressed.size(), wheel ? 1u : 2u) << "button " << c.button;
        EXPECT_EQ(pressed[0].kind, c.first);
        EXPECT_EQ(pressed[0].at, at);
        EXPECT_EQ(pressed[0].button, c.which);
        EXPECT_EQ(pressed[0].wheel_steps, c.wheel);
        if (!wheel) {
            EXPECT_EQ(pressed[1].kind, MouseEvent::UP);
            EXPECT_EQ(pressed[1].at, at);
            EXPECT_EQ(pressed[1].button, c.which);
        }
    }
}

TEST_F(X11WindowTest, PointerMovesAndDragsArriveInWindowPixels) {
    open_shown();
    host->move_pointer(screen({10, 10}));
    host->button(1, true);
    host->move_pointer(screen({250, 150}));
    ASSERT_TRUE(idle_until([&] { return last_mouse().kind == MouseEvent::MOVE && last_mouse().at == Point{250, 150}; }));
    EXPECT_EQ(last_mouse().modifiers, 0u);
    // While the button is held, the window keeps the pointer even outside it.
    host->move_pointer(screen({350, 250}));
    host->button(1, false);
    ASSERT_TRUE(idle_until([&] { return last_mouse().kind == MouseEvent::UP; }));
    EXPECT_EQ(last_mouse().at, (Point{350, 250}));
}

TEST_F(X11WindowTest, RunOfMovesArrivesAsItsLastMove) {
    open_shown();
    host->move_pointer(screen({20, 20}));
    ASSERT_TRUE(idle_until([&] { return last_mouse().at == Point{20, 20}; }));
    content.mouse_events.clear();
    for (int x = 21; x <= 120; ++x) host->move_pointer(screen({x, 20}));
    host->click(1, screen({120, 20}));
    ASSERT_TRUE(idle_until([&] { return !content.mouse_events.empty() && last_mouse().kind == MouseEvent::UP; }));
    // Only the latest of moves waiting together is handed on; the order of
    // moves and presses holds.
    EXPECT_LT(content.mouse_events.size(), 50u);
    ASSERT_GE(content.mouse_events.size(), 3u);
    const MouseEvent& move = content.mouse_events[content.mouse_events.size() - 3];
    EXPECT_EQ(move.kind, MouseEvent::MOVE);
    EXPECT_EQ(move.at, (Point{120, 20}));
}

TEST_F(X11WindowTest, KeysReachTheContentWithCharactersAndModifiers) {
    open_shown();
    host->click(1, screen({40, 40}));  // a click gives the panel the keyboard
    ASSERT_TRUE(idle_until([&] { return !content.mouse_events.empty() && last_mouse().kind == MouseEvent::UP; }));
    host->type(XK_a);
    host->type(XK_a, true);
    host->type(XK_Tab);
    host->type(XK_Left);
    ASSERT_TRUE(idle_until([&] {
        return !content.key_events.empty() && content.key_events.back().kind == KeyEvent::UP &&
               content.key_events.back().key == Key::LEFT;
    }));
    std::vector<KeyEvent> typed;
    for (const KeyEvent& k : content.key_events)
        if (k.kind == KeyEvent::CHARACTER) typed.push_back(k);
    ASSERT_EQ(typed.size(), 2u);
    EXPECT_EQ(typed[0].character, U'a');
    EXPECT_EQ(typed[0].modifiers, 0u);
    EXPECT_EQ(typed[1].character, U'A');
    EXPECT_EQ(typed[1].modifiers, unsigned(MOD_SHIFT));
    int tab_down = 0;
    int left_up = 0;
    for (const KeyEvent& k : content.key_events) {
        if (k.kind == KeyEvent::DOWN && k.key == Key::TAB) ++tab_down;
        if (k.kind == KeyEvent::UP && k.key == Key::LEFT) ++left_up;
    }
    EXPECT_EQ(tab_down, 1);
    EXPECT_EQ(left_up, 1);
    // The press and release of a typing key carry its character as well
    // (Space presses buttons on its key press); Tab's carry none.
    int a_down = 0, a_up = 0;
    for (const KeyEvent& k : content.key_events) {
        if (k.kind == KeyEvent::DOWN && k.character == U'a') ++a_down;
        if (k.kind == KeyEvent::UP && k.character == U'a') ++a_up;
        if (k.key == Key::TAB) {
            EXPECT_EQ(k.character, 0u);
        }
    }
    EXPECT_EQ(a_down, 1);
    EXPECT_EQ(a_up, 1);
}

class X11MenuTest : public X11WindowTest {
protected:
    // Shows a menu as the content would on a right click, and waits until it is on screen.
    void show(Point at) {
        chosen.reset();
        content.services->show_menu(at, items, [this](int id) { chosen = id; });
        window->idle();
        ASSERT_TRUE(window->menu_open());
    }
    std::vector<MenuItem> items = {{10, "Copy"}, {0, ""}, {20, "Paste", true}, {30, "Greyed", false, false},
                                   {40, "Delete"}};
    std::optional<int> chosen;
};

TEST_F(X11MenuTest, ClickedItemReturnsItsIdFromIdle) {
    open_shown();
    show({60, 60});
    const Rect item = window->menu_item_screen_area(20);
    ASSERT_FALSE(item.empty());
    EXPECT_GT(item.left, screen({60, 60}).x);  // beside the pointer, not under it
    host->click(1, {(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    ASSERT_TRUE(idle_until([&] { return chosen.has_value(); }));
    EXPECT_EQ(*chosen, 20);
    EXPECT_FALSE(window->menu_open());
    // The click went to the menu, not to the panel below it.
    for (std::size_t i = events_seen_before; i < content.mouse_events.size(); ++i)
        EXPECT_NE(content.mouse_events[i].kind, MouseEvent::DOWN);
}

TEST_F(X11MenuTest, DisabledItemsSeparatorsEscapeAndOutsideClicksChooseNothing) {
    open_shown();
    show({60, 60});
    EXPECT_TRUE(window->menu_item_screen_area(0).empty());  // a separator is no item
    const Rect greyed = window->menu_item_screen_area(30);
    host->click(1, {greyed.left + 5, greyed.top + 2});
    for (int i = 0; i < 5; ++i) window->idle();
    EXPECT_TRUE(window->menu_open());
    EXPECT_FALSE(chosen);

    host->type(XK_Escape);
    ASSERT_TRUE(idle_until([&] { return !window->menu_open(); }));
    EXPECT_FALSE(chosen);

    show({60, 60});
    host->click(1, screen({250, 20}));  // on the panel, away from the menu
    ASSERT_TRUE(idle_until([&] { return !window->menu_open(); }));
    EXPECT_FALSE(chosen);
    for (std::size_t i = events_seen_before; i < content.mouse_events.size(); ++i)
        EXPECT_NE(content.mouse_events[i].kind, MouseEvent::DOWN);

    // The keyboard chooses too: the second Down skips the separator.
    show({60, 60});
    host->type(XK_Down);
    host->type(XK_Down);
    host->type(XK_Return);
    ASSERT_TRUE(idle_until([&] { return chosen.has_value(); }));
    EXPECT_EQ(*chosen, 20);
}

TEST_F(X11MenuTest, RightButtonReleasedOnAnItemChoosesIt) {
    open_shown();
    content.on_mouse = [this](const MouseEvent& e) {
        if (e.kind == MouseEvent::DOWN && e.button == MouseEvent::RIGHT)
            content.services->show_menu(e.at, items, [this](int id) { chosen = id; });
    };
    host->move_pointer(screen({100, 80}));
    host->button(3, true);
    ASSERT_TRUE(idle_until([&] { return window->menu_open(); }));
    const Rect item = window->menu_item_screen_area(40);
    host->move_pointer({item.left + 10, item.top + 3});
    host->button(3, false);
    ASSERT_TRUE(idle_until([&] { return chosen.has_value(); }));
    EXPECT_EQ(*chosen, 40);

    // Pressing and letting go where the menu opened chooses nothing.
    chosen.reset();
    host->button(3, true);
    ASSERT_TRUE(idle_until([&] { return window->menu_open(); }));
    host->button(3, false);
    for (int i = 0; i < 5; ++i) window->idle();
    EXPECT_TRUE(window->menu_open());
    EXPECT_FALSE(chosen);
}

TEST_F(X11WindowTest, ToolTipShowsBelowItsPointAndHides) {
    open_shown();
    content.services->show_tool_tip({30, 30}, "Cutoff 440 Hz");
    window->idle();
    const Window tip = window->tool_tip_window();
    ASSERT_NE(tip, 0u);
    EXPECT_EQ(window->tool_tip_text(), "Cutoff 440 Hz");
    const XWindowAttributes a = host->attributes(tip);
    EXPECT_EQ(a.map_state, IsViewable);
    EXPECT_TRUE(a.override_redirect);
    EXPECT_GT(a.width, 40);
    const Point corner = screen({30, 30});
    EXPECT_EQ(a.x, corner.x);
    EXPECT_GT(a.y, corner.y);

    content.services->show_tool_tip({30, 30}, "");
    window->idle();
    EXPECT_EQ(window->tool_tip_window(), 0u);
    EXPECT_EQ(host->attributes(tip).map_state, IsUnmapped);
}

TEST_F(X11WindowTest, SizeRequestsAreHandedOnOnceAndResizeTakesEffect) {
    open_shown();
    EXPECT_FALSE(window->take_size_request());
    content.services->request_size({0, 50});  // no size at all: ignored
    content.services->request_size({320, 240});
    EXPECT_EQ(window->take_size_request(), (Size{320, 240}));
    EXPECT_FALSE(window->take_size_request());

    window->resize({320, 240});
    host->sync();
    const XWindowAttributes a = host->attributes(window->id());
    EXPECT_EQ(a.width, 320);
    EXPECT_EQ(a.height, 240);
    EXPECT_EQ(window->size(), (Size{320, 240}));
}

TEST_F(X11WindowTest, ScaleFollowsTheDesktopsXftDpi) {
    const Window root = DefaultRootWindow(host->get());
    const std::string resources = "Xft.antialias:\t1\nXft.dpi:\t192\n";
    XChangeProperty(host->get(), root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    host->sync();
    parent = host->make_parent({400, 300}, true);
    window = X11Window::open(parent, content, panel);
    XDeleteProperty(host->get(), root, XA_RESOURCE_MANAGER);
    host->sync();
    ASSERT_NE(window, nullptr);
    EXPECT_DOUBLE_EQ(window->scale(), 2.0);
    window.reset();
    window = X11Window::open(parent, content, panel);
    ASSERT_NE(window, nullptr);
    EXPECT_DOUBLE_EQ(window->scale(), 1.0);
}

TEST_F(X11WindowTest, ParentDestroyedUnderTheWindow) {
    open_shown();
    content.services->show_tool_tip({5, 5}, "tip");
    XDestroyWindow(host->get(), parent);
    host->sync();
    content.repaint(Rect::of({}, panel), 0x102030);
    ASSERT_TRUE(idle_until([&] { return window->lost(); }));
    // Nothing of ours is left to draw on; the services do nothing.
    content.services->show_menu({1, 1}, {{1, "x"}}, [](int) { FAIL() << "a lost window chose"; });
    content.services->show_tool_tip({1, 1}, "again");
    window->idle();
    EXPECT_FALSE(window->menu_open());
    window.reset();
    EXPECT_EQ(content.services, nullptr);
}

TEST(X11WindowServer, ServerThatGoesAwayLeavesTheWindowLostNotTheProcessGone) {
    if (!test::XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
    test::XvfbServer own;
    RecordingContent content(panel);
    std::unique_ptr<X11Window> window;
    {
        TestDisplay host(own.display_name());
        const Window parent = host.make_parent({400, 300}, true);
        window = X11Window::open(parent, content, panel, own.display_name().c_str());
        ASSERT_NE(window, nullptr);
        window->idle();
    }
    own.kill_now();
    content.repaint(Rect::of({}, panel), 0x445566);
    ASSERT_TRUE(test::run_until([&] { window->idle(); }, [&] { return window->lost(); }));
    window->resize({10, 10});
    window->idle();
    window.reset();
    EXPECT_EQ(content.services, nullptr);
}

}  // namespace
}  // namespace tf
