// "MIDI Filter", "Controllers" and "KeyBoard": what passes, the voltages the
// controller messages glide to, and the notes the panel keys send.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio_master.h"
#include "engine/connect_plugs.h"
#include "modules/ug_midi_controllers.h"
#include "modules/ug_midi_filter.h"
#include "modules/ug_midi_in_out.h"
#include "modules/ug_midi_keyboard.h"
#include "tests/engine_test_modules.h"
#include "tests/module_test_rig.h"
#include "tests/support/midi_test_support.h"

namespace tf {
namespace {

using testing::ConstSource;
using testing::MidiSink;
using testing::TimedMessage;

using testing::Msg;

// --- MIDI Filter ----------------------------------------------------------------

struct FilterCase {
    const char* name;
    std::vector<std::pair<int, int>> settings;  // (pin, value)
    std::vector<std::uint32_t> sent;
    std::vector<std::uint32_t> passed;
};

class MidiFilterTest : public ::testing::TestWithParam<FilterCase> {};

// Builds source, filter and sink, writes each (pin, value) setting, sends every message one sample
// apart and renders one 64-sample block, then compares the messages that reached the sink with the
// expected list, order included.
TEST_P(MidiFilterTest, PassesWhatItsRangesAllow) {
    const FilterCase& c = GetParam();
    testing::EngineFixture f(64);
    auto* source = f.Add<ConstSource>(20);
    auto* filter = f.Add<ug_midi_filter>(10);
    auto* sink = f.Add<MidiSink>(0);
    ConnectPlugs(source->GetPlug(2), filter->GetPlug(ug_midi_filter::kMidiIn));
    ConnectPlugs(filter->GetPlug(ug_midi_filter::kMidiOut), sink->GetPlug(0));
    // Each setting is written straight into the filter's 16-bit plug before Start, so it holds
    // from the first block on.
    for (auto [pin, value] : c.settings) *filter->GetPlug(pin)->As<std::int16_t>() = static_cast<std::int16_t>(value);
    f.Start();
    // Send times run 10, 11, 12, … so each message has its own sample and keeps its order. Five
    // messages end at sample 14, well inside the one block.
    std::uint32_t t = 10;
    for (std::uint32_t m : c.sent) source->midi_out.SendMidi(t++, m);
    f.master.Process(64);
    std::vector<std::uint32_t> passed;
    for (const TimedMessage& m : sink->received) passed.push_back(m.message);
    EXPECT_EQ(passed, c.passed);
}

// OneChannel: a setting of 2 lets only status nibble 1 through (0x91, 0xB1), and the clock 0xF8
// carries no channel, so it passes. VelocityTestsNoteOnsOnly drops note-ons with velocity 0 and
// 101 but passes both note-offs whatever their velocity. NoteRangeTestsNoteOnsAndOffs keeps the
// inclusive edges 48 and 59, drops 47 and 60, and passes pressure and bender untouched. The lambda
// makes each case's name its test name.
INSTANTIATE_TEST_SUITE_P(
    Ranges, MidiFilterTest,
    ::testing::Values(
        FilterCase{"OneChannel",
                   {{ug_midi_filter::kChannelLo, 2}, {ug_midi_filter::kChannelHi, 2}},
                   {Msg(0x90, 60, 1), Msg(0x91, 60, 1), Msg(0x92, 60, 1), 0xF8, Msg(0xB1, 7, 9)},
                   {Msg(0x91, 60, 1), 0xF8, Msg(0xB1, 7, 9)}},
        FilterCase{"VelocityTestsNoteOnsOnly",
                   {{ug_midi_filter::kVelocityLo, 1}, {ug_midi_filter::kVelocityHi, 100}},
                   {Msg(0x90, 60, 0), Msg(0x90, 60, 1), Msg(0x90, 60, 101), Msg(0x80, 60, 0), Msg(0x80, 60, 127)},
                   {Msg(0x90, 60, 1), Msg(0x80, 60, 0), Msg(0x80, 60, 127)}},
        FilterCase{"NoteRangeTestsNoteOnsAndOffs",
                   {{ug_midi_filter::kNoteLo, 48}, {ug_midi_filter::kNoteHi, 59}},
                   {Msg(0x90, 47, 9), Msg(0x90, 48, 9), Msg(0x80, 59, 0), Msg(0x80, 60, 0), Msg(0xA0, 70, 3),
                    Msg(0xE0, 0, 64)},
                   {Msg(0x90, 48, 9), Msg(0x80, 59, 0), Msg(0xA0, 70, 3), Msg(0xE0, 0, 64)}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Controllers ----------------------------------------------------------------

class ControllersTest : public ::testing::Test {
protected:
    // Four outputs are recorded in this order, so Output(0) is aftertouch, 1 is bender, 2 is the
    // first controller and 3 is the second.
    ControllersTest() : rig(44100.0f, 64) {
        for (int pin : {int{ug_midi_controllers::kAftertouch}, int{ug_midi_controllers::kBender},
                        int{ug_midi_controllers::kController}, ug_midi_controllers::kController + 1})
            rig.Record(pin);
        // The first controller output follows controller 7. The second is set to -1.
        rig.module->type[0] = 7;
        rig.module->type[1] = -1;
    }
    // Queues the message at the given sample directly on the module's MIDI In plug, with no wire
    // or source.
    void Send(std::uint32_t time, std::uint32_t message) {
        rig.module->AddMidiEvent(time, message, rig.module->GetPlug(ug_midi_controllers::kMidiIn));
    }
    // k is the index in recording order, not a pin number. at() throws on a bad index.
    std::vector<float> Output(int k) const { return rig.recorders.at(static_cast<std::size_t>(k))->samples; }
    // Splits n into 64-sample calls, the last one shorter: 4000 gives 62 blocks of 64 and one of
    // 32.
    void Render(int n) {
        for (; n > 0; n -= 64) rig.f.master.Process(std::min(n, 64));
    }
    testing::ModuleRig<ug_midi_controllers> rig;
};

// The interface list gives the plugs in the order the module stores them. Besides the names, it
// checks the first and last Type defaults and the Channel flags.
TEST_F(ControllersTest, PinsAreDeclaredInStoredOrder) {
    const InterfaceList list = rig.module->GetInterface();
    const char* names[] = {"MIDI In", "Channel", "Type",  "Type",       "Type",       "Type",
                           "Aftertouch", "Bender", "Controller", "Controller", "Controller", "Controller"};
    ASSERT_EQ(list.size(), std::size(names));
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].name, names[i]) << i;
    EXPECT_EQ(list[2].default_text, "1");
    EXPECT_EQ(list[5].default_text, "4");
    EXPECT_EQ(list[1].flags, 3);
}

// The glide lasts 44100 / 60 = 735 samples. From sample 100 it is near half at 367/735 ≈ 0.4993,
// still below 1 at offset 733, and exactly 1 at offset 734. Controller 39 (7 + 32) then adds a low
// byte to controller 7.
TEST_F(ControllersTest, AControllerGlidesToItsValueOverASixtiethOfASecondAndTakesItsLowByte) {
    rig.Start();
    Send(100, Msg(0xB0, 7, 127));
    Send(2000, Msg(0xB0, 7 + 32, 127));
    Render(4000);
    const auto c1 = Output(2);
    EXPECT_EQ(c1[99], 0.0f);
    EXPECT_NEAR(c1[100 + 367], 0.5f, 0.002f);
    EXPECT_LT(c1[100 + 733], 1.0f);
    EXPECT_FLOAT_EQ(c1[100 + 734], 1.0f);
    EXPECT_FLOAT_EQ(c1[1999], 1.0f);
    // The full scale 16256 is 127 * 128, so a high byte of 127 alone gives 1.0, and a low byte of
    // 127 lifts it to 16383 / 16256 ≈ 1.0078.
    EXPECT_FLOAT_EQ(c1[3999], (127.0f * 128.0f + 127.0f) / 16256.0f);
    for (float v : Output(3)) EXPECT_EQ(v, 0.0f);  // "<none>" matches nothing
}

// A bend of (0, 0) is the bottom, -1. (0, 64) is the centre, 8192, giving 0. Pressure 127 gives 1.
// Each check comes after its 735-sample glide from sample 10 or 1000 has ended.
TEST_F(ControllersTest, BendIsCentredAndPressureIsScaledTo127) {
    rig.Start();
    Send(10, Msg(0xE0, 0, 0));
    Send(10, Msg(0xD0, 127));
    Send(1000, Msg(0xE0, 0, 64));
    Render(3000);
    EXPECT_FLOAT_EQ(Output(1)[999], -1.0f);
    EXPECT_FLOAT_EQ(Output(1)[2999], 0.0f);
    EXPECT_FLOAT_EQ(Output(0)[999], 1.0f);
}

// The glide from sample 10 ends at sample 745, so after 512 samples the module is still running.
// By 2560 it has settled and left the run list, holding 8192 / 16256 ≈ 0.504.
TEST_F(ControllersTest, SleepsOnceEveryOutputHasSettled) {
    rig.Start();
    Send(10, Msg(0xB0, 7, 64));
    Render(512);
    EXPECT_TRUE(rig.InRunList());
    Render(2048);
    EXPECT_FALSE(rig.InRunList());
    EXPECT_NEAR(Output(2).back(), 64.0f * 128.0f / 16256.0f, 1e-6);
}

// --- KeyBoard -------------------------------------------------------------------

TEST(MidiKeyboard, KeysBecomeNotesOnTheChosenChannelInTheNextBlock) {
    // The keyboard's plug 1 feeds the sink. Channel 2 shows up as status nibble 2 (0x92 and 0x82).
    testing::EngineFixture f(64);
    auto* keys = f.Add<ug_midi_keyboard>(10);
    auto* sink = f.Add<MidiSink>(0);
    ConnectPlugs(keys->GetPlug(1), sink->GetPlug(0));
    keys->channel = 2;  // the label "3"
    f.Start();
    // Rendering 100 samples first means the key messages can only come in a later block, which the
    // time check below relies on.
    f.master.Process(100);
    f.master.PostUiNotify(keys, ug_midi_keyboard::kKeyDown, 60);
    f.master.PostUiNotify(keys, ug_midi_keyboard::kKeyUp, 188);  // only the low seven bits count
    // Both notifications are handled in this block, so note-on (velocity 90) and note-off
    // (velocity 64) share one time. 188 keeps 188 - 128 = 60.
    f.master.Process(64);
    ASSERT_EQ(sink->received.size(), 2u);
    EXPECT_EQ(sink->received[0].message, Msg(0x92, 60, 90));
    EXPECT_EQ(sink->received[1].message, Msg(0x82, 60, 64));
    EXPECT_EQ(sink->received[0].time, sink->received[1].time);
    EXPECT_GE(sink->received[0].time, 100u);
    // Further blocks add nothing, so each notification produces its message once.
    f.master.Process(256);
    EXPECT_EQ(sink->received.size(), 2u);
}

// In this engine the system MIDI In sends nothing to its sink, and an event given to MIDI Out goes
// nowhere. Only their pin names are checked.
TEST(MidiPorts, TheSystemPortsAreInert) {
    testing::EngineFixture f(64);
    auto* in = f.Add<ug_midi_in>(10);
    auto* out = f.Add<ug_midi_out>(5);
    auto* sink = f.Add<MidiSink>(0);
    ConnectPlugs(in->GetPlug(0), sink->GetPlug(0));
    f.Start();
    out->AddMidiEvent(5, Msg(0x90, 1, 1), out->GetPlug(0));
    f.master.Process(256);
    EXPECT_TRUE(sink->received.empty());
    EXPECT_EQ(in->GetInterface()[0].name, "MIDI Data");
    EXPECT_EQ(out->GetInterface()[0].name, "MIDI In");
}

}  // namespace
}  // namespace tf
