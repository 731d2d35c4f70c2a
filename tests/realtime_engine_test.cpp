// Engine-side work on the audio thread allocates nothing, frees nothing and
// takes no lock: patch parameter messages of every type (texts included),
// controller codes, the multistage shape and an event flood beyond the pool.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "base/pin_types.h"
#include "document/cug.h"
#include "document/patch_manager.h"
#include "document/plug.h"
#include "document/ui_msg_target.h"
#include "engine/connect_plugs.h"
#include "engine_test_modules.h"
#include "modules/ug_control.h"
#include "modules/ug_envelope_ms.h"
#include "parameters/dsp_patch_manager.h"
#include "tests/support/realtime_probe.h"

namespace tf {
namespace {

std::string long_text(const std::string& head, int n) {
    return head + " " + std::to_string(n) + " is a text long enough to live on the heap";
}

// The test modules record into vectors; room made up front keeps the
// recording itself off the heap while a watch runs.
void reserve_records(testing::Recorder& r, std::size_t n) {
    r.calls.reserve(n);
    r.samples.reserve(n * 64);
    r.seen.reserve(n);
    r.midi.reserve(n);
    r.enum_seen.reserve(n);
}

void expect_clean(const test::RealtimeCounts& counts) {
    EXPECT_EQ(counts.allocations, 0) << counts.text();
    EXPECT_EQ(counts.releases, 0) << counts.text();
    if (test::locks_are_counted()) {
        EXPECT_EQ(counts.locks, 0) << counts.text();
    }
}

TEST(RealtimeProbe, CountsAllocationsReleasesAndLocksOfTheWatchedThreadOnly) {
    std::mutex mutex;
    test::RealtimeCounts counts;
    {
        test::RealtimeWatch watch(counts);
        void* p = ::operator new(16);  // a direct call is never elided
        ::operator delete(p);
        mutex.lock();
        mutex.unlock();
    }
    EXPECT_EQ(counts.allocations, 1);
    EXPECT_EQ(counts.releases, 1);
    if (test::locks_are_counted()) {
        EXPECT_EQ(counts.locks, 1);
    }

    // Another thread's work while this one is watched is not counted here.
    std::atomic<int> step{0};
    std::thread other([&] {
        while (step.load() == 0) std::this_thread::yield();
        void* q = ::operator new(8);
        ::operator delete(q);
        std::lock_guard<std::mutex> lock(mutex);
        step = 2;
    });
    test::RealtimeCounts quiet;
    {
        test::RealtimeWatch watch(quiet);
        step = 1;
        while (step.load() != 2) std::this_thread::yield();
    }
    other.join();
    EXPECT_TRUE(quiet.clean()) << quiet.text();
}

// A text output, the way a parameter setter drives the pin a text
// parameter belongs to, and a module that reads the text.
class TextSource : public ug_base {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<TextSource>(); }
    void ListInterface(InterfaceList& list) override {
        list.emplace_back(&text, "Text Out", DR_OUT, PT_TEXT, "", "", 0, "");
    }
    void Open() override {
        SetProcessFunction(&TextSource::process_nothing);
        ug_base::Open();
    }
    void process_nothing(int, int) {}
    std::string text;
};
class TextSink : public ug_base {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<TextSink>(); }
    void ListInterface(InterfaceList& list) override {
        list.emplace_back(&text, "Text In", DR_IN, PT_TEXT, "", "", 0, "");
    }
    void Open() override {
        SetProcessFunction(&TextSink::process_nothing);
        ug_base::Open();
    }
    void process_nothing(int, int) {}
    void OnPlugStateChange(std::uint32_t, UConnection*, int) override { ++changes; }
    std::string text;
    int changes = 0;
};

struct TextPin : CPlug2 {
    TextPin() { value_text = long_text("default", 0); }
    int data_type() const override { return PT_TEXT; }
};
struct EnumPin : CPlug2 {
    EnumPin() { value_text = "2"; }
    int data_type() const override { return PT_ENUM; }
    std::string range() const override { return "Saw=0,Square,Triangle,Sine,Noise=10,Pulse"; }
};

