// MIDI controller automation: the automator's 14-bit pairs and parameter
// numbers, controls following controllers at the event's sample, patch
// parameters learning their controller, and controller messages sent when a
// control is edited.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/audio_master.h"
#include "engine/connect_plugs.h"
#include "engine_test_modules.h"
#include "modules/ug_control.h"
#include "modules/ug_midi_automator.h"
#include "parameters/dsp_patch_manager.h"
#include "tests/support/midi_test_support.h"
#include "tests/support/realtime_probe.h"

namespace tf {
namespace {

using testing::MidiSink;

// Packs a controller message low byte first: status 0xB0 plus the channel, then the controller,
// then the value. For example, cc(7, 127) is 0x7F07B0.
std::uint32_t cc(int controller, int value, int channel = 0) {
    return static_cast<std::uint32_t>(0xB0 + channel) | static_cast<std::uint32_t>(controller) << 8 |
           static_cast<std::uint32_t>(value) << 16;
}

// The patch parameters of a container, as the automator reaches them.
struct CodeLog : ControllerCodeSink {
    // Records each controller report that the automator passes on, with its sample time, parameter
    // code and 0-to-1 value, so tests can check what the patch parameters would receive.
    void on_midi_controller(std::uint32_t time, std::int32_t code, float x) override {
        calls.push_back({time, code, x});
    }
    struct Call {
        std::uint32_t time;
        std::int32_t code;
        float x;
    };
    std::vector<Call> calls;
};

// An automator, two sliders with their document controls and recorders, and
// a sink on the automator's output, in one container.
class AutomationRig : public ::testing::Test {
protected:
    void SetUp() override {
        f.master.SetSampleRate(3200.0f);  // a glide of 1/32 s is 100 samples
        automator = f.Add<ug_midi_automator>(10);
        sink = f.Add<MidiSink>(0);
        ConnectPlugs(automator->GetPlugByName("MIDI Out"), sink->GetPlug(0));
        for (int i = 0; i < 2; ++i) {
            sliders[i] = f.Add<ug_slider>(1);
            recorders[i] = f.Add<testing::Recorder>(0);
            ConnectPlugs(sliders[i]->GetPlugByName("Signal Out"), recorders[i]->GetPlug(0));
            // Program 0 starts each slider at 0 V, so a controller at full scale drives it from 0
            // to 1.0.
            controls[i].double_values[0] = 0.0;
            sliders[i]->document_module = &controls[i];
            controls[i].dsp_unit = sliders[i];
        }
        // The automator reports controller codes through the root container. TearDown clears this
        // pointer so nothing is left pointing at the log once the rig is destroyed.
        f.root.controller_codes = &codes;
    }
    void TearDown() override {
        for (auto& c : controls) c.dsp_unit = nullptr;
        f.root.controller_codes = nullptr;
    }
    void start() {
        f.Start();
        f.master.Process(64);
        for (auto* r : recorders) r->samples.clear();
    }
    // Queues a message on the automator's input `offset` samples from now.
    void send(std::uint32_t offset, std::uint32_t message) {
        automator->AddEvent(f.master.now + offset, UET_MIDI, static_cast<std::int32_t>(message));
    }

