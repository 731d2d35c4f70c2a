// The retired "Button" module: its control's value reaches "Signal Out".

#include <gtest/gtest.h>

#include "document/control.h"
#include "document/module_factory.h"
#include "document/wiring.h"
#include "engine/connect_plugs.h"
#include "engine_test_modules.h"
#include "modules/ug_push_button.h"

namespace tf {
namespace {

// Builds a "Button" document control and its engine module, wires "Signal Out" into a recorder and
// links the control and module to each other.
class ButtonRig : public ::testing::Test {
protected:
    void SetUp() override {
        made = create_document_object("Button");
        control = dynamic_cast<CControl*>(made.get());
        ASSERT_NE(control, nullptr);
        button = f.Add<ug_obs_UPushButton>(1);
        recorder = f.Add<testing::Recorder>(0);
        ConnectPlugs(button->GetPlugByName("Signal Out"), recorder->GetPlug(0));
        button->document_module = control;
        control->dsp_unit = button;
    }
    // Members are destroyed in reverse order, so f and the button go before made. Clearing the
    // pointer stops the control from holding a pointer to a destroyed module.
    void TearDown() override {
        if (control) control->dsp_unit = nullptr;
    }
    // Runs the engine for the given number of samples and returns the last recorded sample, or -1
    // if none was recorded.
    float last(int samples) {
        recorder->samples.clear();
        f.master.Process(samples);
        return recorder->samples.empty() ? -1.0f : recorder->samples.back();
    }

    std::unique_ptr<CDocOb> made;
    CControl* control = nullptr;
    testing::EngineFixture f{64};
    ug_obs_UPushButton* button = nullptr;
    testing::Recorder* recorder = nullptr;
};

TEST_F(ButtonRig, TheDocumentHasTheControlPinsAndItsClass) {
    EXPECT_EQ(control->archive_class().name, "Ctl_PushButton");
    EXPECT_NE(find_pin_by_name(*control, "Signal Out"), nullptr);
    EXPECT_NE(find_pin_by_name(*control, "Ignore Program Change"), nullptr);
}

TEST_F(ButtonRig, RendersItsValue) {
    control->write_value(-1, "10");
    f.Start();
    EXPECT_FLOAT_EQ(last(16), 1.0f);  // 10 V
    control->set_normalised(0.0f);  // released, through the notify ring
    EXPECT_FLOAT_EQ(last(16), 0.0f);
    EXPECT_EQ(button->value_text(), "0.000");
    // The second call returns false, and the output read afterwards is still 1.0.
    EXPECT_TRUE(button->set_normalised(1.0f));
    EXPECT_FALSE(button->set_normalised(0.9f));
    EXPECT_FLOAT_EQ(last(16), 1.0f);
}

TEST_F(ButtonRig, FollowsProgramChanges) {
    control->write_value(-1, "0");
    // Program 2 holds 10, which appears on the output as 1.0 once that program is selected.
    control->double_values[2] = 10.0;
    f.Start();
    EXPECT_FLOAT_EQ(last(8), 0.0f);
    // The change is queued two samples ahead, so sample 1 still shows 0 and sample 2 already shows
    // 1.0.
    button->QueueProgramChange(f.master.now + 2, 2);
    recorder->samples.clear();
    f.master.Process(8);
    EXPECT_FLOAT_EQ(recorder->samples[1], 0.0f);
    EXPECT_FLOAT_EQ(recorder->samples[2], 1.0f);
}

}  // namespace
}  // namespace tf
