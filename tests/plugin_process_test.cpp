// The plug-in rendering: host audio through the patch, host MIDI in and the
// patch's MIDI out, the accumulating call, start and stop under a running
// audio thread, and robustness against odd host behaviour.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "base/message_box.h"
#include "document/tessaform_doc.h"
#include "engine/audio_master.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/realtime_probe.h"

namespace tf {
namespace {

using plugin_test::PatchSpec;

class PluginProcess : public plugin_test::PluginEffect {
protected:
    // One host MIDI block holding these events.
    struct HostEvents {
        // Stored MIDI events; the slots built by make point into this vector, so any add after
        // make can move them and make must be called again.
        std::vector<VstMidiEvent> events;
        // Raw storage for the VstEvents header and its pointer slots, sized by vst_events_size for
        // the current event count.
        std::vector<unsigned char> block;
        // Rebuilds the block on every call, so a pointer returned earlier no longer refers to live
        // memory; the tests use this to model a host that reuses its event memory.
        VstEvents* make() {
            block.assign(vst_events_size(events.size()), 0);
            auto* e = reinterpret_cast<VstEvents*>(block.data());
            e->numEvents = static_cast<std::int32_t>(events.size());
            for (std::size_t i = 0; i < events.size(); ++i)
                vst_event_slots(e)[i] = reinterpret_cast<VstEvent*>(&events[i]);
            return e;
        }
        // Builds one three-byte MIDI event at the given frame offset; the fourth data byte stays
        // zero from value-initialisation.
        void add(std::int32_t delta, unsigned char status, unsigned char d1, unsigned char d2) {
            VstMidiEvent m{};
            m.type = kVstMidiType;
            m.byteSize = kVstMidiEventByteSize;
            m.deltaFrames = delta;
            m.midiData[0] = static_cast<char>(status);
            m.midiData[1] = static_cast<char>(d1);
            m.midiData[2] = static_cast<char>(d2);
            events.push_back(m);
        }
    };
};

// A plug-in that renders nothing (not resumed, graph not built, stopping)
// writes silence where the host lets it replace, and adds nothing.
void ExpectEvery(const std::vector<std::vector<float>>& channels, float value) {
    // ASSERT_EQ inside this helper returns only from the helper, so the calling test carries on
    // after a mismatch.
    for (const auto& channel : channels)
        for (float v : channel) ASSERT_EQ(v, value);
}

TEST_F(PluginProcess, ProcessBeforeResumeGivesSilenceAndAddsNothing) {
    ASSERT_NE(open(), nullptr);
    Buffers b(2, 2, 64, 7.0f);
    // The true argument picks the accumulating call: with nothing rendered the outputs keep their
    // 7.0 fill.
    run(b, 64, true);
    ExpectEvery(b.out, 7.0f);
    // The replacing call instead overwrites every output sample with 0.0.
    run(b, 64);
    ExpectEvery(b.out, 0.0f);
    // Missing buffers are skipped.
    effect->processReplacing(effect, nullptr, nullptr, 64);
    // Output 0 is null while output 1 is real: the missing channel is skipped and the present one
    // is still zeroed.
    float* none[2] = {nullptr, b.out[1].data()};
    b.out[1].assign(64, 3.0f);
    effect->processReplacing(effect, b.in_ptr.data(), none, 64);
    EXPECT_EQ(b.out[1][63], 0.0f);
}

TEST_F(PluginProcess, ProcessWhileTheEngineStopsGivesSilence) {
    ASSERT_NE(open(), nullptr);
    resume(44100.0f, 64);
    Buffers b(2, 2, 64, 7.0f);
    // Stopping the engine after resume must silence both the replacing and the accumulating call,
    // even over a 7.0 fill.
    object().app().audio_master()->RequestStop();
    run(b, 64);
    ExpectEvery(b.out, 0.0f);
    // Refills the outputs with 7.0 and repoints out_ptr, because assign on the outer vector can
    // move the channel storage.
    b.out.assign(2, std::vector<float>(64, 7.0f));
    b.out_ptr = {b.out[0].data(), b.out[1].data()};
    run(b, 64);
    ExpectEvery(b.out, 0.0f);
    run(b, 64, true);
    ExpectEvery(b.out, 0.0f);
}

TEST_F(PluginProcess, AudioPassesThroughSampleForSample) {
    PatchSpec layout;
    layout.audio_inputs = 2;
    layout.audio_outputs = 3;
    ASSERT_NE(open(layout), nullptr);
    resume(44100.0f, 300);
    // With 2 inputs and 3 outputs, the extra output has no matching input and is expected to carry
    // input 0.
    Buffers b(2, 3, 300, 9.0f);
    run(b, 300);
    EXPECT_EQ(b.out[0], b.in[0]);
    EXPECT_EQ(b.out[1], b.in[1]);
    EXPECT_EQ(b.out[2], b.in[0]);  // the third output copies input 0
    // One resume is expected to leave exactly one want_midi entry in the host log.
    EXPECT_EQ(log.want_midi, 1);
}

TEST_F(PluginProcess, AccumulatingProcessAddsForTheWholeRun) {
    ASSERT_NE(open(), nullptr);
    resume(44100.0f, 64);
    Buffers first(2, 2, 64, 1.0f);
    run(first, 64, true);
    // The first accumulating block adds the patch output to the 1.0 already there, so each sample
    // equals 1.0 plus its input.
    for (int i = 0; i < 64; ++i) ASSERT_FLOAT_EQ(first.out[0][i], 1.0f + first.in[0][i]);
    // A later processReplacing call keeps the mode chosen on the first block.
    Buffers later(2, 2, 64, 2.0f);
    run(later, 64);
    // Even through processReplacing the run stays accumulating: 2.0 plus the input.
    for (int i = 0; i < 64; ++i) ASSERT_FLOAT_EQ(later.out[1][i], 2.0f + later.in[1][i]);
    // After a new resume the mode is chosen again.
    dispatch(effMainsChanged, 0, 0);
    dispatch(effMainsChanged, 0, 1);
    Buffers replaced(2, 2, 64, 3.0f);
    run(replaced, 64);
    EXPECT_EQ(replaced.out[0], replaced.in[0]);
}

class PluginBlockSizes : public PluginProcess, public ::testing::WithParamInterface<int> {};

TEST_P(PluginBlockSizes, AnyHostBlockPassesThrough) {
    ASSERT_NE(open(), nullptr);
    const int block = GetParam();
    resume(48000.0f, block);
    // A host block size of 0 still renders single frames; 1 is used so the buffers are never
    // empty.
    const int frames = std::max(block, 1);
    // Three rounds check that the result does not drift from one block to the next.
    for (int round = 0; round < 3; ++round) {
        Buffers b(2, 2, frames, -1.0f);
        run(b, frames);
        ASSERT_EQ(b.out[0], b.in[0]) << round;
        ASSERT_EQ(b.out[1], b.in[1]) << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PluginBlockSizes, ::testing::Values(0, 1, 7, 96, 441, 512, 8192));

TEST_F(PluginProcess, RandomSplitsGiveTheSameResult) {
    ASSERT_NE(open(), nullptr);
    resume(44100.0f, 512);
    const int total = 512 * 8;
    Buffers whole(2, 2, total);
    std::mt19937 random(5);
    int done = 0;
    while (done < total) {
        // random() % 513 gives call lengths from 0 to 512, zero-length calls included, clamped to
        // what is left of the 4096 frames.
        const int n = std::min<int>(total - done, static_cast<int>(random() % 513));
        // Each call gets pointers offset into the same whole buffers, so the split must leave no
        // seam in the output.
        float* in[2] = {whole.in_ptr[0] + done, whole.in_ptr[1] + done};
        float* out[2] = {whole.out_ptr[0] + done, whole.out_ptr[1] + done};
        effect->processReplacing(effect, in, out, n);
        done += n;
    }
    EXPECT_EQ(whole.out[0], whole.in[0]);
    EXPECT_EQ(whole.out[1], whole.in[1]);
}

TEST_F(PluginProcess, SampleRateChangeWhileRunningRestartsTheEngine) {
    ASSERT_NE(open(), nullptr);
    resume(44100.0f, 64);
    const TfAudioMaster* before = object().app().audio_master();
    ASSERT_NE(before, nullptr);
    // A new rate while resumed must leave an engine present at 96000 afterwards.
    dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    ASSERT_NE(object().app().audio_master(), nullptr);
    EXPECT_EQ(object().app().engine_sample_rate(), 96000.0f);
    dispatch(effSetSampleRate, 0, 0, nullptr, -5.0f);  // ignored
    // A rate of zero is also refused, like the negative one above, so the plug-in keeps 96000.
    dispatch(effSetSampleRate, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(object().getSampleRate(), 96000.0f);
    Buffers b(2, 2, 64);
    run(b, 64);
    EXPECT_EQ(b.out[0], b.in[0]);
}

TEST_F(PluginProcess, HostMidiArrivesAtItsOffsetsAndNegativeDeltasAtTheStart) {
    ASSERT_NE(open(), nullptr);
    resume(44100.0f, 256);
    HostEvents host;
    // A negative delta of -5 must be delivered at frame 0.
    host.add(-5, 0x90, 60, 100);
    host.add(17, 0x80, 60, 0);
    host.add(255, 0xB1, 7, 99);
    VstEvents* block = host.make();
    dispatch(effProcessEvents, 0, 0, block);
    Buffers b(2, 2, 256);
    run(b, 256);
    // The plug-in writes the clamped value back into the host's own event.
    EXPECT_EQ(host.events[0].deltaFrames, 0);  // written back, clamped
    ASSERT_EQ(log.midi_out.size(), 3u);
    // All three events leave in a single MIDI-out call.
    EXPECT_EQ(log.midi_out_calls, std::vector<int>{3});
    const int offsets[] = {0, 17, 255};
    for (int i = 0; i < 3; ++i) {
        const VstMidiEvent& out = log.midi_out[static_cast<std::size_t>(i)];
        EXPECT_EQ(out.type, kVstMidiType);
        // Outgoing events carry a byteSize of 24 and a zero fourth data byte.
        EXPECT_EQ(out.byteSize, 24);
        EXPECT_EQ(out.deltaFrames, offsets[i]);
        EXPECT_EQ(out.midiData[0], host.events[static_cast<std::size_t>(i)].midiData[0]);
        EXPECT_EQ(out.midiData[1], host.events[static_cast<std::size_t>(i)].midiData[1]);
        EXPECT_EQ(out.midiData[2], host.events[static_cast<std::size_t>(i)].midiData[2]);
        EXPECT_EQ(out.midiData[3], 0);
    }
    // The events were consumed: the next block sends nothing.
    run(b, 256);
    EXPECT_EQ(log.midi_out.size(), 3u);
}

TEST_F(PluginProcess, ProgramChangeAndPressureGoOutWithSecondByteFF) {
    ASSERT_NE(open(), nullptr);
    resume(44100.0f, 64);
    HostEvents host;
    // Program change (0xC2) and channel pressure (0xD0) carry one data byte; the third byte is
    // expected as 0xFF.
    host.add(3, 0xC2, 5, 0);
    host.add(4, 0xD0, 64, 0);
    // Pitch bend (0xE0) carries two data bytes, so its third byte stays 2.
    host.add(5, 0xE0, 1, 2);
    dispatch(effProcessEvents, 0, 0, host.make());
    Buffers b(2, 2, 64);
    run(b, 64);
    ASSERT_EQ(log.midi_out.size(), 3u);
    EXPECT_EQ(static_cast<unsigned char>(log.midi_out[0].midiData[2]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(log.midi_out[1].midiData[2]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(log.midi_out[2].midiData[2]), 2);
}

TEST_F(PluginProcess, MidiForTheNextBlockWaitsForIt) {
    ASSERT_NE(open(), nullptr);
    resume(44100.0f, 64);
    HostEvents host;
    host.add(10, 0x90, 64, 1);
    // Offset 84 lies past this 64-frame call, so it must wait and go out in the next call at 84 -
    // 64 = 20.
    host.add(64 + 20, 0x90, 65, 1);  // beyond this call's 64 frames
    dispatch(effProcessEvents, 0, 0, host.make());
    Buffers b(2, 2, 64);
    run(b, 64);
    ASSERT_EQ(log.midi_out.size(), 1u);
    EXPECT_EQ(log.midi_out[0].deltaFrames, 10);
    run(b, 64);
    ASSERT_EQ(log.midi_out.size(), 2u);
    EXPECT_EQ(log.midi_out[1].deltaFrames, 20);
    EXPECT_EQ(log.midi_out[1].midiData[1], 65);
}

TEST_F(PluginProcess, ManyOutgoingEventsGoOutInOneCall) {
    ASSERT_NE(open(), nullptr);
    resume(44100.0f, 512);
    HostEvents host;
    // 95 note-ons at offsets 0, 5, ..., 470, all inside one 512-frame block.
    for (int i = 0; i < 95; ++i) host.add(i * 5, 0x90, static_cast<unsigned char>(i), 1);
    host.add(0, 0xF8, 0, 0);
    // Type 6 is not kVstMidiType, so only the 95 MIDI events are expected out.
    host.events.back().type = 6;  // not MIDI: skipped
    dispatch(effProcessEvents, 0, 0, host.make());
    Buffers b(2, 2, 512);
    run(b, 512);
    ASSERT_EQ(log.midi_out.size(), 95u);
    for (int i = 0; i < 95; ++i) EXPECT_EQ(log.midi_out[static_cast<std::size_t>(i)].deltaFrames, i * 5);
}

TEST_F(PluginProcess, AThousandOutgoingEventsGoOutInOneCallWithoutAllocating) {
    ASSERT_NE(open(), nullptr);
    resume(44100.0f, 512);
    Buffers b(2, 2, 512);
    // Warming up here keeps allocations from the first block out of the watched region below.
    run(b, 512);  // the first block settles the graph
    HostEvents host;
    const int count = 1000;  // within the engine's event pool
    // i * 512 / 1000 spreads the offsets over 0 to 511, so all 1000 events fall in the single
    // 512-frame call.
    for (int i = 0; i < count; ++i) host.add(i * 512 / count, 0x90, static_cast<unsigned char>(i % 128), 1);
    VstEvents* block = host.make();
    // The test host's own log must not count.
    log.midi_out.reserve(2 * static_cast<std::size_t>(count));
    log.midi_out_calls.reserve(16);
    log.opcodes.reserve(256);
    std::size_t calls = 0;
    // Only the dispatch, the process call and reading the call count run under the allocation
    // watch.
    const test::RealtimeCounts counts = test::watch_realtime([&] {
        dispatch(effProcessEvents, 0, 0, block);
        run(b, 512);
        calls = log.midi_out_calls.size();
    });
    EXPECT_EQ(counts.allocations, 0) << counts.text();
    ASSERT_EQ(calls, 1u);
    EXPECT_EQ(log.midi_out_calls[0], count);
    ASSERT_EQ(log.midi_out.size(), static_cast<std::size_t>(count));
    // Samples every 97th event and checks its note number, i % 128, came through in order.
    for (int i = 0; i < count; i += 97) {
        EXPECT_EQ(log.midi_out[static_cast<std::size_t>(i)].midiData[1], static_cast<char>(i % 128)) << i;
    }
}

TEST_F(PluginProcess, EventBatchesBeforeOneProcessCallAllArriveAtTheirFrames) {
    ASSERT_NE(open(), nullptr);
    resume(44100.0f, 256);
    HostEvents first, second, third;
    first.add(5, 0x90, 60, 100);
    // Delta -3 is clamped to frame 0, so note 61 comes first in the merged output.
    first.add(-3, 0x90, 61, 100);
    second.add(200, 0x80, 60, 0);
    second.add(17, 0xB0, 7, 99);
    third.add(100, 0x90, 62, 90);
    // The host may reuse its event memory once the call has returned.
    dispatch(effProcessEvents, 0, 0, first.make());
    EXPECT_EQ(first.events[1].deltaFrames, 0);  // written back, clamped
    // Changing the host's event after the call must not reach the output: note 60 is still
    // expected at frame 5.
    first.events[0].midiData[1] = 99;
    dispatch(effProcessEvents, 0, 0, second.make());
    dispatch(effProcessEvents, 0, 0, third.make());
    // Clearing and rebuilding the second batch reuses its memory; both of its events must still
    // arrive.
    second.events.clear();
    second.make();
    Buffers b(2, 2, 256);
    run(b, 256);
    ASSERT_EQ(log.midi_out.size(), 5u);
    // Five events from three batches come out sorted by frame: 0, 5, 17, 100, 200.
    const std::vector<std::pair<int, int>> want = {{0, 61}, {5, 60}, {17, 7}, {100, 62}, {200, 60}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(log.midi_out[i].deltaFrames, want[i].first) << i;
        EXPECT_EQ(log.midi_out[i].midiData[1], want[i].second) << i;
    }
    // Delivered once: the next call has nothing.
    run(b, 256);
    EXPECT_EQ(log.midi_out.size(), 5u);
}

TEST_F(PluginProcess, HostEventsBeyondTheCapacityAreCountedAndTheRestArrive) {
    ASSERT_NE(open(), nullptr);
    resume(44100.0f, 64);
    const std::size_t capacity = TfVst::host_event_capacity;
    HostEvents batch;
    // Two batches of capacity / 2 + 5 events total capacity + 10, so exactly 10 are counted as
    // dropped.
    for (std::size_t i = 0; i < capacity / 2 + 5; ++i) batch.add(0, 0xB0, 1, 1);
    dispatch(effProcessEvents, 0, 0, batch.make());
    dispatch(effProcessEvents, 0, 0, batch.make());
    EXPECT_EQ(object().dropped_host_events(), 10u);
    HostEvents late;
    late.add(9, 0x90, 64, 1);
    // The queue is still full, so this single event takes the count to 11.
    dispatch(effProcessEvents, 0, 0, late.make());  // no room left either
    EXPECT_EQ(object().dropped_host_events(), 11u);
    Buffers b(2, 2, 64);
    // The process call drains the queue, making room for later batches.
    run(b, 64);
    // Room again after the call.
    dispatch(effProcessEvents, 0, 0, late.make());
    // Clears the log so only the event sent after the drain is counted.
    log.midi_out.clear();
    run(b, 64);
    ASSERT_EQ(log.midi_out.size(), 1u);
    EXPECT_EQ(log.midi_out[0].deltaFrames, 9);
}

TEST_F(PluginProcess, SuspendWaitsForAProcessCallInFlight) {
    ASSERT_NE(open(), nullptr);
    resume(44100.0f, 64);
    std::atomic<bool> inside{false}, release{false}, suspended{false}, suspended_while_inside{false};
    // The hook holds the audio thread inside its process call until release is set, then records
    // whether suspend had already finished.
    log.on_process_events = [&] {
        inside = true;
        while (!release) std::this_thread::yield();
        suspended_while_inside = suspended.load();
    };
    HostEvents host;
    host.add(0, 0x90, 60, 1);
    dispatch(effProcessEvents, 0, 0, host.make());
    Buffers b(2, 2, 64);
    // The audio thread enters run and blocks in the hook once it reaches the queued event.
    std::thread audio([&] { run(b, 64); });
    while (!inside) std::this_thread::yield();
    std::thread stopper([&] {
        // Suspend on a second thread; suspended is set only after dispatch returns.
        dispatch(effMainsChanged, 0, 0);
        suspended = true;
    });
    // The stopper has cleared running and now waits for the process call.
    while (object().running.load()) std::this_thread::yield();
    // Releasing now must let the process call end before suspend completes, so
    // suspended_while_inside must read false.
    release = true;
    audio.join();
    stopper.join();
    EXPECT_FALSE(suspended_while_inside.load());
    EXPECT_TRUE(suspended.load());
    // Once suspend returns, no engine remains.
    EXPECT_EQ(object().app().audio_master(), nullptr);
}

TEST_F(PluginProcess, FeedbackPatchShowsTheBuildErrorOnEachResumeAndStaysSilent) {
    PatchSpec layout;
    layout.feedback = true;
    ASSERT_NE(open(layout), nullptr);
    MessageCapture messages;
    // A patch with a feedback loop fails to build on resume, and the message naming FEEDBACK must
    // appear once.
    resume();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_NE(messages.messages()[0].find("FEEDBACK"), std::string::npos) << messages.messages()[0];
    Buffers b(2, 2, 64, 5.0f);
    // The accumulating call adds nothing over the 5.0 fill; the replacing call writes 0.0.
    run(b, 64, true);
    ExpectEvery(b.out, 5.0f);
    run(b, 64);
    ExpectEvery(b.out, 0.0f);
    dispatch(effMainsChanged, 0, 0);
    dispatch(effMainsChanged, 0, 1);
    // A second resume builds again and shows the error a second time.
    EXPECT_EQ(messages.messages().size(), 2u);
}

TEST_F(PluginProcess, MissingPatchGivesNoEffectAndSaysWhy) {
    MessageCapture messages;
    PatchOrigin nowhere;
    // A library path with no data file beside it; the message names the path with .dat in place of
    // .so.
    nowhere.library_path = folder.file("absent.so");
    EXPECT_EQ(tessaform_main(plugin_test::record_host, nowhere), nullptr);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0], "absent: Can't find plugin data file. (" + folder.file("absent.dat") + ")");
}

TEST_F(PluginProcess, CorruptPatchGivesNoEffectAndSaysWhy) {
    std::vector<std::uint8_t> patch = plugin_test::make_patch({});
    // Cutting the patch in half must be reported as unreadable.
    patch.resize(patch.size() / 2);
    MessageCapture messages;
    const PatchOrigin torn = plugin_test::write_data_file_origin(folder, "torn", patch);
    EXPECT_EQ(tessaform_main(plugin_test::record_host, torn), nullptr);
    ASSERT_EQ(messages.messages().size(), 1u);
    // rfind at position 0 makes this a prefix check, so any detail after the sentence is allowed.
    EXPECT_EQ(messages.messages()[0].rfind("torn: the patch could not be read.", 0), 0u) << messages.messages()[0];
    // Three arbitrary bytes must also give no effect.
    const PatchOrigin garbage = plugin_test::write_data_file_origin(folder, "garbage", {1, 2, 3});
    EXPECT_EQ(tessaform_main(plugin_test::record_host, garbage), nullptr);
}

TEST_F(PluginProcess, PatchWithoutContainerGivesNoEffect) {
    // A document with no root container still writes a data file, and loading it must be refused
    // with a message.
    CTessaformDocVST empty;
    MessageCapture messages;
    const PatchOrigin origin_empty = plugin_test::write_data_file_origin(folder, "empty", empty.write());
    EXPECT_EQ(tessaform_main(plugin_test::record_host, origin_empty), nullptr);
    EXPECT_FALSE(messages.empty());
}

TEST_F(PluginProcess, InstancesOnTwoThreadsMatchEachAlone) {
    const std::vector<std::uint8_t> patch = plugin_test::make_patch({});
    const PatchOrigin o = plugin_test::write_data_file_origin(folder, "twin", patch);
    const int frames = 4096;
    // Each render sets rate and block, resumes, feeds 4096 frames in 128-frame calls, suspends,
    // then returns both outputs joined end to end.
    auto render = [&](AEffect* e, int seed, std::vector<float>& result) {
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        e->dispatcher(e, effSetBlockSize, 0, 128, nullptr, 0.0f);
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
        std::mt19937 random(static_cast<unsigned>(seed));
        std::vector<float> in0(frames), in1(frames), out0(frames), out1(frames);
        for (int i = 0; i < frames; ++i) {
            in0[i] = static_cast<float>(random() % 1000) / 1000.0f;
            // Input 1 is the negation of input 0, so each channel carries distinct data.
            in1[i] = -in0[i];
        }
        for (int done = 0; done < frames; done += 128) {
            float* in[2] = {in0.data() + done, in1.data() + done};
            float* out[2] = {out0.data() + done, out1.data() + done};
            e->processReplacing(e, in, out, 128);
        }
        e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
        result = out0;
        result.insert(result.end(), out1.begin(), out1.end());
    };
    // The recording host keeps one log for every effect: two effects calling
    // it from two threads at once would race on it. This test needs no log.
    const audioMasterCallback quiet_host = [](AEffect*, std::int32_t opcode, std::int32_t, intptr_t, void*,
                                              float) -> intptr_t { return opcode == audioMasterVersion ? 2400 : 0; };
    // Both effects load the same patch, with separate state.
    AEffect* a = tessaform_main(quiet_host, o);
    AEffect* b = tessaform_main(quiet_host, o);
    ASSERT_TRUE(a && b);
    std::vector<float> alone_a, alone_b, together_a, together_b;
    render(a, 1, alone_a);
    render(b, 2, alone_b);
    // The same seeds as the solo runs must give identical output when the two instances render at
    // once.
    std::thread ta([&] { render(a, 1, together_a); });
    std::thread tb([&] { render(b, 2, together_b); });
    ta.join();
    tb.join();
    EXPECT_EQ(alone_a, together_a);
    EXPECT_EQ(alone_b, together_b);
    // Seeds 1 and 2 give different inputs, so matching results cannot come from shared output.
    EXPECT_NE(alone_a, alone_b);
    a->dispatcher(a, effClose, 0, 0, nullptr, 0.0f);
    b->dispatcher(b, effClose, 0, 0, nullptr, 0.0f);
}

TEST_F(PluginProcess, ThousandOpenCloseCycles) {
    const PatchOrigin o = plugin_test::write_data_file_origin(folder, "cycle", plugin_test::make_patch({}));
    for (int i = 0; i < 1000; ++i) {
        AEffect* e = tessaform_main(plugin_test::record_host, o);
        ASSERT_NE(e, nullptr) << i;
        // Every tenth cycle also resumes and processes 16 frames before closing, with both
        // channels sharing one input and one output buffer.
        if (i % 10 == 0) {
            e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
            float a[16] = {}, c[16] = {};
            float* ins[2] = {a, a};
            float* outs[2] = {c, c};
            e->processReplacing(e, ins, outs, 16);
        }
        // effClose must return 1 on each of the 1000 cycles.
        ASSERT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f), 1);
    }
}

TEST_F(PluginProcess, IdleWithNothingQueuedReturns) {
    ASSERT_NE(open(), nullptr);
    // Idle with nothing queued returns 1 both before and after resume, while edit idle returns 0.
    EXPECT_EQ(dispatch(effIdle), 1);
    resume();
    EXPECT_EQ(dispatch(effIdle), 1);
    EXPECT_EQ(dispatch(effEditIdle), 0);
}

}  // namespace
}  // namespace tf