    testing::EngineFixture f{64};
    ug_midi_automator* automator = nullptr;
    MidiSink* sink = nullptr;
    CControl controls[2]{CControl{CControl::KIND_DOUBLE}, CControl{CControl::KIND_DOUBLE}};
    ug_slider* sliders[2] = {};
    testing::Recorder* recorders[2] = {};
    CodeLog codes;
};

TEST_F(AutomationRig, ControllerValuesAndCodes) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> messages;
        int slot;  // controller slot to check, or -1
        int slot_value;
        std::int32_t code;
        float x;
    } cases[] = {
        {"7 = 127 is full scale", {cc(7, 127)}, -1, 0, 0x2000007, 1.0f},
        {"7 = 64", {cc(7, 64)}, -1, 0, 0x2000007, 8192.0f / 16256.0f},
        {"1 = 64 then 33 = 127", {cc(1, 64), cc(33, 127)}, 1, 8319, 0x2000001, 8319.0f / 16256.0f},
        {"33 = 127 then 1 = 64", {cc(33, 127), cc(1, 64)}, 1, 8319, 0x2000001, 8319.0f / 16256.0f},
        {"1 = 127, 33 = 127 clamps", {cc(1, 127), cc(33, 127)}, 1, 16383, 0x2000001, 1.0f},
        {"NRPN 1:2, Data Entry 100", {cc(99, 1), cc(98, 2), cc(6, 100)}, 6, 12800, 0x4000082, 12800.0f / 16256.0f},
        {"RPN 0:0, Data Entry 127", {cc(101, 0), cc(100, 0), cc(6, 127)}, -1, 0, 0x3000000, 1.0f},
        {"Data Entry alone", {cc(6, 64)}, -1, 0, 0x2000006, 8192.0f / 16256.0f},
        {"an RPN clears the NRPN", {cc(99, 1), cc(98, 2), cc(101, 0), cc(100, 5), cc(6, 0)}, -1, 0, 0x3000005, 0.0f},
    };
    start();
    for (const Case& c : cases) {
        automator->Close();
        // Closing and opening between cases clears the coarse and fine slots and any selected
        // parameter number, so no case inherits state from the one before.
        automator->Open();  // fresh slots and selections
        codes.calls.clear();
        for (std::uint32_t m : c.messages) send(3, m);
        f.master.Process(8);
        ASSERT_FALSE(codes.calls.empty()) << c.what;
        EXPECT_EQ(codes.calls.back().code, c.code) << c.what;
        EXPECT_FLOAT_EQ(codes.calls.back().x, c.x) << c.what;
        // Each message is queued 3 samples into the 8-sample block just processed, and the report
        // must carry that sample.
        EXPECT_EQ(codes.calls.back().time, f.master.now - 8 + 3) << c.what;
        if (c.slot >= 0) {
            EXPECT_EQ(automator->slot(c.slot), c.slot_value) << c.what;
        }
    }
    // Parameter number messages alone reach nobody.
    codes.calls.clear();
    // Choosing a parameter number without Data Entry sends no value. A note-on (status 0x90) is
    // not a controller message and is ignored too.
    send(0, cc(99, 3));
    send(0, cc(101, 3));
    send(0, 0x90 | 60 << 8 | 100 << 16);  // a note is no controller
    f.master.Process(8);
    EXPECT_TRUE(codes.calls.empty());
}

TEST_F(AutomationRig, ABoundSliderGlidesFromTheEventsSample) {
    sliders[0]->controller_id_setting = 7;
    sliders[1]->controller_id_setting = 8;
    start();
    send(10, cc(7, 127));
    f.master.Process(128);
    const auto& out = recorders[0]->samples;
    ASSERT_EQ(out.size(), 128u);
    EXPECT_FLOAT_EQ(out[9], 0.0f) << "nothing before the event";
    EXPECT_FLOAT_EQ(out[10], 0.01f) << "the glide's first step is the event's sample";
    EXPECT_NEAR(out[59], 0.5f, 0.01f) << "halfway after 50 samples";
    EXPECT_FLOAT_EQ(out[110], 1.0f) << "lands on hi (10 V) after 1/32 s";
    EXPECT_FLOAT_EQ(recorders[1]->samples.back(), 0.0f) << "a slider on another controller stays";
}

