/*
 * Tests the engine's container module, the one-input one-output base class, module cloning, wire
 * changes and the queue that carries editor notices to modules. Each test builds an EngineFixture
 * and adds modules to its root container, each with a sort order. It wires their pins, calls Start
 * to open everything and then Process for blocks of samples. It then checks module flags, wires
 * and what the recording modules saw.
 */
#include <gtest/gtest.h>

#include "engine/ug_generic_1_1.h"
#include "engine/ug_io_mod.h"
#include "engine_test_modules.h"

namespace tf {
namespace {

using testing::ConstSource;
using testing::EngineFixture;
using testing::RampSource;
using testing::Recorder;

// A bare container, not added to the fixture, gets its master by hand before its pins are created
// from the declarations and set up.
TEST(EngineContainer, HasVoiceZeroAndItsPinsFromDeclarations) {
    EngineFixture f;
    ug_container c;
    c.master = &f.master;
    c.CreatePlugsFromDeclarations();
    c.SetupPlugs();
    // The auto-duplicating spare is not made for a module without document twin.
    ASSERT_EQ(c.PlugCount(), 3);
    // Pin 0 is the polyphony parameter, bound by pointer to polyphony_setting, so ApplyText writes
    // straight into that field.
    EXPECT_EQ(c.GetPlug(0)->direction, DR_PARAMETER);
    EXPECT_EQ(c.GetPlug(0)->variable, &c.polyphony_setting);
    EXPECT_EQ(c.polyphony_setting, 8);
    c.GetPlug(0)->ApplyText("6");
    EXPECT_EQ(c.polyphony_setting, 6);
    // With the spare left out, Show Controls sits at index 2.
    EXPECT_EQ(c.GetPlugByName("Show Controls"), c.GetPlug(2));
    // The container holds voice 0 from construction, before any open.
    ASSERT_EQ(c.voices.size(), 1u);
    EXPECT_EQ(c.voices[0]->voice_number, 0);
}

TEST(EngineContainer, OpenOpensEveryModuleAndSleepsItself) {
    EngineFixture f;
    // Add places each module inside f.root.
    Recorder* a = f.Add<Recorder>(0);
    Recorder* b = f.Add<Recorder>(4);
    EXPECT_EQ(a->parent, &f.root);
    f.Start();
    EXPECT_TRUE(f.root.flags & UGF_OPEN);
    EXPECT_TRUE(a->flags & UGF_OPEN);
    EXPECT_TRUE(b->flags & UGF_OPEN);
    EXPECT_EQ(a->voice_tag, 0);
    EXPECT_TRUE(f.root.voices[0]->open);
    // After the first block the root container sleeps, so only the two recorders stay in the run
    // list.
    f.master.Process(128);
    EXPECT_TRUE(f.root.sleeping);
    EXPECT_EQ(f.master.RunListSize(), 2u);
    // Closing the root closes its modules and its voice 0 as well.
    f.root.Close();
    EXPECT_FALSE(f.root.flags & UGF_OPEN);
    EXPECT_FALSE(a->flags & UGF_OPEN);
    EXPECT_FALSE(f.root.voices[0]->open);
}

TEST(EngineContainer, ProgramChangeReachesModulesOfItsScope) {
    EngineFixture f;
    // Records the module clock and program number of each program change before passing the event
    // on to the recorder.
    struct ProgramListener : Recorder {
        std::unique_ptr<ug_base> Create() override { return std::make_unique<ProgramListener>(); }
        void HandleEvent(ug_event* e) override {
            if (e->type == UET_PROG_CHANGE) programs.push_back({clock, e->value1});
            Recorder::HandleEvent(e);
        }
        std::vector<std::pair<std::uint32_t, int>> programs;
    };
    f.root.program_scope = &f.root;
    ProgramListener* in_scope = f.Add<ProgramListener>(0);
    ProgramListener* other = f.Add<ProgramListener>(0);
    in_scope->program_scope = &f.root;
    ug_container elsewhere;
    // This module's scope is a container outside the fixture, so the root's program change must
    // not reach it.
    other->program_scope = &elsewhere;
    f.Start();
    f.master.Process(128);
    // Queued at time 130, inside the block after the first, and delivered only to modules whose
    // program_scope is the root.
    f.root.QueueProgramChange(130, 5);
    f.master.Process(128);
    f.master.Process(128);
    ASSERT_EQ(in_scope->programs.size(), 1u);
    EXPECT_EQ(in_scope->programs[0].second, 5);
    EXPECT_TRUE(other->programs.empty());
}

TEST(EngineContainer, HiddenSourcesShareOneIoModule) {
    EngineFixture f;
    Recorder* a = f.Add<Recorder>(0);
    Recorder* b = f.Add<Recorder>(0);
    // Giving an unconnected input a value makes a hidden source for it.
    a->GetPlug(0)->SetValueFromText("1");
    b->GetPlug(0)->SetValueFromText("2");
    // Both hidden sources are pins of the root's single IO module, in the order asked for: a's at
    // index 0, b's at index 1.
    ug_io_mod* io = f.root.GetIoMod();
    EXPECT_TRUE(io->flags & UGF_IO_MOD);
    EXPECT_EQ(io->PlugCount(), 2);
    EXPECT_EQ(io->parent, &f.root);
    EXPECT_EQ(a->GetPlug(0)->connections.at(0)->from, io->GetPlug(0));
    EXPECT_EQ(b->GetPlug(0)->connections.at(0)->from, io->GetPlug(1));
}

TEST(EngineContainer, ParameterBoundInputsUseTheParameterSourceWhenOneIsPlugged) {
    // The maker lambda captures nothing, so the setter's pin is kept in a static it can name.
    static UPlug* setter_pin = nullptr;
    EngineFixture f;
    ConstSource* setter = f.Add<ConstSource>(4);
    setter_pin = setter->GetPlug(1);
    struct Bound : Recorder {
        void ListInterface(InterfaceList& list) override {
            // Only the first input is declared patch-stored, which marks it as a patch parameter;
            // the second is plain.
            list.emplace_back(&enum_in, "Bound", DR_IN, PT_ENUM, "0", "", PF_PATCH_STORED, "");
            list.emplace_back(&setting, "Plain", DR_IN, PT_ENUM, "0", "", 0, "");
        }
    };
    Bound* m = f.Add<Bound>(0);
    EXPECT_TRUE(m->GetPlug(0)->flags & UPF_PATCH_PARAMETER);
    EXPECT_EQ(m->GetParameterPlug(0), m->GetPlug(0));
    EXPECT_EQ(m->GetParameterPlug(1), nullptr);
    // The maker is installed only around the two value changes and cleared after, so other tests
    // fall back to the IO module.
    ug_container::SetParameterSourceMaker([](ug_container&, int) { return setter_pin; });
    m->GetPlug(0)->SetValueFromText("12");
    m->GetPlug(1)->SetValueFromText("3");
    ug_container::SetParameterSourceMaker(nullptr);
    // The bound input is wired from the maker's pin, and the value still reaches its field.
    EXPECT_EQ(m->GetPlug(0)->connections.at(0)->from, setter_pin);
    EXPECT_EQ(m->enum_in, 12);
    EXPECT_EQ(m->GetPlug(1)->connections.at(0)->from->owner, f.root.GetIoMod());  // the plain input
    EXPECT_EQ(m->setting, 3);
}

// Outputs its input negated, so tests can see how the generic base follows its input's state.
class Inverter : public ug_generic_1_1 {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<Inverter>(); }
    void process_sample(int offset, int count) override {
        for (int i = offset; i < offset + count; ++i) output_ptr[i] = -input_ptr[i];
    }
};

TEST(EngineGeneric, FollowsTheInputStateAndSleepsWhenStatic) {
    EngineFixture f;
    RampSource* ramp = f.Add<RampSource>(8);
    ConstSource* k = f.Add<ConstSource>(8);
    Inverter* running = f.Add<Inverter>(4);
    Inverter* settling = f.Add<Inverter>(4);
    Recorder* r = f.Add<Recorder>(0);
    k->value = 0.3f;
    ConnectPlugs(ramp->GetPlug(0), running->GetPlug(0));
    ConnectPlugs(k->GetPlug(0), settling->GetPlug(0));
    ConnectPlugs(running->GetPlug(1), r->GetPlug(0));
    f.Start();
    f.master.Process(512);
    // The output follows its running ramp input and stays in the run state.
    EXPECT_EQ(running->GetPlug(1)->state, ST_RUN);
    EXPECT_FALSE(running->sleeping);
    // The ramp grows by 0.001 per sample, so sample 300 inverted is -0.3.
    EXPECT_NEAR(r->samples[300], -(300 * 0.001f), 1e-6f);
    // Fed a constant, the second inverter sleeps with its output block already filled with -0.3
    // over all 128 samples.
    EXPECT_TRUE(settling->sleeping);
    const USampBlock* held = settling->GetPlug(1)->GetSamplePtr();
    for (int i = 0; i < 128; ++i) ASSERT_FLOAT_EQ(held->Get(i), -0.3f);
}

TEST(EngineClone, CopiesCommonFieldsPinsAndFlags) {
    EngineFixture f;
    Recorder* r = f.Add<Recorder>(7);
    // A sixth pin is added by hand as a multi-input with prepared storage, to check that the clone
    // copies pins made after construction.
    r->AddPlug(DR_IN, PT_AUDIO)->flags |= UPF_MULTI_INPUT;
    r->GetPlug(5)->PrepareStorage(0);
    r->flags |= UGF_VOICE_MOD | UGF_OPEN | UGF_SUSPENDED;
    r->handle = 99;
    r->SetDocumentModule(nullptr, "Env");
    std::unique_ptr<ug_base> clone = r->Clone();
    EXPECT_EQ(clone->sort_order, 7);
    EXPECT_EQ(clone->handle, 99);
    EXPECT_EQ(clone->parent, &f.root);
    EXPECT_EQ(clone->master, &f.master);
    EXPECT_EQ(clone->GetName(), "Env");
    // The clone keeps UGF_VOICE_MOD, drops UGF_OPEN and UGF_SUSPENDED, and gains UGF_CLONE.
    EXPECT_EQ(clone->flags, UGF_VOICE_MOD | UGF_CLONE);
    // The original links to its clone through next_clone.
    EXPECT_EQ(r->next_clone, clone.get());
    ASSERT_EQ(clone->PlugCount(), 6);
    EXPECT_TRUE(clone->GetPlug(5)->IsMultiInput());
    EXPECT_NE(clone->GetPlug(5)->GetInputArray(), nullptr);
    // Each pin of the clone gets its own sample block.
    EXPECT_NE(clone->GetPlug(4)->GetSamplePtr(), r->GetPlug(4)->GetSamplePtr());
    auto* typed = dynamic_cast<Recorder*>(clone.get());
    ASSERT_NE(typed, nullptr);
    // Bound variables point at the clone's own fields, not the original's.
    EXPECT_EQ(clone->GetPlug(2)->variable, &typed->setting);  // its own members
    // Cleared because the clone is freed when the test ends, before the fixture that owns r.
    r->next_clone = nullptr;
}

TEST(EngineWiring, UnlinkDropsPendingStateChangesAndInputArrayEntries) {
    EngineFixture f;
    ConstSource* a = f.Add<ConstSource>(8);
    ConstSource* b = f.Add<ConstSource>(8);
    Recorder* r = f.Add<Recorder>(0);
    UConnection* c = ConnectPlugs(a->GetPlug(0), r->GetPlug(0));
    f.Start();
    f.master.Process(128);
    // The state change lands on the recorder as a pending event.
    a->GetPlug(0)->TransmitState(200, ST_STATIC);
    EXPECT_EQ(r->events.size(), 1u);
    // Unlinking removes that pending event and the connection from both pins.
    UnlinkConnection(c);
    EXPECT_TRUE(r->events.empty());
    EXPECT_TRUE(a->GetPlug(0)->connections.empty());
    EXPECT_TRUE(r->GetPlug(0)->connections.empty());

    Recorder* sum_in = f.Add<Recorder>(0);
    UPlug* multi = sum_in->AddPlug(DR_IN, PT_AUDIO);
    multi->flags |= UPF_MULTI_INPUT;
    multi->PrepareStorage(0);
    UConnection* ca = ConnectPlugs(a->GetPlug(0), multi);
    ConnectPlugs(b->GetPlug(0), multi);
    ASSERT_EQ(multi->GetInputArray()->count(), 2);
    // Removing one wire from a multi-input shrinks its input array, leaving b's sample block at
    // index 0.
    UnlinkConnection(ca);
    ASSERT_EQ(multi->GetInputArray()->count(), 1);
    EXPECT_EQ(multi->GetInputArray()->source(0), b->GetPlug(0)->GetSamplePtr());
}

TEST(EngineWiring, RerouteMovesEveryWireToTheRedirect) {
    EngineFixture f;
    ConstSource* outside = f.Add<ConstSource>(8);
    Recorder* edge = f.Add<Recorder>(6);  // stands in for a container's edge
    Recorder* x = f.Add<Recorder>(0);
    Recorder* y = f.Add<Recorder>(0);
    ConnectPlugs(edge->GetPlug(4), x->GetPlug(0));
    ConnectPlugs(edge->GetPlug(4), y->GetPlug(0));
    UPlug* pass = edge->GetPlug(4);
    pass->redirect = outside->GetPlug(0);
    // Every connection leaves pass and is made again from its redirect.
    ReroutePlug(pass);
    EXPECT_TRUE(pass->connections.empty());
    EXPECT_EQ(x->GetPlug(0)->connections.at(0)->from, outside->GetPlug(0));
    EXPECT_EQ(y->GetPlug(0)->connections.at(0)->from, outside->GetPlug(0));
    EXPECT_EQ(outside->GetPlug(0)->connections.size(), 2u);
    // Later wires to the redirected pin go to its redirect.
    ConnectPlugs(pass, x->GetPlug(3));
    EXPECT_TRUE(pass->connections.empty());
}

TEST(EngineWiring, ValueForAnInputWhosePeerIsRedirectedGoesToTheRedirect) {
    EngineFixture f;
    ConstSource* s = f.Add<ConstSource>(8);
    Recorder* r = f.Add<Recorder>(0);
    Recorder* edge = f.Add<Recorder>(0);
    r->GetPlug(0)->peer = edge->GetPlug(0);
    edge->GetPlug(0)->redirect = s->GetPlug(0);
    // The value goes through r's peer to that pin's redirect, the constant source, whose block
    // then holds it.
    r->GetPlug(0)->SetValueFromText("2");
    EXPECT_FLOAT_EQ(s->GetPlug(0)->GetSamplePtr()->Get(17), 0.2f);
    EXPECT_TRUE(r->GetPlug(0)->connections.empty());  // no hidden source was made
    // Still three modules: no IO module was made.
    EXPECT_EQ(f.root.owned_modules().size(), 3u);
}

TEST(EngineEvents, SetPinValueStoresAndAnnounces) {
    EngineFixture f;
    ConstSource* s = f.Add<ConstSource>(4);
    Recorder* r = f.Add<Recorder>(0);
    ConnectPlugs(s->GetPlug(1), r->GetPlug(3));
    f.Start();
    f.master.Process(128);
    r->seen.clear();
    // A set-pin-value event at 140 on the source's second pin.
    s->AddEvent(140, UET_SET_PIN_VALUE, 0, 42, s->GetPlug(1));
    f.master.Process(128);
    // The value is stored in the source's field and sent along the wire, so the recorder sees it
    // once, at 140, and its own field takes it.
    EXPECT_EQ(s->enum_out, 42);
    ASSERT_EQ(r->seen.size(), 1u);
    EXPECT_EQ(r->seen[0].time, 140u);
    EXPECT_EQ(r->enum_in, 42);
}

TEST(EngineNotify, StoppedMasterDeliversAtOnceBeforeTheFirstSampleAndDropsAfter) {
    EngineFixture f;
    struct Notified : Recorder {
        std::unique_ptr<ug_base> Create() override { return std::make_unique<Notified>(); }
        void OnUiNotify(int code, std::int32_t value) override { notes.push_back({code, value}); }
        std::vector<std::pair<int, int>> notes;
    };
    Notified* n = f.Add<Notified>(0);
    // Before Start the master is not running, so the notice reaches OnUiNotify at once.
    n->PostUiNotify(6, 1);
    ASSERT_EQ(n->notes.size(), 1u);
    f.Start();
    f.master.Process(128);
    f.master.SetEngineRunning(false);
    // Once the engine is marked stopped after processing, a notice is dropped instead of
    // delivered.
    n->PostUiNotify(6, 2);
    EXPECT_EQ(n->notes.size(), 1u);
}

// The editor thread never waits for an audio thread that may not come.
TEST(EngineNotify, FullRingLosesTheOldestEventAndCountsIt) {
    EngineFixture f;
    Recorder* r = f.Add<Recorder>(0);
    f.Start();
    f.master.Process(128);
    r->seen.clear();
    constexpr int key_down = 3;  // an event: each one counts
    // Fills the ring exactly; value 0 is the one lost, so values 1 to 79 arrive in order.
    for (int i = 0; i < TfAudioMaster::notify_ring_size; ++i) f.master.PostUiNotify(r, key_down, i);
    f.master.Process(128);
    // At most 79 are pending: the 80th pushed out the oldest.
    ASSERT_EQ(r->seen.size(), 79u);
    EXPECT_EQ(r->seen.front().value2, 1);
    EXPECT_EQ(r->seen.back().value2, 79);
    EXPECT_EQ(f.master.NotificationsDropped(), 1u);
}

TEST(EngineNotify, FullRingKeepsTheLatestValueNoticeOfEachModule) {
    EngineFixture f;
    Recorder* a = f.Add<Recorder>(0);
    Recorder* b = f.Add<Recorder>(1);
    f.Start();
    f.master.Process(128);
    a->seen.clear();
    b->seen.clear();
    // Far more than the ring holds, for two modules in turn.
    for (int i = 0; i < 1000; ++i) f.master.PostUiNotify(i % 2 ? b : a, 1, i);
    f.master.Process(128);
    for (Recorder* r : {a, b}) {
        ASSERT_FALSE(r->seen.empty());
        // Each module sees its values rising, and its last is the last it was sent: 998 for a
        // (even i), 999 for b.
        for (std::size_t i = 1; i < r->seen.size(); ++i) EXPECT_GT(r->seen[i].value2, r->seen[i - 1].value2);
    }
    EXPECT_EQ(a->seen.back().value2, 998);
    EXPECT_EQ(b->seen.back().value2, 999);
    EXPECT_EQ(f.master.NotificationsDropped(), 0u);
}

}  // namespace
}  // namespace tf