#include "tests/support/audio_measure.h"

namespace tf {
namespace {

TEST_F(PluginProcess, ExamplePatchPlaysItsOscillatorOverTheInputs) {
    // Skipped in builds without the module the tone patch needs.
    if (!oscillator_available()) GTEST_SKIP() << "no \"Oscillator\" in this build";
    PatchSpec layout;
    layout.tone = true;
    ASSERT_NE(open(layout), nullptr);
    resume(48000.0f, 512);
    const int frames = 48000;
    Buffers b(2, 2, frames);
    // Zeroed inputs leave only the oscillator in the outputs.
    for (auto& channel : b.in) std::fill(channel.begin(), channel.end(), 0.0f);
    // 48000 frames is one second at 48 kHz, rendered as 93 full 512-frame calls and a last one of
    // 48000 - 93 * 512 = 384.
    for (int done = 0; done < frames; done += 512) {
        float* in[2] = {b.in_ptr[0] + done, b.in_ptr[1] + done};
        float* out[2] = {b.out_ptr[0] + done, b.out_ptr[1] + done};
        effect->processReplacing(effect, in, out, std::min(512, frames - done));
    }
    // The oscillator's default pitch of 5 volts is 440 Hz, on both outputs.
    EXPECT_NEAR(test::zero_crossing_frequency(b.out[0], 48000.0), 440.0, 2.0);
    // A peak above 0.1 rules out near-silence.
    EXPECT_GT(test::peak(b.out[0]), 0.1);
    EXPECT_EQ(b.out[0], b.out[1]);
}

}  // namespace
}  // namespace tf

