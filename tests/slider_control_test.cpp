// The slider's value rules on the document side: buttons know only their
// two ends, the display text, the range written as text, and a change of
// look or range rebuilding its visual.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/control.h"
#include "document/module_factory.h"
#include "document/plug.h"
#include "document/wiring.h"

namespace tf {
namespace {

class SliderRules : public ::testing::Test {
protected:
    // The container takes the slider from the factory and owns it from then on; slider is only a
    // pointer into it, valid while the container lives. watcher is added to the container's view
    // events here and removed in TearDown.
    void SetUp() override {
        container = std::unique_ptr<CContainer>(dynamic_cast<CContainer*>(create_document_object("Container").release()));
        ASSERT_NE(container, nullptr);
        auto made = create_document_object("Slider");
        slider = dynamic_cast<CControl*>(made.get());
        ASSERT_NE(slider, nullptr);
        container->add_object(std::move(made));
        container->view_events.add_listener(&watcher);
    }
    void TearDown() override { container->view_events.remove_listener(&watcher); }
    CPlug2& pin(const char* name) {
        CPlug2* p = find_pin_by_name(*slider, name);
        EXPECT_NE(p, nullptr) << name;
        return *p;
    }

    // Records the argument of each child-changed note, which the range test compares with the
    // slider's handle.
    struct Watcher : Notifiable {
        std::vector<int> changed;
        void OnNotify(Notifier*, int code, int argument) override {
            if (code == NOTE_CHILD_CHANGED) changed.push_back(argument);
        }
    } watcher;
    std::unique_ptr<CContainer> container;
    CControl* slider = nullptr;
};

TEST_F(SliderRules, AToggleButtonTakesOnlyItsEndsFromOutside) {
    pin("Appearance").set_value_text("5");  // Button (toggle), 0 to 10
    struct Case {
        float host;
        double value;
    };
    // Appearance 5 is a toggle from 0 to 10: a host value of 0.5 or more gives 10 and anything
    // below gives 0, so 0.49 → 0 and 0.5 → 10.
    for (const Case& c : {Case{0.49f, 0.0}, Case{0.5f, 10.0}, Case{0.51f, 10.0}, Case{0.0f, 0.0}, Case{1.0f, 10.0}}) {
        slider->set_normalised(c.host);
        EXPECT_DOUBLE_EQ(slider->double_value(-1), c.value) << "host value " << c.host;
        EXPECT_EQ(std::strtod(slider->value_text_for(c.host).c_str(), nullptr), c.value)
            << "what the engine's value reads back as, " << c.host;
    }
    slider->set_value_text("3");
    EXPECT_DOUBLE_EQ(slider->double_value(-1), 0.0) << "typed values snap too";
    slider->set_value_text("7");
    EXPECT_DOUBLE_EQ(slider->double_value(-1), 10.0);
}

TEST_F(SliderRules, OtherAppearancesKeepAnyValue) {
    for (const char* appearance : {"1", "3", "7"}) {
        pin("Appearance").set_value_text(appearance);
        slider->set_normalised(0.49f);
        // Without snapping, 0.49 of the 0-to-10 range is 4.9 for each of these appearances.
        EXPECT_NEAR(slider->double_value(-1), 4.9, 1e-6) << appearance;
    }
}

TEST_F(SliderRules, TheDisplayTextHasThreeDecimalsOfTheValue) {
    pin("Lo Value").set_value_text("-5");
    pin("Hi Value").set_value_text("5");
    slider->set_value_text("1.23456");
    // Rounded to three decimals, 1.23456 shows as 1.235.
    EXPECT_EQ(slider->display_text(), "1.235");
    // Outside the range, the text still says what the value is.
    slider->write_value(-1, "12");
    EXPECT_EQ(slider->display_text(), "12.000");
}

TEST_F(SliderRules, SettingTheRangeWritesBothEndsAsTextAndRebuildsTheVisual) {
    slider->set_range(-2.5, 7.12345);
    // Both ends are written with three decimals, 7.12345 becoming 7.123, and the rebuild is
    // announced with the slider's own handle.
    EXPECT_EQ(pin("Lo Value").value_text, "-2.500");
    EXPECT_EQ(pin("Hi Value").value_text, "7.123");
    ASSERT_FALSE(watcher.changed.empty());
    EXPECT_EQ(watcher.changed.back(), slider->handle());
}

TEST_F(SliderRules, OnlyPinsThatShapeThePanelRebuildIt) {
    struct Case {
        const char* pin;
        const char* value;
        bool rebuilds;
    };
    const Case cases[] = {
        {"Appearance", "3", true},       {"Show Readout", "0", true}, {"Show Title On Panel", "0", true},
        {"Lo Value", "1", true},         {"Hi Value", "9", true},     {"MIDI NRPN", "12", false},
        {"Ignore Program Change", "1", false},
    };
    for (const Case& c : cases) {
        watcher.changed.clear();
        pin(c.pin).set_value_text(c.value);
        // Each pin that shapes the panel sends exactly one child-changed note per new value; the
        // others send none.
        EXPECT_EQ(watcher.changed.size(), c.rebuilds ? 1u : 0u) << c.pin;
        watcher.changed.clear();
        pin(c.pin).set_value_text(c.value);
        EXPECT_TRUE(watcher.changed.empty()) << "the same value again changes nothing, " << c.pin;
    }
}

}  // namespace
}  // namespace tf
