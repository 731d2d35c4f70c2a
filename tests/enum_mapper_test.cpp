// The enumeration mappers: stepping through a list with wrap-around, items
// that light for their entry and choose it, and a rotary switch over the
// whole list.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "editor/enum_mapper.h"
#include "tests/list_control_fixture.h"

namespace tf {
namespace {

using testing::ListControl;

// step_list_value returns the value next to current in the given direction and wraps around at
// either end. A single entry steps to itself, and an empty list gives nullopt.
TEST(StepListValue, WrapsAtBothEndsAndLeavesUnknownValuesForTheEnds) {
    struct Case {
        const char* list;
        int current;
        int direction;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"a=10,b=20,c=30", 10, +1, 20},
        {"a=10,b=20,c=30", 30, +1, 10},  // next on the last: the first
        {"a=10,b=20,c=30", 10, -1, 30},  // previous on the first: the last
        {"a=10,b=20,c=30", 20, -1, 10},
        {"a=10,b=20,c=30", 25, +1, 10},  // not in the list: next gives the first
        {"a=10,b=20,c=30", 25, -1, 30},  // … previous the last
        {"only=4", 4, +1, 4},
        {"only=4", 4, -1, 4},
        {"range 0,2000000000", 2000000000, +1, 0},  // huge ranges are walked without listing them
        {"range 0,2000000000", 0, -1, 2000000000},
        {"range 5,9", 7, +1, 8},
        {"", 0, +1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(step_list_value(c.list, c.current, c.direction), c.expected)
            << c.list << " from " << c.current << " by " << c.direction;
}

// The list starts on 3, its last entry. The step mappers act only when set with a positive value,
// so 0.5 counts as a press and 0 as a release. Their get stays 0.
TEST(EnumMapper, NextAndPreviousStepOnAPressOnlyAndDoNotFollowTheValue) {
    ListControl list("Sine=1,Saw=2,Square=3", 3);
    control_mapper_bmc_enum next(list, control_mapper_bmc_enum::NEXT);
    control_mapper_bmc_enum previous(list, control_mapper_bmc_enum::PREVIOUS);
    EXPECT_EQ(next.watched(), nullptr) << "a step button shows only its own press";
    EXPECT_EQ(next.get(), 0.0f);
    next.set(1.0f);
    EXPECT_EQ(list.value(), 1) << "next on the last entry wraps to the first";
    next.set(0.0f);  // the release
    EXPECT_EQ(list.value(), 1);
    previous.set(1.0f);
    EXPECT_EQ(list.value(), 3) << "previous on the first entry wraps to the last";
    previous.set(0.5f);
    EXPECT_EQ(list.value(), 2);
}

// The item mapper is bound to the value text "5". Its get is 1 only while the parameter holds that
// value, and a nonzero set chooses that value.
TEST(EnumMapper, AnItemLightsForItsEntryAndChoosesIt) {
    ListControl list("Off=0,Low=5,High=9", 0);
    control_mapper_bmc_enum low(list, "5");
    EXPECT_EQ(low.watched(), &list);
    EXPECT_EQ(low.get(), 0.0f);
    low.set(0.0f);
    EXPECT_EQ(list.value(), 0) << "a release of another entry's item changes nothing";
    low.set(1.0f);
    EXPECT_EQ(list.value(), 5);
    EXPECT_EQ(low.get(), 1.0f);
    list.set_value_text("9");
    EXPECT_EQ(low.get(), 0.0f);
}

// get is the entry index over count minus 1: value 30 is index 2 of 4 entries, giving 2/3. A value
// not in the list reads as index 0.
TEST(EnumMapper, ARotaryMapperSpreadsTheListOverItsTurn) {
    ListControl list("a=10,b=20,c=30,d=40", 30);
    control_mapper_bmc_enum rotary(list, control_mapper_bmc_enum::ROTARY);
    EXPECT_FLOAT_EQ(rotary.get(), 2.0f / 3.0f);
    rotary.set(0.1f);
    EXPECT_EQ(list.value(), 10);
    EXPECT_FLOAT_EQ(rotary.get(), 0.0f);
    rotary.set(1.0f);
    EXPECT_EQ(list.value(), 40);
    list.set_value_text("99");  // not in the list
    EXPECT_FLOAT_EQ(rotary.get(), 0.0f);
}

// With two entries, 0.3 still lands on entry 0, so nothing is stored. 0.6 lands on entry 1 and
// sends one change.
TEST(EnumMapper, ARotaryTurnWithinTheCurrentEntryLeavesTheParameterAlone) {
    ListControl list("a=10,b=20", 10);
    int notes = 0;
    struct Counter : Notifiable {
        int* n;
        // Only NOTE_VALUE_CHANGED notes are counted.
        void OnNotify(Notifier*, int code, int) override { *n += code == NOTE_VALUE_CHANGED; }
    } counter;
    counter.n = &notes;
    list.add_listener(&counter);
    control_mapper_bmc_enum rotary(list, control_mapper_bmc_enum::ROTARY);
    rotary.set(0.3f);
    EXPECT_EQ(notes, 0) << "the switch would be pulled back to the entry it is leaving";
    rotary.set(0.6f);
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(list.value(), 20);
    // The listener is removed before counter is destroyed, since the list is declared earlier and
    // outlives it.
    list.remove_listener(&counter);
}

// Once the parameter is destroyed, set does nothing, get gives 0, watched gives nullptr and the
// tool tip is empty.
TEST(EnumMapper, AMapperOutlivingItsParameterDoesNothing) {
    auto list = std::make_unique<ListControl>("a,b,c", 1);
    control_mapper_bmc_enum next(*list, control_mapper_bmc_enum::NEXT);
    control_mapper_bmc_enum item(*list, "1");
    list.reset();
    next.set(1.0f);
    item.set(1.0f);
    EXPECT_EQ(item.get(), 0.0f);
    EXPECT_EQ(item.watched(), nullptr);
    EXPECT_EQ(next.tool_tip_text(), "");
}

}  // namespace
}  // namespace tf