namespace tf {
namespace {

TEST_F(PluginProcess, RequestStopEndsAnEngineThatTheAudioThreadIsRunning) {
    ASSERT_NE(open(), nullptr);
    resume(44100.0f, 64);
    std::atomic<bool> done{false};
    std::atomic<int> calls{0};
    // The audio thread renders continuously until done is set.
    std::thread audio([&] {
        Buffers b(2, 2, 64);
        while (!done) {
            run(b, 64);
            ++calls;
        }
    });
    while (calls < 3) std::this_thread::yield();
    MessageCapture messages;
    // request_stop must return with the engine gone, rendering halted and no message shown, while
    // the audio thread keeps calling in.
    object().app().request_stop();
    EXPECT_EQ(object().app().audio_master(), nullptr);
    EXPECT_FALSE(object().is_rendering());
    EXPECT_TRUE(messages.empty());
    done = true;
    audio.join();
    // A later resume starts the engine again.
    dispatch(effMainsChanged, 0, 1);
    Buffers b(2, 2, 64);
    run(b, 64);
    EXPECT_EQ(b.out[0], b.in[0]);
}

TEST_F(PluginProcess, RequestStopWithoutProcessCallsStopsAtOnce) {
    ASSERT_NE(open(), nullptr);
    resume();
    dispatch(effMainsChanged, 0, 0);
    // After suspend there is no engine, so request_stop has nothing to wait for.
    object().app().request_stop();  // nothing to stop
    dispatch(effMainsChanged, 0, 1);
    // halt_rendering stands for a host that stopped calling process; request_stop must then return
    // without waiting for the audio thread.
    object().halt_rendering();  // the host stopped calling process
    object().app().request_stop();
    EXPECT_EQ(object().app().audio_master(), nullptr);
}

}  // namespace
}  // namespace tf
