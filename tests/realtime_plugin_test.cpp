// The host's audio thread, once warmed up, allocates nothing, frees nothing
// and takes no lock: automation of every control kind and patch parameter
// type, controller bursts, program changes by MIDI and a flood of events in
// one block, while the editor edits texts between blocks.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "document/plug.h"
#include "engine/audio_master.h"
#include "host/vst_abi.h"
#include "tests/support/param_host.h"
#include "tests/support/realtime_probe.h"

namespace tf {
namespace {

using param_test::ParamPatchSpec;
using param_test::PatchParamSpec;

constexpr int kBlock = 256;

// Texts longer than any inline small-string buffer, so that copying one
// anywhere would need the heap.
std::string heap_text(const std::string& head, int n) {
    return head + " number " + std::to_string(n) + " is long enough to live on the heap";
}

// MIDI for one process call, prepared before the call.
class MidiBlock {
public:
    explicit MidiBlock(std::size_t capacity)
        : events_(capacity), storage_(vst_events_size(capacity), 0) {}
    void clear() { count_ = 0; }
    void add(int frame, int status, int d1, int d2) {
        if (count_ == events_.size()) return;
        VstMidiEvent& e = events_[count_++];
        e = VstMidiEvent{};
        e.type = kVstMidiType;
        e.byteSize = kVstMidiEventByteSize;
        e.deltaFrames = frame;
        e.midiData[0] = static_cast<char>(status);
        e.midiData[1] = static_cast<char>(d1);
        e.midiData[2] = static_cast<char>(d2);
    }
    VstEvents* list() {
        auto* block = reinterpret_cast<VstEvents*>(storage_.data());
        block->numEvents = static_cast<std::int32_t>(count_);
        for (std::size_t i = 0; i < count_; ++i) vst_event_slots(block)[i] = reinterpret_cast<VstEvent*>(&events_[i]);
        return block;
    }
    std::size_t size() const { return count_; }

private:
    std::vector<VstMidiEvent> events_;
    std::vector<unsigned char> storage_;
    std::size_t count_ = 0;
};

class RealtimeAudioThread : public param_test::ParamHost {
protected:
    void SetUp() override {
        ParamPatchSpec layout;
        layout.title = "Realtime";
        layout.sliders = {"Depth", "Rate"};
        layout.sliders[0].to_output = true;
        layout.list_entry = "Shape";
        layout.list_value = 1;
        layout.text_entry = "Caption";
        layout.text_value = heap_text("caption", 0);
        layout.patch_params = {{"Gain", PatchParamSpec::FLOAT, "2.5"},
                               {"Mode", PatchParamSpec::ENUM, "1"},
                               {"Title", PatchParamSpec::TEXT, heap_text("title", 0)}};
        layout.midi_in = true;
        layout.programs = true;
        if (oscillator_available()) layout.pitch_slider = "Pitch";
        // The host's MIDI also reaches the "Patch Select" (program changes)
        // and every control's "MIDI In" (controllers).
        ExamplePatchSpec patch = param_test::param_patch_layout(layout);
        patch.customise = [fill = patch.customise](CContainer& main) {
            fill(main);
            CUG* through = nullptr;
            for (const auto& child : main.children)
                if (auto* m = dynamic_cast<CUG*>(child.get()); m && m->title == "MIDI Through") through = m;
            if (!through) throw std::runtime_error("no MIDI Through");
            // Wires join the children as they are made: collect first.
            std::vector<CPlug2*> inputs;
            for (const auto& child : main.children) {
                auto* m = dynamic_cast<CUG*>(child.get());
                if (!m || m == through) continue;
                for (const auto& pin : m->pins)
                    if (pin->name() == "MIDI In") inputs.push_back(pin.get());
            }
            for (CPlug2* input : inputs) example_join(example_pin(*through, "Out"), *input);
        };
        origin = plugin_test::write_data_file_origin(folder, "realtime", make_example_patch(patch));
        effect = tessaform_main(param_test::param_host, origin);
        ASSERT_NE(effect, nullptr);
        // Every program of the text entry holds a text of its own.
        CControl& caption = control("Caption");
        for (int p = 0; p < CControl::PROGRAM_SLOT_COUNT; ++p)
            caption.write_value(p, heap_text("caption", p));
        resume(44100.0f, kBlock);
        ASSERT_TRUE(object().is_rendering());
        const auto outputs = static_cast<std::size_t>(std::max(effect->numOutputs, 1));
        out.assign(outputs, std::vector<float>(kBlock, 0.0f));
        in.assign(static_cast<std::size_t>(kBlock), 0.0f);
        for (auto& channel : out) out_ptr.push_back(channel.data());
        for (int i = 0; i < std::max(effect->numInputs, 1); ++i) in_ptr.push_back(in.data());
    }

