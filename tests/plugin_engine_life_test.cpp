// What lives across the engine's stops and starts: the shared lookup tables
// the application holds, and settings that take effect at the next start.

#include <gtest/gtest.h>

#include "engine/lookup_table.h"
#include "tests/support/plugin_fixture.h"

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

}  // namespace
}  // namespace tf
