// "Feedback Delay" closes a loop in a patch: built from a document, the pair
// of units sorts without a feedback path, delays by exactly one engine block,
// reports that delay on "Delay Time Out", and stays one pair through voice
// marks and cloning.

#include <gtest/gtest.h>

#include <cmath>

#include "delay_test_support.h"
#include "modules/ug_feedback_delay.h"
#include "tests/graph_test_support.h"

namespace tf::graph_test {
namespace {

using tf::testing::Recorder;

class FeedbackDelayGraph : public DocFixture {
protected:
    static constexpr int kBlock = 64;

    FeedbackDelayGraph() {
        dsp_type<tf::testing::FunctionSource>("test:function");
        master.SetSampleRate(44100.0f);
    }

    // source -> A -> recorder, and A -> delay -> A: y[n] = x[n] + y[n - block].
    void BuildLoop(std::function<float(std::uint32_t)> fn) {
        CUG* source = add("test:function", "Source");
        CUG* a = add("test:unit", "A");
        delay = add("Feedback Delay", "Loop");
        CUG* r = add("test:recorder", "R");
        CUG* r_time = add("test:recorder", "Time");
        CUG* r_echo = add("test:recorder", "Echo");
        wire(pin(source, "Out"), pin(a, "In"));
        wire(pin(a, "Out"), pin(delay, "Audio In"));
        wire(pin(delay, "Audio Out"), pin(a, "In"));
        wire(pin(a, "Out"), pin(r, "In"));
        wire(pin(delay, "Delay Time Out"), pin(r_time, "In"));
        wire(pin(delay, "Audio Out"), pin(r_echo, "In"));
        build();
        unit<tf::testing::FunctionSource>(source)->fn = std::move(fn);
        master.Start(graph.get());
        master.SetEngineRunning(true);
        started = true;
        recorder = unit<Recorder>(r);
        time_recorder = unit<Recorder>(r_time);
        echo_recorder = unit<Recorder>(r_echo);
    }
    std::vector<float> Render(int n) {
        recorder->samples.clear();
        time_recorder->samples.clear();
        for (int done = 0; done < n; done += kBlock) master.Process(kBlock);
        return recorder->samples;
    }

    CUG* delay = nullptr;
    Recorder* recorder = nullptr;
    Recorder* time_recorder = nullptr;
    Recorder* echo_recorder = nullptr;
};

TEST_F(FeedbackDelayGraph, LoopBuildsAndRepeatsEveryEngineBlock) {
    ASSERT_NO_THROW(BuildLoop(tf::testing::Impulse));
    auto* in_side = unit<ug_feedback_delay>(delay);
    ASSERT_NE(in_side, nullptr);
    ASSERT_NE(in_side->partner(), nullptr);
    EXPECT_EQ(in_side->partner()->partner(), in_side);
    EXPECT_TRUE(in_side->partner()->plugs.at(0)->connections.size() > 0) << "wires start at the output side";
    EXPECT_GT(in_side->partner()->sort_order, in_side->sort_order) << "the output side runs first, as a source";

    const std::vector<float> out = Render(kBlock * 6);
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], i % kBlock == 0 ? 1.0f : 0.0f) << "sample " << i;
}

TEST_F(FeedbackDelayGraph, DelayTimeOutReadsTheBlockInMilliseconds) {
    BuildLoop([](std::uint32_t) { return 0.0f; });
    Render(kBlock * 3);
    ASSERT_FALSE(time_recorder->samples.empty());
    // 64 samples at 44.1 kHz: 1.4512 ms, shown as 1.4512 V.
    for (float v : time_recorder->samples) ASSERT_NEAR(v * 10.0f, 1.4512f, 1e-4f);
    for (const auto& e : time_recorder->seen)
        if (e.type == UET_STAT_CHANGE) {
            EXPECT_EQ(e.value1, ST_STATIC);
        }
}

TEST_F(FeedbackDelayGraph, InputStateReachesTheOutputOneBlockLater) {
    BuildLoop(tf::testing::Impulse);
    Render(kBlock * 3);
    // "Audio In" ran from the start (time 0); "Audio Out" says so a block later.
    std::vector<std::uint32_t> run_times;
    for (const auto& e : echo_recorder->seen)
        if (e.type == UET_STAT_CHANGE && e.value1 == ST_RUN) run_times.push_back(e.time);
    EXPECT_EQ(run_times, std::vector<std::uint32_t>{kBlock});
}

// Marks that reach one side reach the other, and a clone of the pair is a
// pair of its own.
TEST(FeedbackDelayPair, MarksPassAcrossAndClonesLinkWithEachOther) {
    tf::testing::EngineFixture f(64);
    auto* in_side = f.Add<ug_feedback_delay>(10);
    in_side->MakePartner(f.root);
    ug_feedback_delay_out* out_side = in_side->partner();
    ASSERT_NE(out_side, nullptr);
    EXPECT_EQ(out_side->parent, &f.root);
    EXPECT_EQ(in_side->GetPlugByName("Audio Out")->redirect, out_side->GetPlugByName("Audio Out"));
    EXPECT_EQ(in_side->GetPlugByName("Delay Time Out")->redirect, out_side->GetPlugByName("Delay Time Out"));

    in_side->MarkDownstream();
    EXPECT_TRUE(out_side->flags & UGF_MARKED_DOWN);
    out_side->MarkUpstream();
    EXPECT_TRUE(in_side->flags & UGF_MARKED_UP);
    out_side->TagUpstream(3);
    EXPECT_EQ(in_side->voice_tag, 3);
    EXPECT_EQ(out_side->voice_tag, 3);

    std::unique_ptr<ug_base> in_clone = in_side->Clone();
    std::unique_ptr<ug_base> out_clone = out_side->Clone();
    const std::vector<std::pair<ug_base*, ug_base*>> pairs{{in_side, in_clone.get()}, {out_side, out_clone.get()}};
    in_clone->CloneConnections(in_side, pairs);
    out_clone->CloneConnections(out_side, pairs);
    auto* in_copy = dynamic_cast<ug_feedback_delay*>(in_clone.get());
    auto* out_copy = dynamic_cast<ug_feedback_delay_out*>(out_clone.get());
    ASSERT_TRUE(in_copy && out_copy);
    EXPECT_EQ(in_copy->partner(), out_copy);
    EXPECT_EQ(out_copy->partner(), in_copy);
    EXPECT_EQ(in_copy->GetPlugByName("Audio Out")->redirect, out_copy->GetPlugByName("Audio Out"));
    EXPECT_EQ(in_side->partner(), out_side) << "the originals stay paired";
}

}  // namespace
}  // namespace tf::graph_test
