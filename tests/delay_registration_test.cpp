// The delay types are bound to their classes under their display names (the
// retired adder's name too), with their pins in the order archives store.

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "document/module_registry.h"
#include "engine/module_factory.h"
#include "modules/ug_delay.h"

namespace tf {
namespace {

// Holds what differs between the delay types: the concrete class the factory must build, and the
// defaults and range of the "Modulation" and "Delay Time" pins.
struct Expected {
    const char* type;
    const std::type_info& made;
    const char* modulation_default;
    const char* modulation_range;
    const char* time_default;
};

TEST(DelayRegistration, NamesMakeDelayLinesWithTheirPinsInOrder) {
    const Expected cases[] = {
        {"Delay", typeid(ug_delay), "5", "5,-5,5,-5", "0.25"},
        {"Delay2", typeid(ug_delay2), "10", "10,0,10,0", "1.0"},
        {"MIDI Adder(obsolete)", typeid(ug_delay), "5", "5,-5,5,-5", "0.25"},
    };
    const std::vector<std::string> pins{"Signal In",         "Modulation",         "Signal Out",
                                        "Delay Time (secs)", "Interpolate Output", "Feedback"};
    // An ASSERT failure inside this loop returns from the whole test, so the cases after a failing
    // one are not checked.
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.type);
        const Module_Info* info = module_registry::instance().lookup(e.type);
        ASSERT_NE(info, nullptr);
        ASSERT_NE(info->dsp_factory, nullptr);
        const InterfaceList& d = info->declarations;
        std::vector<std::string> names;
        for (const InterfaceObject& pin : d) names.push_back(pin.name);
        // The whole name list is compared first, so the indexed checks below only run once all six
        // pins are known to be present.
        ASSERT_EQ(names, pins);
        EXPECT_EQ(d[0].flags, PF_NON_VOICE_INPUT);
        EXPECT_EQ(d[1].default_text, e.modulation_default);
        EXPECT_EQ(d[1].range, e.modulation_range);
        EXPECT_EQ(d[1].flags, PF_VOICE_INPUT);
        EXPECT_EQ(d[2].direction, DR_OUT);
        EXPECT_EQ(d[3].direction, DR_PARAMETER);
        EXPECT_EQ(d[3].data_type, PT_FLOAT);
        EXPECT_EQ(d[3].default_text, e.time_default);
        EXPECT_EQ(d[4].data_type, PT_BOOL);
        EXPECT_EQ(d[4].default_text, "0");
        EXPECT_EQ(d[5].range, "10,0,10,0");
        EXPECT_EQ(d[5].default_text, "0");
        auto made = CreateModuleByName(e.type);
        ASSERT_NE(made, nullptr);
        const ug_base& unit = *made;
        // Because ug_base is polymorphic, typeid on the reference gives the object's dynamic
        // class, so this also checks that "MIDI Adder(obsolete)" builds an ug_delay.
        EXPECT_EQ(typeid(unit), e.made);
    }
}

}  // namespace
}  // namespace tf
