// The MIDI modules on the audio thread: once the engine has started, playing
// a song through a filter into controllers, a recorder and a monitor, and
// pressing panel keys, neither allocates nor locks.

#include <gtest/gtest.h>

#include "document/module_factory.h"
#include "document/self_drawing_controls.h"
#include "document/ui_msg_target.h"
#include "engine/audio_master.h"
#include "engine/connect_plugs.h"
#include "engine/ug_io_mod.h"
#include "modules/ug_midi_controllers.h"
#include "modules/ug_midi_filter.h"
#include "modules/ug_midi_keyboard.h"
#include "modules/ug_midi_monitor.h"
#include "modules/ug_midi_player.h"
#include "modules/ug_midi_recorder.h"
#include "tests/engine_test_modules.h"
#include "tests/support/midi_test_support.h"
#include "tests/support/realtime_probe.h"

namespace tf {
namespace {

TEST(MidiRealtime, PlayingFilteringRecordingAndMonitoringNeitherAllocateNorLock) {
    test::TempFolder folder("midirealtime");
    testing::TrackBytes conductor, notes;
    // The conductor track changes tempo at tick 960, which is ten quarter notes at a division of
    // 96.
    conductor.tempo(0, 400000).tempo(960, 300000).end();
    // Each of the 2000 steps is nine ticks long: a note-on six ticks after the previous note-off,
    // a volume controller and a centred pitch bend at the same tick, then a note-off three ticks
    // later; the key cycles over 48 notes from 36.
    for (int i = 0; i < 2000; ++i) {
        notes.event(i == 0 ? 0 : 6, {0x90, static_cast<std::uint8_t>(36 + i % 48), 100});
        notes.event(0, {0xB0, 7, static_cast<std::uint8_t>(i % 128)}).event(0, {0xE0, 0, 64});
        notes.event(3, {0x80, static_cast<std::uint8_t>(36 + i % 48), 0});
    }
    notes.end();
    const std::string song = folder.write("song.mid", testing::smf(96, {conductor, notes}));

    // Declared before the fixture, so it is destroyed after the engine whose monitor holds a
    // pointer to it; the queue below outlives the engine the same way.
    auto made = create_document_object("MIDI Monitor");
    engine_to_ui_que queue;
    testing::EngineFixture f(128);
    f.master.SetUiQueue(&queue);
    // Higher sort orders run earlier, as with the hidden sources set to 100 below, so the numbers
    // fall along the chain from the player and keys down to the sink.
    auto* player = f.Add<ug_midi_player>(50);
    auto* keys = f.Add<ug_midi_keyboard>(49);
    auto* filter = f.Add<ug_midi_filter>(40);
    auto* controllers = f.Add<ug_midi_controllers>(30);
    auto* recorder = f.Add<ug_midi_recorder>(20);
    auto* monitor = f.Add<ug_midi_monitor>(20);
    monitor->SetDocumentModule(dynamic_cast<Ctl_tty*>(made.get()), "Monitor");
    ConnectPlugs(player->GetPlug(ug_midi_player::kMidiOut), filter->GetPlug(ug_midi_filter::kMidiIn));
    ConnectPlugs(keys->GetPlug(1), filter->GetPlug(ug_midi_filter::kMidiIn));
    ConnectPlugs(filter->GetPlug(ug_midi_filter::kMidiOut), controllers->GetPlug(ug_midi_controllers::kMidiIn));
    // The recorder and the monitor take the player's output directly, so the filter does not
    // change what they receive.
    ConnectPlugs(player->GetPlug(ug_midi_player::kMidiOut), recorder->GetPlug(ug_midi_recorder::kMidiIn));
    ConnectPlugs(player->GetPlug(ug_midi_player::kMidiOut), monitor->GetPlug(0));
    auto* sink = f.Add<testing::Recorder>(0);
    ConnectPlugs(controllers->GetPlug(ug_midi_controllers::kController), sink->GetPlug(0));
    player->GetPlug(ug_midi_player::kFileName)->SetValueFromText(song);
    player->GetPlug(ug_midi_player::kTempo)->SetValueFromText("12");
    recorder->GetPlug(ug_midi_recorder::kFileName)->SetValueFromText((folder / "take").string());
    f.root.GetIoMod()->sort_order = 100;
    f.Start();
    f.master.Process(128);  // the first block: the song's first step
    // Reserved after the first block and before the watch, so the sink's vectors never grow inside
    // a counted block; 40 seconds of samples exceeds the 30 seconds rendered.
    sink->samples.reserve(44100 * 40);
    sink->calls.reserve(100000);

    test::RealtimeCounts counts;
    // 44100 * 30 / 128 is 10335 whole blocks; key posts and UI delivery stay outside
    // watch_realtime, so only Process itself is counted.
    for (int block = 0; block < 44100 * 30 / 128; ++block) {
        if (block % 100 == 0) f.master.PostUiNotify(keys, ug_midi_keyboard::kKeyDown, 60);
        counts += test::watch_realtime([&] { f.master.Process(128); });
        if (block % 50 == 0) deliver_ui_messages(queue);
    }
    EXPECT_TRUE(counts.clean()) << counts.text();
    f.root.Close();
    // Close completes the file; the bound asks for at least eight bytes for each of the song's
    // 2000 steps.
    EXPECT_GT(std::filesystem::file_size(folder / "take.mid"), 2000u * 8);
}

}  // namespace
}  // namespace tf