// A text parameter and an enum parameter, each driving a module's pin.
class RealtimeParameters : public ::testing::Test {
protected:
    void SetUp() override {
        source = f.Add<TextSource>(2);
        sink = f.Add<TextSink>(1);
        enum_source = f.Add<testing::ConstSource>(2);
        recorder = f.Add<testing::Recorder>(0);
        ConnectPlugs(source->GetPlug(0), sink->GetPlug(0));
        ConnectPlugs(enum_source->GetPlug(1), recorder->GetPlug(3));
        f.master.RegisterTarget(sink, text_module.handle());
        f.master.RegisterTarget(recorder, enum_module.handle());
        f.master.SetUiQueue(&ui);
        reserve_records(*recorder, 4096);
        text_pin.owner = &text_module;
        enum_pin.owner = &enum_module;
        text_param = dynamic_cast<PatchParameterText*>(manager.get_or_create_parameter(text_pin, 0));
        enum_param = dynamic_cast<PatchParameterEnum*>(manager.get_or_create_parameter(enum_pin, 3));
        f.Start();
        dsp = start_engine_side(manager, f.master);
        f.master.Process(32);
        text_twin = dynamic_cast<dsp_patch_parameter_base*>(f.master.FindTarget(text_param->message_handle()));
        enum_twin = dynamic_cast<dsp_patch_parameter<std::int16_t>*>(f.master.FindTarget(enum_param->message_handle()));
    }
    void TearDown() override {
        stop_engine_side(manager);
        dsp.reset();
    }
    // What the editor does between blocks; not watched.
    void editor_drains() { deliver_ui_messages(ui); }

    testing::EngineFixture f{64};
    TextSource* source = nullptr;
    TextSink* sink = nullptr;
    testing::ConstSource* enum_source = nullptr;
    testing::Recorder* recorder = nullptr;
    CUG text_module, enum_module;
    TextPin text_pin;
    EnumPin enum_pin;
    CPatchManager manager;
    PatchParameterText* text_param = nullptr;
    PatchParameterEnum* enum_param = nullptr;
    engine_to_ui_que ui;
    std::unique_ptr<dsp_patch_manager> dsp;
    dsp_patch_parameter_base* text_twin = nullptr;
    dsp_patch_parameter<std::int16_t>* enum_twin = nullptr;
};

TEST_F(RealtimeParameters, TextValuesFromTheEditorReachThePinWithoutTheHeap) {
    ASSERT_NE(text_twin, nullptr);
    EXPECT_EQ(sink->text, long_text("default", 0));
    test::RealtimeCounts counts;
    for (int i = 1; i <= 20; ++i) {
        text_param->set_value_text(long_text("edited", i));
        {
            test::RealtimeWatch watch(counts);
            f.master.Process(64);
        }
        ASSERT_EQ(sink->text, long_text("edited", i));
        editor_drains();
    }
    expect_clean(counts);
}

TEST_F(RealtimeParameters, EnumListsControllersAndHostValuesNeedNoHeap) {
    ASSERT_NE(enum_twin, nullptr);
    test::RealtimeCounts counts;
    for (int i = 0; i < 24; ++i) {
        // The editor changes the controller code and the list now and then.
        enum_param->set_midi_controller_id(1 + i % 5);
        if (i % 6 == 0) enum_param->send_meta();
        {
            test::RealtimeWatch watch(counts);
            f.master.Process(64);
            enum_twin->set_from_host(static_cast<float>(i % 6) / 6.0f + 0.01f);
            enum_twin->set_from_midi(f.master.now, static_cast<float>((i + 3) % 6) / 6.0f + 0.01f);
            int found = 0;
            dsp->for_each_parameter_for_controller(1 + i % 5, [&](dsp_patch_parameter_base& p) {
                if (&p == enum_twin) ++found;
            });
            EXPECT_EQ(found, 1);
            (void)enum_twin->get_normalised();
            f.master.Process(64);
        }
        editor_drains();
    }
    expect_clean(counts);
    // The values landed: position 4 of "Saw=0,Square,Triangle,Sine,Noise=10,Pulse" is Noise (10).
    enum_twin->set_from_host(4.0f / 6.0f + 0.01f);
    f.master.Process(64);
    EXPECT_EQ(recorder->enum_in, 10);
    EXPECT_NEAR(enum_twin->get_normalised(), 4.0f / 5.0f, 1e-6f);
}

// ---- Text entry

