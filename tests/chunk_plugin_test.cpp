// Chunks through the AEffect record, as a host stores and restores a
// plug-in's state: into a fresh instance, one program at a time, and while
// the engine runs.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/message_box.h"
#include "tests/support/audio_measure.h"
#include "tests/support/param_host.h"

namespace tf {
namespace {

using param_test::ParamPatchSpec;
using param_test::PatchParamSpec;
using Bytes = std::vector<std::uint8_t>;

// The patch has five controls (Pitch, Cutoff, Drive, Wave, Label) and three patch parameters of
// float, enum and text kind. This gives the eight host parameters that the first test asserts.
ParamPatchSpec full_patch() {
    ParamPatchSpec layout;
    layout.pitch_slider = "Pitch";
    layout.sliders = {"Cutoff", "Drive"};
    layout.list_entry = "Wave";
    layout.text_entry = "Label";
    layout.text_value = "hello";
    layout.patch_params = {PatchParamSpec{.name = "Level", .value = "2.5"},
                         PatchParamSpec{.name = "Mode", .kind = PatchParamSpec::ENUM, .value = "1"},
                         PatchParamSpec{.name = "Sample", .kind = PatchParamSpec::TEXT, .value = "a.wav"}};
    return layout;
}

// A second plug-in instance of the same patch file, driven by its record.
class Instance {
public:
    // effect_ may be null if the patch fails to open, so callers check effect() before use.
    explicit Instance(const PatchOrigin& origin) : effect_(tessaform_main(param_test::param_host, origin)) {}
    // effClose is sent only for an effect that was created.
    ~Instance() {
        if (effect_) dispatch(effClose);
    }
    // Copies are deleted because two copies would both send effClose to the same effect.
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    AEffect* effect() const { return effect_; }
    // No null check is made here, so callers must have checked effect() first.
    intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
    }

private:
    AEffect* effect_;
};

// The host passes the address of a pointer that the plug-in sets to its own buffer. The bytes are
// copied at once. A null pointer or a size of zero or less gives an empty result.
Bytes get_chunk(AEffect* e, bool one_program) {
    void* data = nullptr;
    const auto size = e->dispatcher(e, effGetChunk, one_program ? 1 : 0, 0, &data, 0.0f);
    if (!data || size <= 0) return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return Bytes(bytes, bytes + size);
}

// The bytes are taken by value so that a mutable buffer can be handed over as the dispatcher's
// void pointer. The size goes in the value argument, and index 1 asks for one program.
intptr_t set_chunk(AEffect* e, Bytes bytes, bool one_program) {
    return e->dispatcher(e, effSetChunk, one_program ? 1 : 0, static_cast<intptr_t>(bytes.size()), bytes.data(), 0.0f);
}

// The zeroed 256-byte buffer ends any text that fits, so the result is everything up to the first
// NUL.
std::string text_of(AEffect* e, std::int32_t opcode, std::int32_t index) {
    char buffer[256] = {};
    e->dispatcher(e, opcode, index, 0, buffer, 0.0f);
    return buffer;
}

// What the host sees of the current program: every parameter's value and display.
std::vector<std::string> host_view(AEffect* e) {
    std::vector<std::string> view{text_of(e, effGetProgramName, 0)};
    for (std::int32_t i = 0; i < e->numParams; ++i)
        view.push_back(std::to_string(e->getParameter(e, i)) + " " + text_of(e, effGetParamDisplay, i));
    return view;
}

// There is at least one output and one input. All inputs share one silent buffer. Processing goes
// in pieces of at most 64 frames, the block size start sets, and only the first output channel is
// returned.
std::vector<float> play(AEffect* e, int frames) {
    std::vector<std::vector<float>> out(static_cast<std::size_t>(std::max(e->numOutputs, 1)),
                                        std::vector<float>(static_cast<std::size_t>(frames)));
    std::vector<float> in(static_cast<std::size_t>(frames));
    std::vector<float*> out_ptr, in_ptr;
    for (auto& c : out) out_ptr.push_back(c.data());
    for (int i = 0; i < std::max(e->numInputs, 1); ++i) in_ptr.push_back(in.data());
    for (int done = 0; done < frames; done += 64) {
        const int n = std::min(64, frames - done);
        for (std::size_t c = 0; c < out.size(); ++c) out_ptr[c] = out[c].data() + done;
        e->processReplacing(e, in_ptr.data(), out_ptr.data(), n);
    }
    return out[0];
}

// This must run before play: sample rate 44100, block size 64, then mains on.
void start(AEffect* e) {
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    e->dispatcher(e, effSetBlockSize, 0, 64, nullptr, 0.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
}

class ChunkRecord : public param_test::ParamHost {
protected:
    // Gives every program its own values through the host's own calls. The
    // values are binary fractions, so a slider's value is exact too.
    void vary_programs() {
        for (std::int32_t p = 0; p < effect->numPrograms; ++p) {
            dispatch(effSetProgram, 0, p);
            char name[24];
            std::snprintf(name, sizeof name, "Sound %d", p);
            dispatch(effSetProgramName, 0, 0, name);
            for (std::int32_t i = 0; i < effect->numParams; ++i)
                effect->setParameter(effect, i, float((p * 7 + i * 3) % 16) / 16.0f);
        }
    }
};

TEST_F(ChunkRecord, AFreshInstanceRestoresEveryProgramAndSoundsTheSame) {
    ASSERT_NE(open(full_patch()), nullptr);
    ASSERT_EQ(effect->numPrograms, 16);
    ASSERT_EQ(effect->numParams, 8);  // three patch parameters, five controls
    vary_programs();
    dispatch(effSetProgram, 0, 5);
    // The bank is taken while program 5 is current. The fresh instance is then set to the same
    // program, and its bank must match byte for byte.
    const Bytes bank = get_chunk(effect, false);
    ASSERT_FALSE(bank.empty());
    const intptr_t program = dispatch(effGetProgram);

    Instance fresh(origin);
    ASSERT_NE(fresh.effect(), nullptr);
    AEffect* e = fresh.effect();
    Instance untouched(origin);
    // untouched shows that a new instance differs from the varied one, so the equality after
    // loading is not trivial.
    EXPECT_NE(host_view(untouched.effect()), host_view(effect));  // there is a state to restore
    {
        MessageCapture messages;
        EXPECT_EQ(set_chunk(e, bank, false), 0);
        EXPECT_TRUE(messages.empty());
    }
    fresh.dispatch(effSetProgram, 0, program);  // the host keeps the current program itself
    EXPECT_EQ(get_chunk(e, false), bank);

    // In every program, the host's view of the fresh instance must equal the original's, including
    // the indexed program name.
    for (std::int32_t p = 0; p < 16; ++p) {
        SCOPED_TRACE(p);
        dispatch(effSetProgram, 0, p);
        fresh.dispatch(effSetProgram, 0, p);
        EXPECT_EQ(host_view(e), host_view(effect));
        EXPECT_EQ(text_of(e, effGetProgramNameIndexed, p), "Sound " + std::to_string(p));
    }
    dispatch(effSetProgram, 0, 5);
    fresh.dispatch(effSetProgram, 0, 5);
    untouched.dispatch(effSetProgram, 0, 5);
    start(effect);
    start(e);
    start(untouched.effect());
    // The restored instance must sound sample-identical to the original and differ from an
    // untouched one, and the signal must be non-silent.
    const std::vector<float> a = play(effect, 4096), b = play(e, 4096), c = play(untouched.effect(), 4096);
    EXPECT_GT(test::rms(a), 0.01);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(ChunkRecord, AProgramChunkOfProgramSevenLoadsIntoProgramTwo) {
    ASSERT_NE(open(full_patch()), nullptr);
    vary_programs();
    dispatch(effSetProgram, 0, 7);
    const std::vector<std::string> seven = host_view(effect);
    const Bytes chunk = get_chunk(effect, true);

    Instance other(origin);
    AEffect* e = other.effect();
    // Program 7 of the other instance is recorded first, so the check after loading can show it
    // was not overwritten.
    other.dispatch(effSetProgram, 0, 7);
    const std::vector<std::string> other_seven = host_view(e);
    other.dispatch(effSetProgram, 0, 2);
    EXPECT_EQ(set_chunk(e, chunk, true), 0);
    EXPECT_EQ(host_view(e), seven);  // program 2 now holds what program 7 held
    other.dispatch(effSetProgram, 0, 7);
    EXPECT_EQ(host_view(e), other_seven);
}

TEST_F(ChunkRecord, SettingChunksWhileTheEngineRunsIsHarmlessAndHeard) {
    ParamPatchSpec layout = full_patch();
    layout.pitch_value = 6.0;  // 880 Hz
    ASSERT_NE(open(layout), nullptr);
    // The bank holds the 880 Hz pitch. It then goes to an instance of a patch file with the 440 Hz
    // pitch, which is already playing.
    const Bytes bank = get_chunk(effect, false);

    layout.pitch_value = 5.0;  // 440 Hz
    plugin_test::TempFolder other_folder;
    const PatchOrigin other_origin =
        plugin_test::write_data_file_origin(other_folder, "params", param_test::make_param_patch(layout));
    Instance running(other_origin);
    AEffect* e = running.effect();
    start(e);
    EXPECT_NEAR(test::zero_crossing_frequency(play(e, 8192), 44100.0), 440.0, 2.0);
    MessageCapture messages;
    // Repeated loads, a bank cut to 40 bytes and 300 bytes of 0xFF given as one program must each
    // return 0 without a message.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(set_chunk(e, bank, false), 0);
    EXPECT_EQ(set_chunk(e, Bytes(bank.begin(), bank.begin() + 40), false), 0);  // cut short: ignored from there
    EXPECT_EQ(set_chunk(e, Bytes(300, 0xFF), true), 0);
    EXPECT_TRUE(messages.empty());
    play(e, 4096);  // the slider glides to its new value
    // After the glide, the pitch heard is the bank's 880 Hz. After an idle call, the saved bank
    // equals the loaded one, so the cut and garbage loads left it intact.
    EXPECT_NEAR(test::zero_crossing_frequency(play(e, 8192), 44100.0), 880.0, 4.0);
    running.dispatch(effIdle);
    EXPECT_EQ(get_chunk(e, false), bank);
}

TEST_F(ChunkRecord, AChunkFromAnotherPatchLoadsWhatMatchesAndSaysTheRestWasNotLoaded) {
    ParamPatchSpec small;
    small.sliders = {"Cutoff"};
    // The small patch's Cutoff is 1.0. The big patch starts both sliders at 9.0, so any value
    // taken from the chunk shows.
    small.sliders[0].value = 1.0;
    ASSERT_NE(open(small), nullptr);
    const Bytes from_small = get_chunk(effect, false);
    close();

    ParamPatchSpec big = small;
    big.sliders = {"Cutoff", "Drive"};
    big.sliders[0].value = 9.0;
    big.sliders[1].value = 9.0;
    plugin_test::TempFolder other_folder;
    Instance other(plugin_test::write_data_file_origin(other_folder, "params", param_test::make_param_patch(big)));
    AEffect* e = other.effect();
    {
        MessageCapture messages;  // every stored control exists: nothing to say
        // Every control stored in the small chunk exists in the big patch, so no message is shown.
        // Drive, which the chunk lacks, keeps its own value.
        set_chunk(e, from_small, false);
        EXPECT_TRUE(messages.empty());
    }
    EXPECT_EQ(text_of(e, effGetParamDisplay, 0).substr(0, 3), "1.0");  // Cutoff
    EXPECT_EQ(text_of(e, effGetParamDisplay, 1).substr(0, 3), "9.0");  // Drive kept its value

    // The other way round, the stored Drive has no counterpart.
    const Bytes from_big = get_chunk(e, false);
    Instance small_again(origin);
    MessageCapture messages;
    set_chunk(small_again.effect(), from_big, false);
    // Drive has no counterpart in the small patch, which gives the single message.
    EXPECT_EQ(messages.messages(), std::vector<std::string>{"Some parameters could not be loaded"});
}

// A host without an editor open sends no idle calls: what it automated on
// its audio thread, and what the engine has not yet told the editor, must
// still be in the state it saves, and must not land in another program or
// over a chunk it loads afterwards.
class ChunkWithoutIdle : public ChunkRecord {
protected:
    // index_of gives a negative index for a missing name, which the assertions reject. The engine
    // is started so that play can run.
    void SetUp() override {
        ASSERT_NE(open(full_patch()), nullptr);
        pitch = index_of("Pitch");
        level = index_of("Level");
        cutoff = index_of("Cutoff");
        ASSERT_GE(pitch, 0);
        ASSERT_GE(level, 0);
        ASSERT_GE(cutoff, 0);
        start(effect);
    }
    // On a thread of the host's own: Pitch and Level are automated and
    // processed; Cutoff is set last and not yet processed.
    void automate() {
        std::thread audio([this] {
            play(effect, 256);
            effect->setParameter(effect, pitch, 0.75f);
            effect->setParameter(effect, level, 0.25f);
            play(effect, 256);
            effect->setParameter(effect, cutoff, 0.125f);
        });
        audio.join();
    }
    std::int32_t pitch = -1, level = -1, cutoff = -1;
};

TEST_F(ChunkWithoutIdle, AutomatedValuesAreSavedAndRestored) {
    automate();
    const Bytes bank = get_chunk(effect, false);
    const Bytes program = get_chunk(effect, true);
    // Both the bank and the one-program chunk must carry all three automated values into a fresh
    // instance.
    for (const auto& [chunk, one] : {std::pair{bank, false}, std::pair{program, true}}) {
        Instance fresh(origin);
        AEffect* e = fresh.effect();
        ASSERT_EQ(set_chunk(e, chunk, one), 0);
        EXPECT_EQ(e->getParameter(e, pitch), 0.75f) << one;
        EXPECT_EQ(e->getParameter(e, level), 0.25f) << one;
        EXPECT_EQ(e->getParameter(e, cutoff), 0.125f) << one;
    }
}

TEST_F(ChunkWithoutIdle, AutomatedValuesStayInTheProgramTheyWereMadeIn) {
    // This is pitch in the starting program, read before automation. The checks below expect the
    // automation to stay in program 0.
    const float other_pitch = effect->getParameter(effect, pitch);
    automate();
    // Switching to program 3 and then playing and idling must not carry the automation there.
    // Returning to program 0 must bring back all three automated values.
    dispatch(effSetProgram, 0, 3);
    play(effect, 256);
    idle();
    EXPECT_EQ(effect->getParameter(effect, pitch), other_pitch);
    EXPECT_NE(effect->getParameter(effect, cutoff), 0.125f);
    dispatch(effSetProgram, 0, 0);
    EXPECT_EQ(effect->getParameter(effect, pitch), 0.75f);
    EXPECT_EQ(effect->getParameter(effect, level), 0.25f);
    EXPECT_EQ(effect->getParameter(effect, cutoff), 0.125f);
}

TEST_F(ChunkWithoutIdle, AChunkLoadedAfterAutomationIsNotOverwrittenByIt) {
    const Bytes saved = get_chunk(effect, false);
    const float saved_pitch = effect->getParameter(effect, pitch);
    const float saved_level = effect->getParameter(effect, level);
    automate();
    // The bank saved before automation is loaded. After processing and an idle call, the pending
    // automation must not overwrite it, and the saved chunk must again equal the one loaded.
    ASSERT_EQ(set_chunk(effect, saved, false), 0);
    play(effect, 256);
    idle();
    EXPECT_EQ(effect->getParameter(effect, pitch), saved_pitch);
    EXPECT_EQ(effect->getParameter(effect, level), saved_level);
    EXPECT_EQ(get_chunk(effect, false), saved);
}

}  // namespace
}  // namespace tf