TEST_F(AutomationRig, DataEntryReachesOnlyTheSelectedParameterNumber) {
    sliders[0]->controller_id_setting = 99;
    // Both sliders listen on controller 99 with parameter numbers 130 and 131. NRPN 1:2 selects
    // 130, so only the first one moves.
    sliders[0]->nrpn = 130;
    sliders[1]->controller_id_setting = 99;
    sliders[1]->nrpn = 131;
    start();
    send(0, cc(99, 1));
    send(0, cc(98, 2));
    send(0, cc(6, 100));
    f.master.Process(128);
    // Data Entry 100 gives 12800 / 16256 of the 0 to 10 V range, scaled by 0.1 into signal units.
    EXPECT_NEAR(sliders[0]->value, 10.0f * 12800.0f / 16256.0f * 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(sliders[1]->value, 0.0f);
    // A registered parameter of the same number is not the same parameter.
    sliders[1]->controller_id_setting = 101;
    sliders[1]->nrpn = 130;
    // Changing a slider's controller setting takes effect only once the slider is entered again in
    // the root's controller lists.
    f.root.controller_lists.enter(*sliders[1]);
    // The NRPN selection is still current, so this Data Entry goes to NRPN 130 and not to RPN 130.
    send(0, cc(6, 127));
    f.master.Process(8);
    EXPECT_FLOAT_EQ(sliders[1]->value, 0.0f);
}

TEST_F(AutomationRig, MovingAControlToAnotherControllerMovesItsListEntry) {
    sliders[0]->controller_id_setting = 7;
    start();
    sliders[0]->controller_id_setting = 10;
    f.root.controller_lists.enter(*sliders[0]);
    EXPECT_EQ(f.root.controller_lists.head(7), nullptr);
    EXPECT_EQ(f.root.controller_lists.head(10), sliders[0]);
    // Controller 7 must no longer reach the slider; only controller 10 sets it to full scale.
    send(0, cc(7, 127));
    send(0, cc(10, 127));
    f.master.Process(128);
    EXPECT_FLOAT_EQ(sliders[0]->value, 1.0f);
}

TEST_F(AutomationRig, AnEditedControlSendsItsControllerAtItsClock) {
    sliders[0]->controller_id_setting = 7;
    sliders[1]->controller_id_setting = 101;
    sliders[1]->nrpn = 0;
    start();
    controls[0].write_value(-1, "10");  // an edit through the notify ring
    controls[1].write_value(-1, "10");
    f.master.Process(8);
    std::vector<std::uint32_t> messages;
    for (const auto& m : sink->received) messages.push_back(m.message);
    // An edit to 10 V is full scale, 16256 = 127 × 128 + 0. It goes out as the coarse byte then
    // the fine byte on controller + 32 (7 gives 39, and Data Entry 6 gives 38). An RPN first
    // selects its number on 101 and 100.
    const std::vector<std::uint32_t> expected = {cc(7, 127), cc(39, 0), cc(101, 0), cc(100, 0), cc(6, 127), cc(38, 0)};
    EXPECT_EQ(messages, expected);
    // The edits are taken at the start of the block, when the clock reads 64 after start()'s first
    // block.
    for (const auto& m : sink->received) EXPECT_EQ(m.time, 64u);
}

TEST_F(AutomationRig, SendingIsNeverOutOfOrderAndNeedsAConnection) {
    start();
    automator->send_controller(f.master.now + 5, 7, 0, 0.5f);
    automator->send_controller(f.master.now + 2, 7, 0, 1.0f);  // earlier than the last: dropped
    automator->send_controller(f.master.now + 5, -1, 0, 1.0f);  // no controller
    f.master.Process(8);
    ASSERT_EQ(sink->received.size(), 2u);
    EXPECT_EQ(sink->received[0].message, cc(7, 63)) << "0.5 is 8128, 63 x 128 + 64";
    EXPECT_EQ(sink->received[1].message, cc(39, 64));
}

TEST_F(AutomationRig, ProgramSwitchesSendOnlyWithSendAll) {
    start();
    // The last argument marks a program switch, which sends nothing unless
    // send_all_on_patch_change is set.
    automator->send_for_parameter(f.master.now, 1.0f, 0x2000007, 1);
    f.master.Process(8);
    EXPECT_TRUE(sink->received.empty()) << "a program switch sends nothing by default";
    automator->send_for_parameter(f.master.now, 1.0f, 0x2000007, 0);
    automator->send_for_parameter(f.master.now, 1.0f, 0x4000082, 0);
    // A code of -1 names no controller and sends nothing. The NRPN code selects 130 as 1:2 on
    // controllers 99 and 98 before Data Entry.
    automator->send_for_parameter(f.master.now, 1.0f, -1, 0);
    f.master.Process(8);
    std::vector<std::uint32_t> messages;
    for (const auto& m : sink->received) messages.push_back(m.message);
    const std::vector<std::uint32_t> expected = {cc(7, 127), cc(39, 0), cc(99, 1), cc(98, 2), cc(6, 127), cc(38, 0)};
    EXPECT_EQ(messages, expected);
    sink->received.clear();
    automator->send_all_on_patch_change = true;
    automator->send_for_parameter(f.master.now, 0.0f, 0x2000007, 1);
    f.master.Process(8);
    EXPECT_EQ(sink->received.size(), 2u);
}

TEST_F(AutomationRig, AControllerBurstAllocatesNothing) {
    sliders[0]->controller_id_setting = 7;
    sliders[1]->controller_id_setting = 1;
    start();
    f.master.Process(64);
    // The 1000 messages fall on offsets 0 to 63 of the next block, alternating between controllers
    // 7 and 1, so every one of them is handled inside the watched blocks.
    for (int i = 0; i < 1000; ++i) send(static_cast<std::uint32_t>(i % 64), cc(i % 2 ? 7 : 1, i % 128));
    // The logs are the test's, not the engine's.
    codes.calls.reserve(1000);
    for (auto* r : recorders) {
        r->samples.reserve(r->samples.size() + 256);
        r->calls.reserve(r->calls.size() + 2048);
        r->seen.reserve(r->seen.size() + 2048);
        r->enum_seen.reserve(r->enum_seen.size() + 2048);
    }
    // Counts allocations and other realtime violations only while the watch object exists, that
    // is, across the two blocks processed inside it.
    test::RealtimeCounts counts;
    {
        test::RealtimeWatch watch(counts);
        f.master.Process(64);
        f.master.Process(64);
    }
    EXPECT_TRUE(counts.clean()) << counts.text();
    // Each of the 1000 messages yields one report, so none was dropped.
    EXPECT_EQ(codes.calls.size(), 1000u);
}

TEST(PatchParameterLearning, TheNextControllerIsLearnedThenFollowed) {
    TfAudioMaster master;
    dsp_patch_manager manager(master);
    auto owned = std::make_unique<dsp_patch_parameter<float>>();
    dsp_patch_parameter<float>& p = *owned;
    p.manager = &manager;
    manager.parameters.push_back(std::move(owned));

    // Learning binds the parameter to the next controller that arrives, then stops learning.
    manager.set_controller(p, controller_code_learn);
    EXPECT_EQ(manager.learning, &p);
    manager.on_midi_controller(0, 0x2000007, 0.5f);
    EXPECT_EQ(p.midi_controller_id, 0x2000007);
    EXPECT_EQ(manager.learning, nullptr);
    // The parameter scales the value over its range, so 0.5 gives 5 and 1.0 gives 10.
    EXPECT_FLOAT_EQ(p.value, 5.0f) << "the learning message moves it too";
    manager.on_midi_controller(0, 0x2000007, 1.0f);
    EXPECT_FLOAT_EQ(p.value, 10.0f);
    manager.on_midi_controller(0, 0x2000008, 0.0f);
    EXPECT_FLOAT_EQ(p.value, 10.0f) << "another controller leaves it";

    // Setting another code cancels learning.
    manager.set_controller(p, controller_code_learn);
    // Setting a code directly replaces the learn request and clears learning.
    manager.set_controller(p, 0x2000001);
    EXPECT_EQ(manager.learning, nullptr);
}

}  // namespace
}  // namespace tf
