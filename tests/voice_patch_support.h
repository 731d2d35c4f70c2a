/*
 * Builds the classic patch as a document, turns it into a runnable graph, and lets tests queue
 * MIDI on its Midi to CV, render, and read what OutputSink recorded. Make fills in graph,
 * container, notes and recorder, so it runs before Start, and Start runs before Send or RenderTo.
 * OutputSink is registered under a test type name so the document can place it like any module. It
 * appends every block it sees, and Output reads those samples back by absolute time.
 */
#pragma once
// The classic patch, built as a document and through the graph builder:
// Midi to CV -> Oscillator -> VCA <- ADSR, VCA -> SV Filter -> recorder,
// all in one container, driven by MIDI into the Midi to CV's input.

#include <cmath>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/voice_allocator.h"
#include "modules/ug_midi_to_cv.h"
#include "tests/graph_test_support.h"

namespace tf::voice_test {

// Packs a channel-1 message with the status in the low byte, the note in the next and the velocity
// in the third: NoteOnMsg(60) is 0x643C90.
inline std::uint32_t NoteOnMsg(int note, int velocity = 100) {
    return 0x90u | (static_cast<std::uint32_t>(note) << 8) | (static_cast<std::uint32_t>(velocity) << 16);
}
inline std::uint32_t NoteOffMsg(int note) { return 0x80u | (static_cast<std::uint32_t>(note) << 8); }
inline std::uint32_t ControllerMsg(int number, int value) {
    return 0xB0u | (static_cast<std::uint32_t>(number) << 8) | (static_cast<std::uint32_t>(value) << 16);
}
// Equal-tempered frequency around A440; note 81 gives 880 Hz.
inline double NoteHz(int note) { return 440.0 * std::exp2((note - 69) / 12.0); }

// The patch's output: records every sample of its input, which (like a
// sound output) is not a voice input.
class OutputSink : public ug_base {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<OutputSink>(); }
    void ListInterface(InterfaceList& list) override {
        list.emplace_back(nullptr, "In", DR_IN, PT_AUDIO, "0", "", PF_NON_VOICE_INPUT, "", &in);
    }
    void Open() override {
        SetProcessFunction(&OutputSink::process_record);
        ug_base::Open();
    }
    // Appends each block, so the index into samples is the absolute sample time. Without a
    // reserve(), the insert may allocate while rendering.
    void process_record(int offset, int count) { samples.insert(samples.end(), in + offset, in + offset + count); }
    float* in = nullptr;
    std::vector<float> samples;
};

class ClassicPatch : public graph_test::DocFixture {
protected:
    void Make(const char* polyphony = "6", const char* release = "4") {
        master.SetSampleRate(44100.0f);
        // Registers the sink's type name before the document adds a module of that type.
        graph_test::dsp_type<OutputSink>("test:output sink");
        box = add_container("Synth");
        pin(box, "Polyphony").value_text = polyphony;
        mcv = add("Midi to CV", "Notes", box);
        osc = add("Oscillator", "Osc", box);
        vca = add("VCA", "Amp", box);
        env = add("ADSR", "Env", box);
        filter = add("SV Filter", "Filter", box);
        out = add("test:output sink", "Out", box);
        pin(osc, "Waveform").value_text = "0";
        pin(env, "Attack").value_text = "0";
        pin(env, "Release").value_text = release;
        pin(filter, "Pitch").value_text = "10";
        pin(filter, "Resonance").value_text = "0";
        wire(pin(mcv, "Pitch"), pin(osc, "Pitch"));
        wire(pin(osc, "Audio Out"), pin(vca, "Signal"));
        wire(pin(mcv, "Gate"), pin(env, "Gate"));
        wire(pin(env, "Signal Out"), pin(vca, "Volume"));
        wire(pin(vca, "Output"), pin(filter, "Signal"));
        wire(pin(filter, "Low Pass"), pin(out, "In"));
        build();
        ASSERT_NE(graph, nullptr);
        container = unit<ug_container>(box);
        notes = unit<ug_midi_to_cv>(mcv);
        recorder = unit<OutputSink>(out);
        ASSERT_NE(container, nullptr);
        ASSERT_NE(notes, nullptr);
        ASSERT_NE(recorder, nullptr);
    }
    void Start() {
        master.Start(graph.get());
        master.SetEngineRunning(true);
        started = true;
    }
    void Send(std::uint32_t time, std::uint32_t message) { notes->AddMidiEvent(time, message, notes->GetPlug(0)); }
    // Splits the span into Process calls of at most 512 samples; from 0 to 1300 that is 512, 512
    // and 276.
    void RenderTo(std::uint32_t until) {
        while (master.now < until) master.Process(static_cast<int>(std::min<std::uint32_t>(until - master.now, 512)));
    }
    // Samples [from, from + count) of what has been rendered; asking past
    // the last rendered sample is a fault of the test, not a wrong sample.
    std::span<const float> Output(std::size_t from, std::size_t count) const {
        const std::size_t rendered = recorder->samples.size();
        // The check never forms from + count, so a huge count cannot wrap past it. With 1000
        // samples rendered, Output(900, 200) throws.
        if (from > rendered || count > rendered - from)
            throw std::out_of_range("Output(" + std::to_string(from) + ", " + std::to_string(count) + ") past the " +
                                    std::to_string(rendered) + " samples rendered");
        return std::span<const float>(recorder->samples).subspan(from, count);
    }
    Voice& voice(int i) { return *container->voices.at(static_cast<std::size_t>(i)); }
    // Only a voice still holding the note counts, and a released voice that last played it is
    // skipped. The result is the voice's voice_number.
    int VoiceOfNote(int note) {
        for (auto& v : container->voices)
            if (v->note == note && v->release_time == kVoiceHeld) return v->voice_number;
        return -1;
    }

    // Document objects placed by Make. The three runtime pointers after them are found from these
    // once build() has run.
    CContainer* box = nullptr;
    CUG* mcv = nullptr;
    CUG* osc = nullptr;
    CUG* vca = nullptr;
    CUG* env = nullptr;
    CUG* filter = nullptr;
    CUG* out = nullptr;
    ug_container* container = nullptr;
    ug_midi_to_cv* notes = nullptr;
    OutputSink* recorder = nullptr;
};

}  // namespace tf::voice_test
