// Values travelling between the pins of editor-side modules.

#include <gtest/gtest.h>

#include "document/notifier.h"
#include "tests/ui_test_support.h"

namespace tf {
namespace {

using test::gui;
using test::UiPatch;
using test::wire;

// The listener counts only NOTE_VALUE_CHANGED notes; the comparison adds 1 for those and 0 for any
// other code.
struct CountingListener : Notifiable {
    int changes = 0;
    void OnNotify(Notifier*, int code, int) override { changes += code == NOTE_VALUE_CHANGED; }
};

// The chain is 0.05 × 2 = 0.1, then 0.1 × 3 = 0.3, and "Float To Bool" gives 0 for that. Later
// 0.25 × 2 × 3 = 1.5 gives 1.
TEST(UiValueFlow, AChangeTravelsDownAChainOfConverters) {
    UiPatch patch;
    auto& doubler = patch.add("UiFloatScaler");
    auto& tripler = patch.add("UiFloatScaler");
    auto& to_bool = patch.add("Float To Bool");
    gui(doubler, "Multiply by").set_value_text("2");
    gui(tripler, "Multiply by").set_value_text("3");
    wire(gui(doubler, "Value Out"), gui(tripler, "Value In"));
    wire(gui(tripler, "Value Out"), gui(to_bool, "In"));

    gui(doubler, "Value In").set_value_text("0.05");
    EXPECT_EQ(gui(doubler, "Value Out").value_text(), "0.1");
    EXPECT_EQ(gui(tripler, "Value In").value_text(), "0.1");
    EXPECT_EQ(gui(tripler, "Value Out").value_text(), "0.3");
    EXPECT_EQ(gui(to_bool, "Out").value_text(), "0");

    gui(doubler, "Value In").set_value_text("0.25");
    EXPECT_EQ(gui(tripler, "Value Out").value_text(), "1.5");
    EXPECT_EQ(gui(to_bool, "Out").value_text(), "1");
}

TEST(UiValueFlow, AValueSetAtTheFarEndTravelsBack) {
    UiPatch patch;
    auto& doubler = patch.add("UiFloatScaler");
    auto& tripler = patch.add("UiFloatScaler");
    gui(doubler, "Multiply by").set_value_text("2");
    gui(tripler, "Multiply by").set_value_text("3");
    wire(gui(doubler, "Value Out"), gui(tripler, "Value In"));

    // Setting the far output works backwards through each factor: 12 / 3 = 4, which is also the
    // doubler's output, and 4 / 2 = 2.
    gui(tripler, "Value Out").set_value_text("12");
    EXPECT_EQ(gui(tripler, "Value In").value_text(), "4");
    EXPECT_EQ(gui(doubler, "Value Out").value_text(), "4");
    EXPECT_EQ(gui(doubler, "Value In").value_text(), "2");
}

TEST(UiValueFlow, WatchersHearOnlyRealChanges) {
    UiPatch patch;
    auto& scaler = patch.add("UiFloatScaler");
    CountingListener listener;
    gui(scaler, "Value Out").add_listener(&listener);
    // Only the first write changes the output, so only it is heard.
    gui(scaler, "Value In").set_value_text("1");
    gui(scaler, "Value In").set_value_text("1");  // the same text: nothing moves
    EXPECT_EQ(listener.changes, 1);
    // "Multiply by" 1 leaves the output where it is.
    gui(scaler, "Multiply by").set_value_text("1");
    EXPECT_EQ(listener.changes, 1);
    gui(scaler, "Value Out").remove_listener(&listener);
}

TEST(UiValueFlow, AModuleIgnoresPinsItDoesNotRead) {
    UiPatch patch;
    // The spring does not use its reset value while the mouse is down, so the output stays at 0.5.
    // It takes 0.25 only on release.
    auto& spring = patch.add("Spring");
    gui(spring, "Reset Value").set_value_text("0.25");
    gui(spring, "Mouse Down").set_value_text("1");
    EXPECT_EQ(gui(spring, "Normalised Value").value_text(), "0.5");
    gui(spring, "Mouse Down").set_value_text("0");
    EXPECT_EQ(gui(spring, "Normalised Value").value_text(), "0.25");
}

TEST(UiValueFlow, ALoopOfTwoModulesEnds) {
    UiPatch patch;
    auto& a = patch.add("UiFloatScaler");
    auto& b = patch.add("UiFloatScaler");
    gui(a, "Multiply by").set_value_text("2");
    gui(b, "Multiply by").set_value_text("2");
    wire(gui(a, "Value Out"), gui(b, "Value In"));
    wire(gui(b, "Value Out"), gui(a, "Value In"));
    // Each pass doubles the value: without the guards this would never end.
    gui(a, "Value In").set_value_text("1");
    // Wired pins end up agreeing.
    EXPECT_EQ(gui(b, "Value In").value_text(), gui(a, "Value Out").value_text());
    EXPECT_EQ(gui(a, "Value In").value_text(), gui(b, "Value Out").value_text());
}

// Two splitters wired through their "Spare" pins feed each other. Both inputs still settle on the
// value that was set.
TEST(UiValueFlow, TwoJunctionsFeedingEachOtherSettle) {
    UiPatch patch;
    auto& split = patch.add("Bool Splitter");
    auto& other = patch.add("Bool Splitter");
    wire(gui(split, "Spare"), gui(other, "Input"));
    wire(gui(other, "Spare"), gui(split, "Input"));
    gui(split, "Input").set_value_text("1");
    EXPECT_EQ(gui(other, "Input").value_text(), "1");
    EXPECT_EQ(gui(split, "Input").value_text(), "1");
}

TEST(UiValueFlow, EditorPinsMakeNoEnginePinsAndTakeOnlyOneWireOut) {
    UiPatch patch;
    auto& scaler = patch.add("UiFloatScaler");
    auto& first = patch.add("Float To Bool");
    auto& second = patch.add("Float To Bool");
    // is_feature marks the scaler's output as an editor pin.
    EXPECT_TRUE(gui(scaler, "Value Out").is_feature());
    wire(gui(scaler, "Value Out"), gui(first, "In"));
    std::string message;
    // After the first wire, a second wire from the same output is refused, and can_connect fills
    // in the reason.
    EXPECT_FALSE(can_connect(gui(scaler, "Value Out"), gui(second, "In"), message));
    EXPECT_EQ(message, "This type of plug accepts only one output");
}

}  // namespace
}  // namespace tf
