// The classic patch played through the plug-in as a host plays it: entry
// point, resume, MIDI through effProcessEvents, processReplacing in host
// blocks of 512 at 44.1 kHz. Notes are held past the envelopes' decay, so
// every voice plays its sustain; with no notes the figure is the patch's idle
// cost (the shared filter, the outputs, the suspended voices), to subtract
// from the others when comparing the cost of a voice. voice_bench.cpp
// measures the same patch on the bare engine, without the plug-in around it.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/classic_synth_patch.h"
#include "host/tf_vst.h"
#include "host/vst_abi.h"

namespace tf {
namespace {

namespace fs = std::filesystem;

constexpr int kClassicHostBlock = 512;
constexpr float kClassicRate = 44100.0f;

intptr_t classic_bench_host(AEffect*, std::int32_t opcode, std::int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The plug-in of the classic patch with room for `voices` notes, resumed.
class ClassicPluginRun {
public:
    explicit ClassicPluginRun(int voices) {
        std::string pattern = (fs::temp_directory_path() / "tf_classic_bench_XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temp folder");
        folder_ = pattern;
        ClassicSynthSpec layout;
        layout.polyphony = std::to_string(std::max(voices, 8));
        const std::vector<std::uint8_t> patch = make_classic_synth_patch(layout);
        std::ofstream(folder_ / "classic.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(patch.data()), static_cast<std::streamsize>(patch.size()));
        PatchOrigin origin;
        origin.library_path = (folder_ / "classic.so").string();
        effect_ = tessaform_main(classic_bench_host, origin);
        if (!effect_) throw std::runtime_error("the classic patch did not load");
        dispatch(effSetSampleRate, 0, nullptr, kClassicRate);
        dispatch(effSetBlockSize, kClassicHostBlock);
        dispatch(effMainsChanged, 1);
        for (int c = 0; c < effect_->numOutputs; ++c) outputs_.emplace_back(kClassicHostBlock + 0u);
        for (int c = 0; c < std::max(effect_->numInputs, 1); ++c) inputs_.emplace_back(kClassicHostBlock + 0u);
        for (auto& o : outputs_) output_ptrs_.push_back(o.data());
        for (auto& i : inputs_) input_ptrs_.push_back(i.data());
    }
    ~ClassicPluginRun() {
        dispatch(effMainsChanged, 0);
        dispatch(effClose);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    ClassicPluginRun(const ClassicPluginRun&) = delete;
    ClassicPluginRun& operator=(const ClassicPluginRun&) = delete;

    // Note-ons for keys 36, 37, ... at the start of the next block.
    void Hold(int notes) {
        std::vector<VstMidiEvent> events(static_cast<std::size_t>(notes));
        std::vector<unsigned char> storage(vst_events_size(events.size()), 0);
        auto* list = reinterpret_cast<VstEvents*>(storage.data());
        list->numEvents = notes;
        for (int i = 0; i < notes; ++i) {
            VstMidiEvent& e = events[static_cast<std::size_t>(i)];
            e.type = kVstMidiType;
            e.byteSize = kVstMidiEventByteSize;
            e.midiData[0] = static_cast<char>(0x90);
            e.midiData[1] = static_cast<char>(36 + i);
            e.midiData[2] = 100;
            vst_event_slots(list)[i] = reinterpret_cast<VstEvent*>(&e);
        }
        dispatch(effProcessEvents, 0, list);
    }
    void Block() { effect_->processReplacing(effect_, input_ptrs_.data(), output_ptrs_.data(), kClassicHostBlock); }
    float FirstSample() const { return outputs_.front().front(); }

private:
    intptr_t dispatch(std::int32_t opcode, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return effect_->dispatcher(effect_, opcode, 0, value, ptr, opt);
    }
    fs::path folder_;
    AEffect* effect_ = nullptr;
    std::vector<std::vector<float>> outputs_, inputs_;
    std::vector<float*> output_ptrs_, input_ptrs_;
};

void BM_ClassicPluginHeldNotes(benchmark::State& state) {
    const int held = static_cast<int>(state.range(0));
    ClassicPluginRun run(held);
    if (held > 0) run.Hold(held);
    // One second: past the attack and the decay (about 0.1 s), and long
    // enough for the unplayed voices to be suspended.
    for (int i = 0; i < 44100 / kClassicHostBlock + 1; ++i) run.Block();
    for (auto _ : state) {
        run.Block();
        benchmark::DoNotOptimize(run.FirstSample());
    }
    const double samples = static_cast<double>(state.iterations()) * kClassicHostBlock;
    // Seconds per unit, shown with an SI prefix (n = nanoseconds).
    const auto per = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
    state.counters["s_per_sample"] = benchmark::Counter(samples, per);
    if (held > 0) state.counters["s_per_voice_sample"] = benchmark::Counter(samples * held, per);
}
// 0 notes: the idle cost of the patch.
BENCHMARK(BM_ClassicPluginHeldNotes)->Arg(0)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tf
