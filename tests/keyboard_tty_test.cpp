// The clickable keyboards send their keys to the engine module (code 3 down,
// 4 up, with the key number), and the text window prints what it is given,
// starting afresh at each "<CLS>".

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/module_factory.h"
#include "document/self_drawing_controls.h"
#include "editor/keyboard_ctrl.h"
#include "tests/graph_test_support.h"

namespace tf {
namespace {

struct Sent {
    int code;
    int key;
    bool operator==(const Sent&) const = default;
};

class KeyboardClick : public ::testing::Test {
protected:
    void SetUp() override {
        saved = KeyboardNotify::sender();
        KeyboardNotify::sender() = [this](CUG& m, int code, int key) {
            EXPECT_EQ(&m, &module);
            sent.push_back({code, key});
        };
        keys = std::make_unique<CMyKeyboardCtrl>(module);
        keys->rect = {0, 0, 21 * CMyKeyboardCtrl::WHITE_WIDTH, 40};
    }
    void TearDown() override { KeyboardNotify::sender() = saved; }

    void click(int x, int y) {
        MouseEvent e;
        e.button = MouseEvent::LEFT;
        e.at = {x, y};
        e.kind = MouseEvent::DOWN;
        keys->mouse_down(e);
        e.kind = MouseEvent::UP;
        keys->mouse_up(e);
    }

    Ctl_Keyboard2 module;
    std::unique_ptr<CMyKeyboardCtrl> keys;
    std::function<void(CUG&, int, int)> saved;
    std::vector<Sent> sent;
};

TEST_F(KeyboardClick, WhiteAndBlackKeysSendTheirNumbersDownThenUp) {
    const int low = CMyKeyboardCtrl::FIRST_KEY;
    struct Case {
        Point at;
        int key;
    } cases[] = {
        {{2, 35}, low},            // the first C, below the black keys
        {{12, 35}, low + 2},       // D
        {{10, 5}, low + 1},        // C sharp, over the border of C and D
        {{65, 30}, low + 11},      // B
        {{68, 5}, low + 11},       // B has no black key to its right
        {{60, 5}, low + 10},       // A sharp, over the border of A and B
        {{60, 30}, low + 11},      // below the black keys: B again
        {{72, 5}, low + 12},       // the next C, left of its C sharp
        {{100, 35}, low + 17},     // the F of the next octave
    };
    for (const Case& c : cases) {
        sent.clear();
        EXPECT_EQ(keys->key_at(c.at), c.key) << c.at.x << "," << c.at.y;
        click(c.at.x, c.at.y);
        EXPECT_EQ(sent, (std::vector<Sent>{{KeyboardNotify::CODE_KEY_DOWN, c.key}, {KeyboardNotify::CODE_KEY_UP, c.key}}))
            << c.at.x << "," << c.at.y;
        EXPECT_EQ(keys->pressed(), -1);
    }
}

TEST_F(KeyboardClick, SlidingToAnotherKeyReleasesTheFirst) {
    MouseEvent e;
    e.button = MouseEvent::LEFT;
    e.at = {2, 35};
    keys->mouse_down(e);
    e.at = {12, 35};
    keys->mouse_move(e);
    keys->mouse_move(e);  // the same key: nothing new
    keys->mouse_up(e);
    const int c = CMyKeyboardCtrl::FIRST_KEY;
    EXPECT_EQ(sent, (std::vector<Sent>{{3, c}, {4, c}, {3, c + 2}, {4, c + 2}}));
}

TEST_F(KeyboardClick, OutsideTheKeysNothingIsSent) {
    EXPECT_EQ(keys->key_at({-1, 10}), -1);
    EXPECT_EQ(keys->key_at({10, 40}), -1);
    click(500, 10);
    EXPECT_TRUE(sent.empty());
}

// The installed sender reaches the engine module's notifications.
class KeyboardToEngine : public graph_test::DocFixture {};

TEST_F(KeyboardToEngine, AKeyReachesTheModuleAsANotification) {
    CUG* rec = add("test:recorder", "Keys");
    build();
    master.Start(graph.get());
    master.SetEngineRunning(true);
    started = true;
    master.Process(64);
    KeyboardNotify::send(*rec, true, 60);
    KeyboardNotify::send(*rec, false, 60);
    master.Process(64);
    std::vector<Sent> seen;
    for (const auto& e : unit<testing::Recorder>(rec)->seen)
        if (e.type == UET_UI_NOTIFY) seen.push_back({e.value1, e.value2});
    EXPECT_EQ(seen, (std::vector<Sent>{{3, 60}, {4, 60}}));
}

TEST(TextWindow, PrintsLinesAndClearsAtTheMark) {
    auto made = create_document_object("MIDI Monitor");
    auto* tty = dynamic_cast<Ctl_tty*>(made.get());
    ASSERT_NE(tty, nullptr);
    tty->print("note on 60\nnote off ");
    tty->print("60\n");
    EXPECT_EQ(tty->lines(), (std::deque<std::string>{"note on 60", "note off 60", ""}));
    tty->print("old<CLS>new\r\nline");
    EXPECT_EQ(tty->lines(), (std::deque<std::string>{"new", "line"}));
    for (int i = 0; i < 500; ++i) tty->print("x\n");
    EXPECT_EQ(tty->lines().size(), Ctl_tty::MAX_LINES);
}

}  // namespace
}  // namespace tf
