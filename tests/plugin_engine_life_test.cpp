// What lives across the engine's stops and starts: the shared lookup tables
// the application holds, and settings that take effect at the next start.

#include <gtest/gtest.h>

#include "document/container.h"
#include "document/wiring.h"
#include "engine/lookup_table.h"
#include "engine/ug_container.h"
#include "engine/uplug.h"
#include "host/classic_synth_patch.h"
#include "tests/support/synth_host.h"

namespace tf {
namespace {

using plugin_test::PatchSpec;

class EngineLife : public plugin_test::PluginEffect {
protected:
    void play(int frames = 256) {
        Buffers b(effect->numInputs, effect->numOutputs, frames);
        run(b, frames);
    }
    void suspend() { dispatch(effMainsChanged, 0, 0); }
};

TEST_F(EngineLife, SuspendAndResumeKeepTheSharedLookupTables) {
    if (!oscillator_available()) GTEST_SKIP() << "no Oscillator in this build";
    PatchSpec layout;
    layout.tone = true;
    ASSERT_NE(open(layout), nullptr);
    const std::size_t before = LookupTableStore::tables_built();
    resume(44100.0f, 64);
    play();
    const std::size_t first = LookupTableStore::tables_built() - before;
    ASSERT_GT(first, 0u);
    for (int i = 0; i < 3; ++i) {
        suspend();
        resume(44100.0f, 64);
        play();
    }
    EXPECT_EQ(LookupTableStore::tables_built() - before, first);

    // Another rate builds the tables that depend on it, once.
    dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    play();
    const std::size_t with_new_rate = LookupTableStore::tables_built() - before;
    EXPECT_GT(with_new_rate, first);
    EXPECT_LE(with_new_rate, 2 * first);
    dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    play();
    dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    play();
    EXPECT_EQ(LookupTableStore::tables_built() - before, with_new_rate);
}

// "Polyphony" says its changes take effect at the next start: a change while
// the engine runs makes no voices on the audio thread, and the next start
// keeps it within its range.
class PolyphonyChange : public plugin_test::SynthHost {};

TEST_F(PolyphonyChange, TakesEffectAtTheNextStartWithinItsRange) {
    ClassicSynthSpec layout;
    layout.polyphony = "4";
    ASSERT_NE(open_patch(make_classic_synth_patch(layout)), nullptr);
    start(128);
    ASSERT_NE(main_engine(), nullptr);
    ASSERT_EQ(main_engine()->voices.size(), 4u);

    // The editor's road: the document's value, then the engine's pin.
    CPlug2* setting = find_pin_by_name(*object().main(), "Polyphony");
    ASSERT_NE(setting, nullptr);
    setting->value_text = "300";
    UPlug* pin = main_engine()->GetPlugByName("Polyphony");
    ASSERT_NE(pin, nullptr);
    pin->SetValueFromText("300");
    for (int i = 0; i < 8; ++i) note_on(200 + 300 * static_cast<std::uint32_t>(i), 48 + 3 * i);
    play_to(4096);
    EXPECT_EQ(main_engine()->voices.size(), 4u);
    EXPECT_EQ(main_engine()->polyphony, 4);

    dispatch(effMainsChanged, 0, 0);
    dispatch(effMainsChanged, 0, 1);
    ASSERT_NE(main_engine(), nullptr);
    EXPECT_EQ(main_engine()->polyphony, 200);
    EXPECT_EQ(main_engine()->voices.size(), 200u);
}

}  // namespace
}  // namespace tf
