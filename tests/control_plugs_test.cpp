// "Control Plugs": running means of its audio inputs, measured against the
// rule over several blocks, and panel values reaching the engine.

#include <gtest/gtest.h>

#include <cmath>

#include "document/control_plugs.h"
#include "document/cug.h"
#include "document/module_factory.h"
#include "engine/connect_plugs.h"
#include "editor/control_plugs_visual.h"
#include "editor/ui_visuals.h"
#include "engine_test_modules.h"
#include "modules/ug_control_plugs.h"

namespace tf {
namespace {

constexpr int kBlock = 64;

// A ramp into the first user pin (an audio input); then a float parameter
// and an audio output into a recorder, as the graph builder makes them
// from the document's user pins.
class ControlPlugsRig : public ::testing::Test {
protected:
    void SetUp() override {
        made = create_document_object("Control Plugs");
        doc = dynamic_cast<CControlPlugs*>(made.get());
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(doc->pins.empty());  // the user adds the pins
        doc->append_pin(std::make_unique<CPlugControled>(0, DR_IN, PT_AUDIO, ""));
        doc->append_pin(std::make_unique<CPlugControled>(0, DR_PARAMETER, PT_FLOAT, ""));
        doc->append_pin(std::make_unique<CPlugControled>(0, DR_OUT, PT_AUDIO, ""));
        doc->pins[2]->value_text = "2";  // volts on the panel before the start

        ramp = f.Add<testing::RampSource>(2);  // sources sort higher
        plugs = f.Add<ug_control_plugs>(1);  // no pins of its own: one per user pin
        ASSERT_EQ(plugs->PlugCount(), 0);
        plugs->AddPlug(DR_IN, PT_AUDIO);
        plugs->AddPlug(DR_PARAMETER, PT_FLOAT);
        plugs->AddPlug(DR_OUT, PT_AUDIO);
        plugs->SetupPlugs();
        recorder = f.Add<testing::Recorder>(0);
        ConnectPlugs(ramp->GetPlug(0), plugs->GetPlug(0));
        ConnectPlugs(plugs->GetPlug(2), recorder->GetPlug(0));
        plugs->document_module = doc;
        doc->dsp_unit = plugs;
    }
    void TearDown() override {
        if (doc) doc->dsp_unit = nullptr;
    }

    std::unique_ptr<CDocOb> made;
    CControlPlugs* doc = nullptr;
    testing::EngineFixture f{kBlock};
    testing::RampSource* ramp = nullptr;
    ug_control_plugs* plugs = nullptr;
    testing::Recorder* recorder = nullptr;
};

TEST_F(ControlPlugsRig, AudioInputsShowRunningMeansByTheRule) {
    f.Start();
    f.master.Process(kBlock);  // the first block starts the graph
    float first = 0.0f;
    double expected = plugs->take_changed_mean(0, first) ? first : 0.0;
    for (int block = 1; block < 6; ++block) {
        f.master.Process(kBlock);
        double sum = 0.0;
        for (int i = 0; i < kBlock; ++i) sum += (block * kBlock + i) * static_cast<double>(ramp->step);
        expected = (sum + (1000.0 - kBlock) * expected) * 0.001;
    }
    float mean = 0.0f;
    ASSERT_TRUE(plugs->take_changed_mean(0, mean));
    EXPECT_NEAR(mean, expected, 1e-5 * std::max(1.0, expected));
    EXPECT_FALSE(plugs->take_changed_mean(0, mean));  // taken

    // The panel's refresh writes the changed mean into the input pin, in volts.
    f.master.Process(kBlock);
    double sum = 0.0;
    for (int i = 0; i < kBlock; ++i) sum += (6 * kBlock + i) * static_cast<double>(ramp->step);
    expected = (sum + (1000.0 - kBlock) * expected) * 0.001;
    EXPECT_TRUE(refresh_control_plugs(*doc));
    EXPECT_NEAR(std::strtod(doc->pins[0]->value_text.c_str(), nullptr), 10.0 * expected, 1e-3);
}

TEST_F(ControlPlugsRig, ASteadyInputStopsReporting) {
    ramp->step = 0.0f;
    ramp->start = 0.0f;
    f.Start();
    for (int block = 0; block < 4; ++block) f.master.Process(kBlock);
    float mean = 0.0f;
    EXPECT_FALSE(plugs->take_changed_mean(0, mean));  // zero never moved
    EXPECT_FALSE(refresh_control_plugs(*doc));
}

TEST_F(ControlPlugsRig, PanelValuesReachTheEngine) {
    f.Start();
    f.master.Process(kBlock);  // the first block starts the graph
    recorder->samples.clear();
    f.master.Process(kBlock);
    ASSERT_FALSE(recorder->samples.empty());
    EXPECT_FLOAT_EQ(recorder->samples.back(), 0.2f);  // the output's value at the start

    set_control_plug_value(*doc, *doc->pins[1], "3.5");
    set_control_plug_value(*doc, *doc->pins[2], "5");
    recorder->samples.clear();
    f.master.Process(kBlock);
    EXPECT_FLOAT_EQ(*plugs->GetPlug(1)->As<float>(), 3.5f);
    EXPECT_FLOAT_EQ(recorder->samples.back(), 0.5f);
    EXPECT_EQ(doc->pins[1]->value_text, "3.5");
}

struct Heard : Notifiable {
    int changes = 0;
    void OnNotify(Notifier*, int code, int) override { changes += code == NOTE_VALUE_CHANGED; }
};

TEST_F(ControlPlugsRig, ThePanelEditsParametersAndShowsMeans) {
    auto visual = make_ui_visual(*doc, 128);
    auto* panel = dynamic_cast<ControlPlugsVisual*>(visual.get());
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->parameter_of(1), nullptr);
    f.Start();
    f.master.Process(kBlock);

    panel->parameter_of(1)->set_normalised(0.35f);  // a knob over 0…10
    EXPECT_EQ(doc->pins[1]->value_text, "3.5");
    f.master.Process(kBlock);
    EXPECT_FLOAT_EQ(*plugs->GetPlug(1)->As<float>(), 3.5f);

    Heard heard;
    panel->parameter_of(0)->add_listener(&heard);
    f.master.Process(kBlock);
    panel->refresh();
    EXPECT_EQ(heard.changes, 1);
    EXPECT_GT(std::strtod(doc->pins[0]->value_text.c_str(), nullptr), 0.0);
    panel->parameter_of(0)->remove_listener(&heard);
}

}  // namespace
}  // namespace tf