    void process() { effect->processReplacing(effect, in_ptr.data(), out_ptr.data(), kBlock); }

    // One round of a host's audio thread: automation of every parameter,
    // a controller burst with a program change and notes, two blocks.
    void audio_round(int round, MidiBlock& midi) {
        const float x = static_cast<float>(round % 8) / 7.0f;
        for (std::int32_t i = 0; i < effect->numParams; ++i)
            effect->setParameter(effect, i, i % 2 ? x : 1.0f - x);
        midi.clear();
        for (int cc = 0; cc < 32; ++cc) midi.add(cc, 0xB0, 1 + cc % 8, (round * 13 + cc) & 0x7F);
        midi.add(40, 0xC0, round % 4, 0);
        midi.add(41, 0x90, 60 + round % 12, 100);
        midi.add(200, 0x80, 60 + round % 12, 0);
        dispatch(effProcessEvents, 0, 0, midi.list());
        process();
        process();
    }

    // The editor's part between audio rounds: texts change, the queues drain.
    void editor_round(int round) {
        control("Caption").set_value_text(heap_text("edited caption", round));
        patch_param("Title").set_value_text(heap_text("edited title", round));
        idle();
    }

    // Runs f on a thread that plays the host's audio thread.
    template <class F>
    void on_audio_thread(F f) {
        std::thread audio(f);
        audio.join();
    }

    std::vector<std::vector<float>> out;
    std::vector<float> in;
    std::vector<float*> out_ptr, in_ptr;
};

TEST_F(RealtimeAudioThread, AutomationControllersAndProgramChangesAllocateNothingAndTakeNoLock) {
    MidiBlock midi(64);
    // Warm-up: every path once.
    for (int round = 0; round < 4; ++round) {
        on_audio_thread([&] { audio_round(round, midi); });
        editor_round(round);
    }
    test::RealtimeCounts counts;
    for (int round = 4; round < 40; ++round) {
        on_audio_thread([&] {
            test::RealtimeWatch watch(counts);
            audio_round(round, midi);
        });
        editor_round(round);
    }
    EXPECT_EQ(counts.allocations, 0) << counts.text();
    EXPECT_EQ(counts.releases, 0) << counts.text();
    if (test::locks_are_counted()) {
        EXPECT_EQ(counts.locks, 0) << counts.text();
    }

    // The work was done: the engine switched programs and took the texts.
    on_audio_thread([&] {
        midi.clear();
        midi.add(0, 0xC0, 3, 0);
        dispatch(effProcessEvents, 0, 0, midi.list());
        process();
    });
    idle();
    EXPECT_EQ(object().main()->current_program(), 3);
}

TEST_F(RealtimeAudioThread, TenThousandEventsInOneBlockAllocateNothing) {
    MidiBlock midi(10000);
    on_audio_thread([&] { audio_round(0, midi); });
    editor_round(0);
    midi.clear();
    for (int i = 0; i < 10000; ++i) {
        const int frame = i * kBlock / 10000;
        switch (i % 4) {
            case 0: midi.add(frame, 0x90, 36 + i % 48, 90); break;
            case 1: midi.add(frame, 0xB0, 1 + i % 16, i & 0x7F); break;
            case 2: midi.add(frame, 0x80, 36 + (i - 2) % 48, 0); break;
            default: midi.add(frame, 0xC0, i % 8, 0); break;
        }
    }
    ASSERT_EQ(midi.size(), 10000u);
    TfAudioMaster& master = *object().app().audio_master();
    const std::size_t capacity = master.event_pool().capacity();
    test::RealtimeCounts counts;
    on_audio_thread([&] {
        test::RealtimeWatch watch(counts);
        dispatch(effProcessEvents, 0, 0, midi.list());
        process();
        process();
    });
    EXPECT_EQ(counts.allocations, 0) << counts.text();
    EXPECT_EQ(counts.releases, 0) << counts.text();
    if (test::locks_are_counted()) {
        EXPECT_EQ(counts.locks, 0) << counts.text();
    }
    EXPECT_EQ(master.event_pool().capacity(), capacity);

    // The engine goes on working: a program change after the flood lands.
    idle();
    on_audio_thread([&] {
        midi.clear();
        midi.add(0, 0xC0, 5, 0);
        dispatch(effProcessEvents, 0, 0, midi.list());
        process();
    });
    idle();
    EXPECT_EQ(object().main()->current_program(), 5);
}

}  // namespace
}  // namespace tf
