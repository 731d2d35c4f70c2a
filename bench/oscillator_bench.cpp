// Cost of one "Oscillator" per waveform, with its pitch static (hidden
// source) and running (a sweeping source), rendered through the audio master.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio_master.h"
#include "engine/connect_plugs.h"
#include "engine/ug_container.h"
#include "engine/ug_io_mod.h"
#include "modules/table_read_kernels.h"
#include "modules/ug_oscillator2.h"
#include "modules/wave_tables.h"

namespace tf {
namespace {

// A running pitch around 5 V that moves a little every sample.
class PitchWobble : public ug_base {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<PitchWobble>(); }
    void ListInterface(InterfaceList& list) override {
        list.emplace_back(nullptr, "Out", DR_OUT, PT_AUDIO, "0", "", 0, "", &out);
    }
    // Sets the routine before the base Open, then marks the output running, so the oscillator's
    // pitch input is a running one rather than a held value.
    void Open() override {
        SetProcessFunction(&PitchWobble::process_wobble);
        ug_base::Open();
        GetPlug(0)->TransmitState(clock, ST_RUN);
    }
    // Climbs 1e-6 a sample from 0.45 and drops back to 0.45 once past 0.55, about 100,000 samples
    // per sweep at 44.1 kHz, so the value changes on every sample.
    void process_wobble(int offset, int count) {
        for (int i = 0; i < count; ++i) {
            v = v > 0.55f ? 0.45f : v + 1e-6f;
            out[offset + i] = v;
        }
    }
    float v = 0.45f;
    float* out = nullptr;
};

// Master, root container and one oscillator, wired by hand; with a running pitch a PitchWobble
// feeds the pitch plug, otherwise the plug holds the text value 5.
struct OscGraph {
    TfAudioMaster master;
    ug_container root;
    ug_oscillator2* osc = nullptr;

    OscGraph(int waveform, bool running_pitch) {
        master.SetBlockSize(512);
        master.SetSampleRate(44100.0f);
        root.master = &master;
        // Each module gets its master and sort order before its plugs are made from its
        // declarations, and sets its plugs up only once the root owns it.
        auto add = [&](std::unique_ptr<ug_base> m, int order) {
            m->master = &master;
            m->sort_order = order;
            m->CreatePlugsFromDeclarations();
            ug_base* raw = root.AddModule(std::move(m));
            raw->SetupPlugs();
            return raw;
        };
        osc = static_cast<ug_oscillator2*>(add(std::make_unique<ug_oscillator2>(), 1));
        if (running_pitch) {
            ug_base* wobble = add(std::make_unique<PitchWobble>(), 2);
            ConnectPlugs(wobble->GetPlug(0), osc->GetPlug(ug_oscillator2::PN_PITCH));
        } else {
            osc->GetPlug(ug_oscillator2::PN_PITCH)->SetValueFromText("5");
        }
        osc->GetPlug(ug_oscillator2::PN_WAVEFORM)->SetValueFromText(std::to_string(waveform));
        osc->GetPlug(ug_oscillator2::PN_PULSE_WIDTH)->SetValueFromText("0");
        // The root's IO module gets order 3, after the oscillator's 1 and the wobble's 2.
        root.GetIoMod()->sort_order = 3;
        master.Start(&root);
        master.SetEngineRunning(true);
        master.Process(4096);  // settle: hidden sources asleep, routines chosen
    }
    // Root is declared after master, so it is closed here and destroyed before the master it
    // points to.
    ~OscGraph() { root.Close(); }
};

void BM_Oscillator(benchmark::State& state) {
    OscGraph g(static_cast<int>(state.range(0)), state.range(1) != 0);
    constexpr int host_block = 512;
    // Each iteration renders one whole host block through the master, so a running case also pays
    // for the wobble source.
    for (auto _ : state) {
        g.master.Process(host_block);
        benchmark::DoNotOptimize(g.osc->phase());
    }
    state.SetItemsProcessed(state.iterations() * host_block);
    // Indexed by the first argument, so the order must match the waveform numbers 0 to 6
    // registered below.
    static const char* names[] = {"sine", "saw", "ramp", "triangle", "pulse", "white", "pink"};
    state.SetLabel(std::string(names[state.range(0)]) + (state.range(1) ? " running pitch" : " static pitch"));
}

BENCHMARK(BM_Oscillator)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}});

// Each block reader this processor runs, on a block of a held saw note.
void BM_SteadyTableReader(benchmark::State& state) {
    // at() throws for an index outside the list; the dense range below runs exactly 0 to size − 1.
    const SteadyTableReader reader = AvailableSteadyTableReaders().at(static_cast<std::size_t>(state.range(0)));
    const Uwavetable& band = GetWaveTableSet(WaveSet::saw_smoothed).richest();
    constexpr int block = 512;
    std::vector<float> out(block);
    std::uint32_t phase = 0;
    const std::uint32_t inc = 0x00A0B0C1u;
    for (auto _ : state) {
        reader.read(band, phase, inc, out.data(), block);
        // Unsigned arithmetic wraps the 32-bit phase, carrying it on from block to block like a
        // held note.
        phase += block * inc;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
    state.SetLabel(reader.name);
}
BENCHMARK(BM_SteadyTableReader)->DenseRange(0, static_cast<int>(AvailableSteadyTableReaders().size()) - 1);

}  // namespace
}  // namespace tf
