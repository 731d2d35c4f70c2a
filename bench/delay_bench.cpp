// Throughput of the delay line inside the engine: one "Delay2" fed by a
// running source whose block is filled once, its output wired to a sink that
// reads nothing. The variants show what interpolation, a running modulation
// and a running feedback cost per sample.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engine/audio_master.h"
#include "engine/connect_plugs.h"
#include "engine/module_factory.h"
#include "engine/ug_container.h"

namespace tf {
namespace {

// A running output whose block holds `level` plus a little ramp, written at open.
class BlockSource : public ug_base {
public:
    // The constant in every sample of the block; the ramp adds up to 0.016 on top of it.
    explicit BlockSource(float level = 0.3f) : level_(level) {}
    // Copies keep the same level.
    std::unique_ptr<ug_base> Create() override { return std::make_unique<BlockSource>(level_); }
    void ListInterface(InterfaceList& list) override {
        // Pin 0, the only pin, is the one GetPlug(0) fetches below; the engine's sample pointer
        // arrives through &out.
        list.emplace_back(nullptr, "Out", DR_OUT, PT_AUDIO, "0", "", 0, "", &out);
    }
    void Open() override {
        // The block is written once here and never rewritten, so the timed work belongs to the
        // delay and not to the source.
        SetProcessFunction(&ug_base::process_nothing);
        ug_base::Open();
        for (int i = 0; i < block_size(); ++i) out[i] = level_ + 0.001f * static_cast<float>(i % 17);
        // Announces a running stream, so the pin it feeds gets a changing signal rather than a
        // static one.
        GetPlug(0)->TransmitState(clock, ST_RUN);
    }
    float* out = nullptr;

private:
    float level_;
};

// Takes the delay's output and does no work per block.
class NullSink : public ug_base {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<NullSink>(); }
    void ListInterface(InterfaceList& list) override {
        list.emplace_back(nullptr, "In", DR_IN, PT_AUDIO, "0", "", 0, "", &in);
    }
    void Open() override {
        SetProcessFunction(&ug_base::process_nothing);
        ug_base::Open();
    }
    float* in = nullptr;
};

// Indices of Delay2's pins as GetPlug numbers them.
enum DelayPin { SIGNAL_IN = 0, MODULATION = 1, SIGNAL_OUT = 2, DELAY_TIME = 3, INTERPOLATE = 4, FEEDBACK = 5 };

struct DelayGraph {
    static constexpr int host_block = 512;

    // `values` are texts set on unconnected pins; `running` names pins fed by an extra BlockSource
    // at the given level.
    DelayGraph(const std::vector<std::pair<int, const char*>>& values, const std::vector<std::pair<int, float>>& running) {
        master.SetBlockSize(host_block);
        master.SetSampleRate(44100.0f);
        root.master = &master;
        delay = Add(CreateModuleByName("Delay2"), 20);
        ConnectPlugs(Add(std::make_unique<BlockSource>(), 30)->GetPlug(0), delay->GetPlug(SIGNAL_IN));
        for (const auto& [pin, level] : running)
            ConnectPlugs(Add(std::make_unique<BlockSource>(level), 30)->GetPlug(0), delay->GetPlug(pin));
        for (const auto& [pin, text] : values) delay->GetPlug(pin)->SetValueFromText(text);
        ConnectPlugs(delay->GetPlug(SIGNAL_OUT), Add(std::make_unique<NullSink>(), 10)->GetPlug(0));
        // Sorting by ascending sort_order runs the sink (10) first, then the delay (20), then the
        // sources (30). The sort is stable, so sources keep their insertion order.
        auto& list = root.voices[0]->modules;
        std::stable_sort(list.begin(), list.end(),
                         [](const ug_base* a, const ug_base* b) { return a->sort_order < b->sort_order; });
        master.Start(&root);
        master.SetEngineRunning(true);
        // One block runs before timing starts, so the first timed block is not the graph's first.
        master.Process(host_block);
    }
    ~DelayGraph() { root.Close(); }

    // Plugs are created from the declarations before the container takes ownership, and are set up
    // afterwards. The returned pointer stays owned by root.
    ug_base* Add(std::unique_ptr<ug_base> m, int sort_order) {
        m->master = &master;
        m->sort_order = sort_order;
        m->CreatePlugsFromDeclarations();
        ug_base* raw = root.AddModule(std::move(m));
        raw->SetupPlugs();
        return raw;
    }

    TfAudioMaster master;
    ug_container root;
    ug_base* delay = nullptr;
};

void RunGraph(benchmark::State& state, DelayGraph& graph) {
    for (auto _ : state) graph.master.Process(DelayGraph::host_block);
    // A sleeping delay would no longer do per-sample work, so the figure would not measure it.
    if (graph.delay->sleeping) state.SkipWithError("the delay fell asleep");
    // One item per sample, so the rate reads as samples per second.
    state.SetItemsProcessed(state.iterations() * DelayGraph::host_block);
}

void BM_DelayFixed(benchmark::State& state) {
    // Modulation and feedback as fixed texts, with no interpolation: the cheapest case.
    DelayGraph graph({{MODULATION, "5"}, {FEEDBACK, "5"}}, {});
    RunGraph(state, graph);
}
BENCHMARK(BM_DelayFixed);

void BM_DelayFixedInterpolated(benchmark::State& state) {
    DelayGraph graph({{MODULATION, "5"}, {FEEDBACK, "5"}, {INTERPOLATE, "1"}}, {});
    RunGraph(state, graph);
}
BENCHMARK(BM_DelayFixedInterpolated);

void BM_DelayRunningModulationInterpolated(benchmark::State& state) {
    // Modulation is fed a running block at 0.5 instead of a fixed text.
    DelayGraph graph({{FEEDBACK, "5"}, {INTERPOLATE, "1"}}, {{MODULATION, 0.5f}});
    RunGraph(state, graph);
}
BENCHMARK(BM_DelayRunningModulationInterpolated);

void BM_DelayRunningModulationAndFeedback(benchmark::State& state) {
    // Both modulation and feedback run, at 0.5 and 0.4.
    DelayGraph graph({{INTERPOLATE, "1"}}, {{MODULATION, 0.5f}, {FEEDBACK, 0.4f}});
    RunGraph(state, graph);
}
BENCHMARK(BM_DelayRunningModulationAndFeedback);

// The longest line: its reads and writes are spread over 1.7 MB.
void BM_DelayTenSeconds(benchmark::State& state) {
    // A delay time of "10" against the other cases' default.
    DelayGraph graph({{MODULATION, "5"}, {FEEDBACK, "5"}, {DELAY_TIME, "10"}}, {});
    RunGraph(state, graph);
}
BENCHMARK(BM_DelayTenSeconds);

}  // namespace
}  // namespace tf
