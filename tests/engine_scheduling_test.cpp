/*
 * Tests the audio master's timing. It covers how host blocks of any size are cut into engine
 * stretches, how module events split those stretches and are handled in time order, and how
 * modules sleep, are suspended and wake. It also checks that the run list stays sorted and that
 * host time, errors and notices reach the modules and the application. Recording modules log every
 * process call as clock, offset and count, and every event they handle, so each test compares
 * against exact lists.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine_test_modules.h"

namespace tf {
namespace {

using testing::EngineFixture;
using testing::ProcessCall;
using testing::Recorder;

TEST(EngineScheduling, StretchesNeverCrossEngineBlocks) {
    EngineFixture f(512);
    Recorder* r = f.Add<Recorder>(0);
    f.Start();
    f.master.Process(512);
    f.master.Process(100);
    f.master.Process(100);
    // Engine blocks are 128 samples. The first 512 fill four whole blocks, and 100 leave the fifth
    // at offset 100. The next 100 finish it with 28 and start the block at 640 with 72, so now is
    // 712.
    const std::vector<ProcessCall> expected = {{0, 0, 128},   {128, 0, 128}, {256, 0, 128}, {384, 0, 128},
                                               {512, 0, 100}, {612, 100, 28}, {640, 0, 72}};
    EXPECT_EQ(r->calls, expected);
    EXPECT_EQ(f.master.now, 712u);
    EXPECT_EQ(f.master.block_start, 640u);
}

TEST(EngineScheduling, ZeroFramesTakeQueuedWorkAndRunNoPass) {
    EngineFixture f(512);
    Recorder* r = f.Add<Recorder>(0);
    f.Start();
    f.master.Process(100);
    r->calls.clear();
    r->seen.clear();
    r->PostUiNotify(7, 1);  // queued work reaches the module as an event at `now`
    // Zero frames moves the queued notice into the module's events but runs no pass, so it is not
    // yet seen and the clock stays at 100.
    f.master.Process(0);
    EXPECT_TRUE(r->calls.empty());
    EXPECT_TRUE(r->seen.empty());
    EXPECT_EQ(f.master.now, 100u);
    f.master.Process(28);
    // The next call handles it at 100, the first sample of that stretch.
    ASSERT_EQ(r->seen.size(), 1u);
    EXPECT_EQ(r->seen[0].clock, 100u);
    EXPECT_EQ(r->seen[0].type, UET_UI_NOTIFY);
}

// An empty stretch handles what is due now and leaves what lies ahead.
TEST(EngineScheduling, EmptyStretchWithAnEventAheadReturns) {
    EngineFixture f(512);
    Recorder* r = f.Add<Recorder>(0);
    f.Start();
    f.master.Process(100);
    r->seen.clear();
    r->calls.clear();
    r->AddEvent(r->clock, UET_MODULE_INTERNAL, 1);
    r->AddEvent(r->clock + 10, UET_MODULE_INTERNAL, 2);
    // Running the module directly for zero samples handles the event due at its clock and stops
    // before the one 10 samples ahead.
    r->Run(0);
    ASSERT_EQ(r->seen.size(), 1u);
    EXPECT_EQ(r->seen[0].value1, 1);
    EXPECT_EQ(r->clock, 100u);
    f.master.Process(0);
    f.master.Process(28);
    ASSERT_EQ(r->seen.size(), 2u);
    EXPECT_EQ(r->seen[1].clock, 110u);
    // Offsets equal clocks because the engine block began at 0; the event at 110 splits the 28
    // remaining samples into 10 and 18.
    const std::vector<ProcessCall> expected = {{100, 100, 0}, {100, 100, 10}, {110, 110, 18}};
    EXPECT_EQ(r->calls, expected);
}

class EventTiming : public ::testing::Test {
protected:
    EngineFixture f{512};
    // Initialised after f, as the member order requires, since Add needs the fixture.
    Recorder* r = f.Add<Recorder>(0);
    void SetUp() override { f.Start(); }
};

TEST_F(EventTiming, EventAtClockBeforeAnySampleAndAtClockPlus10SplitsTheStretch) {
    f.master.Process(128);  // settle the initial notices
    r->calls.clear();
    r->seen.clear();
    const std::uint32_t c = r->clock;
    r->AddEvent(c, UET_MODULE_INTERNAL, 1);
    r->AddEvent(c + 10, UET_MODULE_INTERNAL, 2);
    f.master.Process(128);
    ASSERT_EQ(r->seen.size(), 2u);
    EXPECT_EQ(r->seen[0].clock, c);
    EXPECT_EQ(r->seen[1].clock, c + 10);
    // The event at c is handled before any sample; the one at c+10 cuts the 128 samples into 10
    // and 118.
    const std::vector<ProcessCall> expected = {{c, 0, 10}, {c + 10, 10, 118}};
    EXPECT_EQ(r->calls, expected);
}

TEST_F(EventTiming, SameTimeEventsInOrderAddedAndHandlerAdditionsJoinTheStretch) {
    f.master.Process(128);
    r->seen.clear();
    r->calls.clear();
    const std::uint32_t t = r->clock + 5;
    r->on_event = [&](const ug_event& e) {
        // Handling the first event adds a third at the same time, which is handled in the same
        // stop at t.
        if (e.value1 == 1) r->AddEvent(e.time, UET_MODULE_INTERNAL, 3);
    };
    r->AddEvent(t, UET_MODULE_INTERNAL, 1);
    r->AddEvent(t, UET_MODULE_INTERNAL, 2);
    f.master.Process(128);
    ASSERT_EQ(r->seen.size(), 3u);
    EXPECT_EQ(r->seen[0].value1, 1);
    EXPECT_EQ(r->seen[1].value1, 2);
    EXPECT_EQ(r->seen[2].value1, 3);
    for (const auto& e : r->seen) EXPECT_EQ(e.clock, t);
    EXPECT_EQ(r->calls.size(), 2u);  // split once, at t
}

TEST_F(EventTiming, EventBeyondTheStretchWaitsForItsBlock) {
    f.master.Process(128);
    r->seen.clear();
    // 200 past clock 128 puts the event at 328, beyond the block from 128 to 256, so it waits for
    // the block after.
    r->AddEvent(r->clock + 200, UET_MODULE_INTERNAL, 7);
    f.master.Process(128);
    EXPECT_TRUE(r->seen.empty());
    f.master.Process(128);
    ASSERT_EQ(r->seen.size(), 1u);
    EXPECT_EQ(r->seen[0].clock, 128u + 200u);
}

TEST_F(EventTiming, ModuleCallRunsAtItsTime) {
    struct Caller : Recorder {
        std::vector<std::uint32_t> call_times;
        void Hit() { call_times.push_back(clock); }
    };
    Caller* c = f.Add<Caller>(1);
    // Added after Start, so its master is set and the module opened by hand.
    c->master = &f.master;
    c->Open();
    // Queued 33 samples after the module's clock, 0 here; Hit runs with the clock at 33.
    c->QueueCall(c->clock + 33, &Caller::Hit);
    f.master.Process(128);
    ASSERT_EQ(c->call_times.size(), 1u);
    EXPECT_EQ(c->call_times[0], 33u);
}

// A module that puts SleepCheck in place at once: it sleeps as soon as it has no event.
class Sleeper : public Recorder {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<Sleeper>(); }
    void Open() override {
        Recorder::Open();
        SetProcessFunction(&Sleeper::process_then_sleep);
    }
    // Records the stretch first, then lets SleepCheck decide whether the module may sleep.
    void process_then_sleep(int offset, int count) {
        process_record(offset, count);
        SleepCheck(offset, count);
    }
};

TEST(EngineSleep, SleepingModulesLeaveTheRunListAndAnEventWakesThem) {
    EngineFixture f(512);
    Sleeper* s = f.Add<Sleeper>(3);
    Recorder* awake = f.Add<Recorder>(1);
    f.Start();
    f.master.Process(128);
    EXPECT_TRUE(s->sleeping);
    // Asleep, the module is taken out of the run list.
    EXPECT_FALSE(s->in_run_list);
    EXPECT_TRUE(awake->in_run_list);
    const std::size_t calls = s->calls.size();
    f.master.Process(128);
    EXPECT_EQ(s->calls.size(), calls);  // not visited at all while asleep

    s->seen.clear();
    // Adding an event wakes it at once: back in the run list, with its clock moved to now, 256.
    s->AddEvent(f.master.now + 20, UET_MODULE_INTERNAL, 9);
    EXPECT_FALSE(s->sleeping);
    EXPECT_TRUE(s->in_run_list);
    EXPECT_EQ(s->clock, f.master.now);  // resumes at the current time
    f.master.Process(128);
    ASSERT_EQ(s->seen.size(), 1u);
    // Handled at 276 in the block from 256, after which the module falls asleep again.
    EXPECT_EQ(s->seen[0].clock, 256u + 20u);
    EXPECT_TRUE(s->sleeping);  // and sleeps again once the event is handled
}

TEST(EngineSleep, SleepCheckWithAPendingEventKeepsTheModuleRunning) {
    EngineFixture f(512);
    Sleeper* s = f.Add<Sleeper>(0);
    f.Start();
    // The pending event at 200 keeps SleepCheck from putting the module to sleep at the end of the
    // first block.
    s->AddEvent(200, UET_MODULE_INTERNAL, 4);
    f.master.Process(128);
    EXPECT_FALSE(s->sleeping);
    EXPECT_TRUE(s->in_run_list);
    f.master.Process(128);
    ASSERT_FALSE(s->seen.empty());
    EXPECT_EQ(s->seen.back().clock, 200u);
    EXPECT_TRUE(s->sleeping);
}

TEST(EngineSleep, ResumeOnAModuleNotSuspendedChangesNothing) {
    EngineFixture f(512);
    Recorder* r = f.Add<Recorder>(0);
    f.Start();
    f.master.Process(128);
    r->sleep_countdown = 17;
    const std::uint32_t flags = r->flags;
    const std::uint32_t clock = r->clock;
    // Resume on a module that was never suspended leaves flags, countdown and clock as they were.
    r->Resume();
    EXPECT_EQ(r->flags, flags);
    EXPECT_EQ(r->sleep_countdown, 17);
    EXPECT_EQ(r->clock, clock);
    EXPECT_TRUE(r->in_run_list);
    EXPECT_EQ(f.master.RunListSize(), 1u);  // the root container sleeps; only the recorder runs
}

TEST(EngineSleep, SuspendAndResume) {
    EngineFixture f(512);
    Recorder* r = f.Add<Recorder>(0);
    f.Start();
    f.master.Process(128);
    // Suspending takes the module out of the run list and sets UGF_SUSPENDED.
    r->Suspend();
    EXPECT_FALSE(r->in_run_list);
    EXPECT_TRUE(r->flags & UGF_SUSPENDED);
    r->AddEvent(f.master.now + 3, UET_MODULE_INTERNAL, 1, 0, nullptr, true);
    EXPECT_FALSE(r->in_run_list);  // events do not wake a suspended module
    r->sleep_countdown = 5;
    r->Resume();
    EXPECT_TRUE(r->in_run_list);
    EXPECT_FALSE(r->flags & UGF_SUSPENDED);
    // Resume puts the module back, clears the flag and resets the countdown to 128, whatever it
    // was.
    EXPECT_EQ(r->sleep_countdown, 128);

    r->flags |= UGF_NEVER_SUSPEND;
    // With UGF_NEVER_SUSPEND set, Suspend does nothing.
    r->Suspend();
    EXPECT_TRUE(r->in_run_list);
    EXPECT_FALSE(r->flags & UGF_SUSPENDED);
}

// Runs an action from inside its own Run.
class Actor : public Recorder {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<Actor>(); }
    void process_act(int offset, int count) {
        process_record(offset, count);
        // The action is cleared before it runs, so it runs once and may install a new action for
        // the next stretch.
        if (action) std::exchange(action, nullptr)();
    }
    void Open() override {
        Recorder::Open();
        SetProcessFunction(&Actor::process_act);
    }
    std::function<void()> action;
};

TEST(EngineRunList, ActivationByALaterModuleResumesAtRunEnd) {
    EngineFixture f(512);
    Sleeper* early = f.Add<Sleeper>(10);  // runs before the actor
    Actor* actor = f.Add<Actor>(5);
    f.Start();
    f.master.Process(128);
    ASSERT_TRUE(early->sleeping);
    early->calls.clear();
    early->seen.clear();
    // The actor runs after `early` in the pass starting at 128 and wakes it
    // with an event that lies before the stretch's end.
    actor->action = [&] { early->AddEvent(130, UET_MODULE_INTERNAL, 1); };
    f.master.Process(128);
    EXPECT_TRUE(early->calls.empty());  // passed over in this pass
    // Woken after its turn in this pass, the module gets no call; its clock is set to the pass end
    // at 256.
    EXPECT_EQ(early->clock, 256u);
    f.master.Process(128);
    ASSERT_EQ(early->seen.size(), 1u);
    EXPECT_EQ(early->seen[0].clock, 256u);  // moved to run_end
    // The event's own time was moved from 130 to 256 as well.
    EXPECT_EQ(early->seen[0].time, 256u);
}

TEST(EngineRunList, ActivationByAnEarlierModuleRunsInTheSamePass) {
    EngineFixture f(512);
    Actor* actor = f.Add<Actor>(10);
    Sleeper* late = f.Add<Sleeper>(2);
    f.Start();
    f.master.Process(128);
    ASSERT_TRUE(late->sleeping);
    late->calls.clear();
    late->seen.clear();
    // The actor, sort order 10, runs before late, sort order 2, and wakes it with an event 7
    // samples into this pass.
    actor->action = [&] { late->AddEvent(f.master.now + 7, UET_MODULE_INTERNAL, 1); };
    f.master.Process(128);
    ASSERT_EQ(late->seen.size(), 1u);
    EXPECT_EQ(late->seen[0].clock, 128u + 7u);
    ASSERT_FALSE(late->calls.empty());
    // late runs in the same pass from its clock of 128 and handles the event at 135.
    EXPECT_EQ(late->calls.front().clock, 128u);
}

TEST(EngineRunList, OrderedBySortOrderHighestFirstEqualInArrivalOrder) {
    EngineFixture f(512);
    Recorder* a = f.Add<Recorder>(4);
    Recorder* b = f.Add<Recorder>(8);
    Recorder* c = f.Add<Recorder>(4);
    Recorder* d = f.Add<Recorder>(0);
    f.Start();
    std::vector<EventProcessor*> order;
    // Walks the run list through each module's next pointer.
    for (EventProcessor* p = f.master.run_list_first(); p; p = p->next) order.push_back(p);
    // The root container (sort order -1) sleeps after its first run; before that it is last.
    const std::vector<EventProcessor*> expected = {b, a, c, d, &f.root};
    // Highest sort order first; a and c share 4 and keep the order they were added in.
    EXPECT_EQ(order, expected);
}

TEST(EngineMaster, GetTimeInfoAdvancesToTheCurrentBlock) {
    EngineFixture f(512);
    static EngineTimeInfo host;
    host = EngineTimeInfo{};
    host.samplePos = 1000;
    host.tempo = 120.0;
    host.ppqPos = 2.0;
    f.master.SetSampleRate(48000.0f);
    // The lambda captures nothing, so it returns the host info through a static, the same object
    // on every call.
    f.master.SetHostTimeSource([](void*, std::int32_t) -> const EngineTimeInfo* { return &host; }, nullptr);
    Actor* actor = f.Add<Actor>(0);
    f.Start();
    // Ask from inside each of the four stretches of one 512-sample host block.
    std::vector<EngineTimeInfo> seen;
    // Re-arms itself until four answers are in; the actor runs its action once per stretch, giving
    // one answer per stretch.
    std::function<void()> ask = [&] {
        seen.push_back(*f.master.GetTimeInfo(TIME_PPQ_POS_VALID | TIME_BARS_VALID));
        if (seen.size() < 4) actor->action = ask;
    };
    actor->action = ask;
    f.master.Process(512);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_DOUBLE_EQ(seen[0].samplePos, 1000.0);
    // The host's position at the start of its block plus the stretch offset: 1000, 1128, 1384.
    EXPECT_DOUBLE_EQ(seen[1].samplePos, 1000.0 + 128.0);
    EXPECT_DOUBLE_EQ(seen[3].samplePos, 1000.0 + 384.0);
    // 120 bpm at 48 kHz: one MIDI clock (1/24 quarter) every 1000 samples.
    const double h = 120.0 * 24.0 / (48000.0 * 60.0);
    // MIDI clocks at the second stretch: 48 at the block start plus 0.001 per sample for 128
    // samples, 48.128; as quarters that is 48.128 / 24.
    const double f1 = 2.0 * 24.0 + h * 128.0;
    EXPECT_NEAR(seen[1].ppqPos, f1 / 24.0, 1e-12);
    EXPECT_EQ(seen[1].barStartPos, 2.0);
    // (48 - 48.128) / 0.001 is about -128; clock 48 already lies behind this stretch, so the count
    // is negative.
    EXPECT_EQ(seen[1].samplesToNextClock, static_cast<int>((48.0 - f1) / h));
    EXPECT_LT(seen[1].samplesToNextClock, 0);
    EXPECT_TRUE(seen[1].flags & TIME_PPQ_POS_VALID);
}

// Asks for the host's time in every stretch it computes.
class TimeAsker : public Recorder {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<TimeAsker>(); }
    void Open() override {
        Recorder::Open();
        SetProcessFunction(&TimeAsker::process_ask);
    }
    void process_ask(int offset, int count) {
        // Empty stretches are skipped; each answer is stored with the engine block start it was
        // asked in.
        if (count > 0) asked.push_back({master->block_start, *master->GetTimeInfo(TIME_PPQ_POS_VALID)});
        process_record(offset, count);
    }
    struct Asked {
        std::uint32_t block_start;
        EngineTimeInfo info;
    };
    std::vector<Asked> asked;
};

TEST(EngineMaster, GetTimeInfoGivesTheEngineBlocksPositionWhereverTheHostBlockStarts) {
    EngineFixture f(512);
    static EngineTimeInfo host;
    host = EngineTimeInfo{};
    host.tempo = 90.0;
    const double rate = 44100.0;
    f.master.SetSampleRate(static_cast<float>(rate));
    f.master.SetHostTimeSource([](void*, std::int32_t) -> const EngineTimeInfo* { return &host; }, nullptr);
    TimeAsker* asker = f.Add<TimeAsker>(0);
    f.Start();
    // Host blocks of random sizes, empty ones and ones longer than declared
    // included, so most of them start inside an engine block.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> size(0, 700);
    std::uint32_t played = 0;
    while (played < 20000) {
        host.samplePos = played;  // the host reports where its block starts
        // The position in quarters at the host block start, computed the same way as the
        // expectation below.
        host.ppqPos = played / rate * host.tempo / 60.0;
        const int n = size(rng);
        f.master.Process(n);
        played += static_cast<std::uint32_t>(n);
    }
    ASSERT_GT(asker->asked.size(), 100u);
    for (const auto& a : asker->asked) {
        SCOPED_TRACE(a.block_start);
        // Wherever the host block started, the answer gives the engine block start as the sample
        // position, with its matching position in quarters.
        EXPECT_EQ(a.info.samplePos, static_cast<double>(a.block_start));
        EXPECT_NEAR(a.info.ppqPos, a.block_start / rate * host.tempo / 60.0, 1e-9);
        EXPECT_LE(a.info.samplesToNextClock, 0);
    }
}

TEST(EngineMaster, NoHostTimeGivesNone) {
    TfAudioMaster m;
    m.SetBlockSize(128);
    // Without a host time source GetTimeInfo returns null.
    EXPECT_EQ(m.GetTimeInfo(0), nullptr);
}

TEST(EngineMaster, RequestStopIsASignalTheApplicationCanPoll) {
    EngineFixture f(512);
    Recorder* r = f.Add<Recorder>(0);
    f.Start();
    EXPECT_FALSE(f.master.StopRequested());
    // The stop is requested from inside event handling at time 5; StopRequested then reports it.
    r->on_event = [&](const ug_event&) { f.master.RequestStop(); };
    r->AddEvent(5, UET_MODULE_INTERNAL, 0);
    f.master.Process(128);
    EXPECT_TRUE(f.master.StopRequested());
    // Notifications after a stop request are dropped.
    r->seen.clear();
    f.master.PostUiNotify(r, 0, 0);
    f.master.Process(128);
    EXPECT_TRUE(r->seen.empty());
}

TEST(EngineMaster, ReportErrorQueuesNameAndTextForTheEditor) {
    EngineFixture f(512);
    Recorder* r = f.Add<Recorder>(0);
    r->SetDocumentModule(nullptr, "Osc 1");
    f.Start();
    r->on_event = [&](const ug_event&) { r->ReportError("Can't open: x.wav"); };
    r->AddEvent(5, UET_MODULE_INTERNAL, 0);
    f.master.Process(128);
    std::vector<std::string> texts;
    // DrainErrors hands each queued text to the callback, returns how many there were and empties
    // the queue, so a second drain, here with no callback, returns 0.
    EXPECT_EQ(f.master.DrainErrors([&](const std::string& t) { texts.push_back(t); }), 1u);
    ASSERT_EQ(texts.size(), 1u);
    // The module's name, " : " and the text.
    EXPECT_EQ(texts[0], "Osc 1 : Can't open: x.wav");
    EXPECT_EQ(f.master.DrainErrors(nullptr), 0u);
}

TEST(EngineMaster, HiddenModulesReportUnderTheirClassName) {
    EngineFixture f(512);
    Recorder* r = f.Add<Recorder>(0);
    f.Start();
    r->ReportError("oops");
    std::vector<std::string> texts;
    f.master.DrainErrors([&](const std::string& t) { texts.push_back(t); });
    ASSERT_EQ(texts.size(), 1u);
    // A module with no document name reports under its qualified class name.
    EXPECT_EQ(texts[0], "testing::Recorder : oops");
}

TEST(EngineMaster, NotificationsWhileRunningBecomeEventsAtTheNextBlock) {
    EngineFixture f(512);
    Recorder* r = f.Add<Recorder>(0);
    f.Start();
    f.master.Process(128);
    r->seen.clear();
    // Posted while the engine runs, the notice becomes a UET_UI_NOTIFY event at the start of the
    // next block, 128.
    f.master.PostUiNotify(r, 0, 42);
    EXPECT_TRUE(r->seen.empty());
    f.master.Process(128);
    ASSERT_EQ(r->seen.size(), 1u);
    EXPECT_EQ(r->seen[0].type, UET_UI_NOTIFY);
    EXPECT_EQ(r->seen[0].time, 128u);
}

TEST(EngineMaster, HandleMapKeepsTheFirstRegistration) {
    TfAudioMaster m;
    dsp_msg_target a, b;
    m.RegisterTarget(&a, 77);
    // A second target under handle 77 does not replace the first, though b still takes the handle.
    m.RegisterTarget(&b, 77);
    EXPECT_EQ(m.FindTarget(77), &a);
    EXPECT_EQ(b.handle, 77);
    EXPECT_EQ(m.FindTarget(78), nullptr);
}

TEST(EngineMaster, EventsComeFromThePoolAndReturnToIt) {
    EngineFixture f(512);
    Recorder* r = f.Add<Recorder>(0);
    f.Start();
    f.master.Process(128);
    const std::size_t capacity = f.master.event_pool().capacity();
    // 1000 events spread over the 128 times of the next block, about eight per time, all to be
    // served by the pool and returned to it.
    for (int i = 0; i < 1000; ++i) r->AddEvent(128 + static_cast<std::uint32_t>(i % 128), UET_MODULE_INTERNAL, i);
    f.master.Process(128);
    EXPECT_EQ(f.master.event_pool().in_use(), 0u);
    // The capacity is unchanged: the pool did not grow for the burst.
    EXPECT_EQ(f.master.event_pool().capacity(), capacity);
    ASSERT_EQ(r->seen.size(), 1000u);
    // Handled in time order, each at its own sample; same-time events in their order of arrival.
    for (std::size_t i = 1; i < r->seen.size(); ++i) {
        EXPECT_LE(r->seen[i - 1].time, r->seen[i].time);
        EXPECT_EQ(r->seen[i].clock, r->seen[i].time);
    }
    // Equal times keep their order of arrival, which is rising value1.
    for (std::size_t i = 1; i < r->seen.size(); ++i)
        if (r->seen[i].time == r->seen[i - 1].time) {
            EXPECT_LT(r->seen[i - 1].value1, r->seen[i].value1);
        }
}

}  // namespace
}  // namespace tf

namespace tf {
namespace {

TEST(EngineRunList, StaysOrderedThroughManyActivationsAndDeactivations) {
    EngineFixture f(128);
    std::vector<Recorder*> modules;
    // Forty modules with sort orders 0 to 10 repeating, so many share each order.
    for (int i = 0; i < 40; ++i) modules.push_back(f.Add<Recorder>((i * 7) % 11));
    unsigned seed = 12345;
    // A fixed pseudo-random sequence, so a failing step is the same on every run.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int step = 0; step < 2000; ++step) {
        Recorder* m = modules[next() % modules.size()];
        // Each step toggles one module into or out of the run list.
        if (m->in_run_list) f.master.Deactivate(m);
        else f.master.Activate(m);
        // Starts above any sort order used; each next module must have an order no higher.
        int prev = 1 << 30;
        std::size_t count = 0;
        for (EventProcessor* p = f.master.run_list_first(); p; p = p->next) {
            ASSERT_LE(p->sort_order, prev) << "step " << step;
            ASSERT_TRUE(p->in_run_list);
            prev = p->sort_order;
            ++count;
        }
        std::size_t expected = 0;
        for (Recorder* r : modules) expected += r->in_run_list ? 1 : 0;
        // The list holds exactly the modules that say they are in it.
        ASSERT_EQ(count, expected);
    }
}

}  // namespace
}  // namespace tf