// The editor assigns the texts of every program while the audio thread
// switches the text entry between them: each read is a whole text that the
// slot held, never a torn or freed one (ThreadSanitizer checks the rest),
// and the reads take nothing from the heap.
TEST(RealtimeTextEntry, ThreadsAssigningAndReadingProgramTextsMeetNoTornText) {
    testing::EngineFixture f(64);
    auto* entry = f.Add<ug_text_entry>(0);
    CControl control(CControl::KIND_TEXT);
    for (int p = 0; p < 8; ++p) control.write_value(p, long_text("program", p * 1000));
    entry->document_module = &control;
    f.Start();
    ASSERT_EQ(entry->text, long_text("program", 0));
    auto written_for = [](const std::string& text, int program) {
        // Texts of program p are long_text("program", p * 1000 + k).
        for (int k = 0; k < 400; ++k)
            if (text == long_text("program", program * 1000 + k)) return true;
        return false;
    };
    std::atomic<bool> done{false};
    std::thread editor([&] {
        for (int k = 1; k < 400; ++k)
            for (int p = 0; p < 8; ++p) control.write_value(p, long_text("program", p * 1000 + k));
        done = true;
    });
    test::RealtimeCounts counts;
    int reads = 0;
    bool whole = true;
    while (!done.load() || reads < 100) {
        const int program = reads % 8;
        {
            test::RealtimeWatch watch(counts);
            entry->reload(program, false);
        }
        whole = whole && written_for(entry->text, program);
        ++reads;
    }
    editor.join();
    EXPECT_TRUE(whole);
    expect_clean(counts);
    entry->reload(3, false);
    EXPECT_EQ(entry->text, long_text("program", 3399));
}

// ---- Multistage shape

class RealtimeShape : public ::testing::Test {
protected:
    void SetUp() override {
        env = f.Add<ug_envelope_ms>(1);
        sink = f.Add<testing::Recorder>(0);
        ConnectPlugs(env->GetPlug(ug_envelope_ms::PN_OUT), sink->GetPlug(0));
        reserve_records(*sink, 4096);
        env->PublishShape(shape(0));
        f.Start();
        f.master.Process(64);
    }
    static EnvelopeShape shape(int n) {
        EnvelopeShape s;
        for (int i = 0; i <= n % 5 + 2; ++i)
            s.push_back({0.1f * static_cast<float>(i % 10), 10.0f + static_cast<float>(i), EnvelopePoint::ordinary});
        s.back().kind = EnvelopePoint::end;
        return s;
    }
    testing::EngineFixture f{64};
    ug_envelope_ms* env = nullptr;
    testing::Recorder* sink = nullptr;
};

TEST_F(RealtimeShape, NewShapesAreTakenAndOldOnesFreedOffTheAudioThread) {
    test::RealtimeCounts counts;
    for (int i = 1; i <= 30; ++i) {
        env->PublishShape(shape(i));  // editor thread: allocates, reclaims
        env->PostUiNotify(ug_envelope_ms::shape_changed_code, 0);
        {
            test::RealtimeWatch watch(counts);
            f.master.Process(64);
        }
        EXPECT_EQ(env->end_segment(), static_cast<int>(shape(i).size()) - 1);
        // The shape it left is back with the editor, which frees it next time.
        EXPECT_EQ(env->shape_exchange().returned_count(), 1);
    }
    expect_clean(counts);
    env->PublishShape(shape(0));
    EXPECT_EQ(env->shape_exchange().returned_count(), 0);
}

// ---- The event pool

TEST(RealtimeEventPool, AFloodBeyondThePoolIsCountedAndAllocatesNothing) {
    testing::EngineFixture f(64);
    auto* recorder = f.Add<testing::Recorder>(0);
    reserve_records(*recorder, 2 * f.master.event_pool().capacity());
    f.Start();
    f.master.Process(64);
    const std::size_t capacity = f.master.event_pool().capacity();
    const std::size_t flood = capacity + 1000;
    test::RealtimeCounts counts;
    {
        test::RealtimeWatch watch(counts);
        for (std::size_t i = 0; i < flood; ++i)
            recorder->AddMidiEvent(f.master.now + static_cast<std::uint32_t>(i % 64), 0x90 | (i % 128) << 8, recorder->GetPlug(1));
        // A state change or notification still finds a record while MIDI floods.
        recorder->AddEvent(f.master.now, UET_UI_NOTIFY, 0, 0, nullptr, true);
        f.master.Process(64);
    }
    expect_clean(counts);
    EXPECT_EQ(f.master.event_pool().capacity(), capacity);
    EXPECT_EQ(f.master.event_pool().overflows(), flood - recorder->midi.size());
    EXPECT_LT(recorder->midi.size(), flood);
    bool notified = false;
    for (const auto& e : recorder->seen) notified = notified || e.type == UET_UI_NOTIFY;
    EXPECT_TRUE(notified);
    EXPECT_EQ(f.master.event_pool().in_use(), 0u);
}

}  // namespace
}  // namespace tf
