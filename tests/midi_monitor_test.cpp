// "MIDI Monitor": the line each message prints, the controller name table,
// and the lines reaching the panel's text window through the
// engine-to-editor queue.

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "document/module_factory.h"
#include "document/self_drawing_controls.h"
#include "document/ui_msg_target.h"
#include "engine/audio_master.h"
#include "engine/connect_plugs.h"
#include "modules/midi_controller_names.h"
#include "modules/midi_monitor_text.h"
#include "modules/ug_midi_monitor.h"
#include "tests/engine_test_modules.h"
#include "tests/support/midi_test_support.h"

namespace tf {
namespace {

using testing::Msg;

TEST(MidiMonitorText, EachKindOfMessageHasItsLine) {
    // Called for its side effect alone; the returned table is not used here.
    midi_controller_names();
    // Cases: a note-on with velocity 0 prints as Note Off. Channels print 1-based in two columns
    // ("C16"). The program number prints one higher (5 becomes 6). Controller 98 alone prints its
    // bare number, while 99 carries the NRPN label. A controller above 127 prints "ILEGAL CNTRLR".
    // The bender shows its high byte minus 64. A status of 0 prints "Zeros bytes!", and other
    // bytes below 0x80 print raw in hex, with the channel taken from the low nibble.
    const struct {
        std::uint32_t message;
        const char* line;
    } cases[] = {
        {Msg(0x90, 60, 0), "C 1 Note Off ( 60,  0)"},
        {Msg(0x9F, 61, 100), "C16 Note On  ( 61,100)"},
        {Msg(0x81, 62, 64), "C 2 Note Off ( 62, 64)"},
        {Msg(0xC0, 5), "C 1 Prg change (  6)"},
        {0xF8, "CLOCK"},
        {0xFA, "CLOCK - Start"},
        {0xFB, "CLOCK - Continue"},
        {0xFC, "CLOCK - Stop"},
        {0xFE, "SYSTEM (fe)"},
        {Msg(0xB0, 16, 64), "C 1 Cntlr: 16 - General Purpose (64)"},
        {Msg(0xB3, 99, 1), "C 4 Cntlr: 98/99 - NRPN (1)"},
        {Msg(0xB0, 98, 1), "C 1 Cntlr:  98 (1)"},
        {Msg(0xB0, 200, 1), "C 1 Cntlr: ILEGAL CNTRLR"},
        {Msg(0xA0, 60, 9), "C 1 Pattern (60)"},
        {Msg(0xD0, 33), "C 1 Channel Pressure ( 33)"},
        {Msg(0xE0, 0, 0), "C 1 Bender (-64)"},
        {Msg(0x00, 1, 2), "C 1 Zeros bytes!"},
        {Msg(0x31, 1, 2), "C 2 Byte = 30 01 02"},
    };
    // On a mismatch the message is shown in hex.
    for (const auto& c : cases) EXPECT_EQ(format_midi_monitor_line(c.message).view(), c.line) << std::hex << c.message;
}

// Entries are indexed by controller number. Unnamed ones hold the bare number, 98 with a leading
// space, and 99 and 101 carry the label for their pair.
TEST(MidiControllerNames, LabelsSitAtTheirControllerNumbers) {
    const auto& names = midi_controller_names();
    EXPECT_EQ(names[0], "0 - Bank Select");
    EXPECT_EQ(names[3], "3");
    EXPECT_EQ(names[33], "33 - Mod Wheel LSB");
    EXPECT_EQ(names[98], " 98");
    EXPECT_EQ(names[99], "98/99 - NRPN");
    EXPECT_EQ(names[100], "100");
    EXPECT_EQ(names[101], "100/101 - RPN");
    EXPECT_EQ(names[127], "127 - Polyphonic");
}

// The document object made for "MIDI Monitor" is a Ctl_tty text window. The engine posts the
// monitor's lines to the queue, and only messages on the set channel or without a channel are
// shown.
TEST(MidiMonitor, LinesReachTheTextWindowThroughTheQueue) {
    auto made = create_document_object("MIDI Monitor");
    auto* window = dynamic_cast<Ctl_tty*>(made.get());
    ASSERT_NE(window, nullptr);
    engine_to_ui_que queue;
    testing::EngineFixture f(64);
    f.master.SetUiQueue(&queue);
    auto* source = f.Add<testing::ConstSource>(20);
    auto* monitor = f.Add<ug_midi_monitor>(10);
    monitor->SetDocumentModule(window, "Monitor");
    ConnectPlugs(source->GetPlug(2), monitor->GetPlug(0));
    monitor->midi_in.channel = 1;  // the label "2"
    f.Start();
    source->midi_out.SendMidi(3, Msg(0x91, 60, 100));
    source->midi_out.SendMidi(4, Msg(0x90, 60, 100));  // another channel: not shown
    source->midi_out.SendMidi(5, 0xF8);
    f.master.Process(64);
    // Lines reach the window only when the queue is delivered here, after the block has run.
    deliver_ui_messages(queue);
    EXPECT_EQ(window->lines(), (std::deque<std::string>{"Sound ON", "C 2 Note On  ( 60,100)", "CLOCK", ""}));
    f.root.Close();
}

}  // namespace
}  // namespace tf
