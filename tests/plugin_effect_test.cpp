// The plug-in as a host sees it: the entry point and the AEffect record only,
// driven in-process with patches made by the document API.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/message_box.h"
#include "document/container.h"
#include "document/line.h"
#include "document/tessaform_doc.h"
#include "document/wiring.h"
#include "host/tf_vst.h"
#include "tests/support/plugin_fixture.h"

namespace tf {
namespace {

using plugin_test::PatchSpec;

using plugin_test::PluginEffect;


TEST_F(PluginEffect, HostAnsweringVersionZeroGetsNoEffect) {
    // version_answer is what the fixture's host returns for audioMasterVersion; with 0 the entry
    // point returns no effect.
    log.version_answer = 0;
    EXPECT_EQ(open(), nullptr);
}

TEST_F(PluginEffect, HostAnsweringAnyVersionGetsOne) {
    log.version_answer = 2;
    ASSERT_NE(open(), nullptr);
    // audioMasterVersion is the first call the plug-in makes to its host.
    EXPECT_EQ(log.opcodes.front(), audioMasterVersion);
}

TEST_F(PluginEffect, RecordDescribesThePatch) {
    PatchSpec layout;
    layout.audio_inputs = 2;
    layout.audio_outputs = 3;
    layout.plugin_id = "AbCd";
    layout.plugin_flags = PF_SYNTH;
    ASSERT_NE(open(layout), nullptr);
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 3);
    EXPECT_EQ(effect->numParams, 0);
    EXPECT_EQ(effect->numPrograms, 1);
    // uniqueID packs the four characters of plugin_id as vst_four_cc does.
    EXPECT_EQ(effect->uniqueID, vst_four_cc('A', 'b', 'C', 'd'));
    EXPECT_EQ(effect->version, 1);
    EXPECT_EQ(effect->ioRatio, 1.0f);
    // Besides editor, process replacing, chunks and mono, PF_SYNTH adds effFlagsIsSynth and turns
    // the category into kPlugCategSynth.
    EXPECT_EQ(effect->flags,
              effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsCanMono | effFlagsIsSynth);
    EXPECT_EQ(dispatch(effGetPlugCategory), kPlugCategSynth);
    // During open the plug-in asks the host for idle calls with audioMasterNeedIdle.
    EXPECT_NE(std::find(log.opcodes.begin(), log.opcodes.end(), audioMasterNeedIdle), log.opcodes.end());
}

TEST_F(PluginEffect, HostModulesAreAddedAndWiredToTheMainContainer) {
    PatchSpec layout;
    layout.audio_inputs = 2;
    layout.audio_outputs = 3;
    layout.midi_in = true;
    layout.midi_through = false;
    ASSERT_NE(open(layout), nullptr);
    CContainer& root = *object().app().document()->root();
    // find returns the root's first child of the named type, cast to CUG, or null.
    auto find = [&](const char* type) -> CUG* {
        for (const auto& child : root.children)
            if (child->type_name() == type) return dynamic_cast<CUG*>(child.get());
        return nullptr;
    };
    CUG* in = find("VST Input");
    CUG* out = find("VST Output");
    ASSERT_TRUE(in && out);
    // audio_pins counts the module's "Audio" pins, split into wired and spare ones.
    auto audio_pins = [](const CUG& m) {
        int wired = 0, spare = 0;
        for (const auto& p : m.pins) {
            if (p->name() != "Audio") continue;
            (is_spare(*p) ? spare : wired) += 1;
        }
        return std::pair(wired, spare);
    };
    // Two inputs and three outputs give two and three wired audio pins, and each module keeps one
    // spare pin beyond them.
    EXPECT_EQ(audio_pins(*in), std::pair(2, 1));
    EXPECT_EQ(audio_pins(*out), std::pair(3, 1));
    CPlug2* midi_out = find_pin_by_name(*in, "MIDI Out");
    ASSERT_NE(midi_out, nullptr);
    ASSERT_EQ(midi_out->connections.size(), 1u);
    // The input module's MIDI Out has one connection, whose other end sits on the main container
    // with MIDI data type; with midi_through false the output module's MIDI In stays unconnected.
    CPlug2* main_end = midi_out->connections[0]->other_end(midi_out);
    ASSERT_NE(main_end, nullptr);
    EXPECT_EQ(main_end->owner, object().main());
    EXPECT_EQ(main_end->data_type(), PT_MIDI);
    EXPECT_TRUE(find_pin_by_name(*out, "MIDI In")->connections.empty());
}

TEST_F(PluginEffect, ShortPluginIdIsPaddedWithSpaces) {
    PatchSpec layout;
    layout.plugin_id = "";
    ASSERT_NE(open(layout), nullptr);
    // An empty id is padded with four spaces of 0x20 each, giving 0x20202020; without PF_SYNTH the
    // category is unknown.
    EXPECT_EQ(effect->uniqueID, 0x20202020);
    EXPECT_EQ(dispatch(effGetPlugCategory), kPlugCategUnknown);
}

struct ProgramCase {
    bool patch_select;
    bool ignore_program_change;
    std::int32_t program_count;
    std::int32_t expected;
};

class PluginPrograms : public PluginEffect, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(PluginPrograms, CountFollowsPatchSelect) {
    PatchSpec layout;
    layout.patch_select = GetParam().patch_select;
    layout.ignore_program_change = GetParam().ignore_program_change;
    layout.program_count = GetParam().program_count;
    ASSERT_NE(open(layout), nullptr);
    EXPECT_EQ(effect->numPrograms, GetParam().expected);
}

// With patch_select off, numPrograms is 1 whatever program_count says; with it on, numPrograms is
// program_count, here 64 or 16.
INSTANTIATE_TEST_SUITE_P(Cases, PluginPrograms,
                         ::testing::Values(ProgramCase{false, false, 64, 1}, ProgramCase{true, false, 64, 64},
                                           ProgramCase{true, false, 16, 16}));

TEST_F(PluginEffect, ProgramsOutsideTheCountAreIgnored) {
    PatchSpec layout;
    layout.patch_select = true;
    layout.program_count = 4;
    ASSERT_NE(open(layout), nullptr);
    // Index 2 has the default name "Patch   3", one more than the index.
    EXPECT_EQ(text(effGetProgramNameIndexed, 2), "Patch   3");  // the default name counts from 1
    dispatch(effSetProgram, 0, 3);
    EXPECT_EQ(dispatch(effGetProgram), 3);
    // 4 is one past the last of the four programs and -1 lies below the first; neither changes the
    // current program from 3.
    dispatch(effSetProgram, 0, 4);
    dispatch(effSetProgram, 0, -1);
    EXPECT_EQ(dispatch(effGetProgram), 3);
    char name[24] = "Lead";
    dispatch(effSetProgramName, 0, 0, name);
    EXPECT_EQ(text(effGetProgramName), "Lead");
    // The current program's name "Lead" ends up at index 1 as "(Copy 1) Lead".
    EXPECT_EQ(dispatch(effCopyProgram, 1), 1);
    EXPECT_EQ(text(effGetProgramNameIndexed, 1), "(Copy 1) Lead");
    // An index far past the count reads an empty name.
    EXPECT_EQ(text(effGetProgramNameIndexed, 500), "");
}

TEST_F(PluginEffect, EffectNameGetsTheSuffixUnlessOwnNames) {
    PatchSpec layout;
    layout.title = "Twenty-five characters!!!";
    ASSERT_EQ(layout.title.size(), 25u);
    ASSERT_NE(open(layout), nullptr);
    const std::string name = text(effGetEffectName);
    // The suffixed name with its terminating zero fits the interface's 32 bytes.
    EXPECT_EQ(name, layout.title.substr(0, 19) + " - Tessaform");
    EXPECT_LE(name.size(), kVstMaxEffectNameLen - 1);
    EXPECT_EQ(text(effGetVendorString), std::string("Tessaform ") + TfVst::maker_address);
    EXPECT_EQ(text(effGetProductString), "");
    EXPECT_EQ(dispatch(effGetVendorVersion), 1);
}

TEST_F(PluginEffect, OwnNamesAreCutTo31Characters) {
    PatchSpec layout;
    layout.title = std::string(40, 'N');
    // PF_OWN_NAMES drops the suffix: the 40-character title is cut to 31, and the vendor string is
    // the patch's vendor_name.
    layout.plugin_flags = PF_OWN_NAMES;
    layout.vendor_name = "Somebody";
    ASSERT_NE(open(layout), nullptr);
    EXPECT_EQ(text(effGetEffectName), std::string(31, 'N'));
    EXPECT_EQ(text(effGetVendorString), "Somebody");
}

TEST_F(PluginEffect, CanDoComparesTheWholeText) {
    PatchSpec layout;
    layout.midi_in = true;
    layout.midi_through = false;
    ASSERT_NE(open(layout), nullptr);
    struct Case {
        const char* text;
        intptr_t answer;
    } cases[] = {{"receiveVstMidiEvent", 1}, {"sendVstMidiEvent", -1},     {"sendVstTimeInfo", -1},
                 {"receiveVstMidiEventX", 0}, {"receiveVstMidiEven", 0}, {"", 0},
                 {"bypass", 0}};
    // Texts are compared whole: one character more or less, the empty text and an unknown text
    // each answer 0, and so does a null text.
    for (const Case& c : cases)
        EXPECT_EQ(dispatch(effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << c.text;
    EXPECT_EQ(dispatch(effCanDo, 0, 0, nullptr), 0);
}

TEST_F(PluginEffect, CanDoFollowsMidiPinsAndTimeFlag) {
    PatchSpec layout;
    layout.plugin_flags = PF_SENDS_TIME_INFO;
    ASSERT_NE(open(layout), nullptr);
    // With PF_SENDS_TIME_INFO and the layout's default MIDI pins, both texts answer 1.
    EXPECT_EQ(dispatch(effCanDo, 0, 0, const_cast<char*>("sendVstMidiEvent")), 1);
    EXPECT_EQ(dispatch(effCanDo, 0, 0, const_cast<char*>("sendVstTimeInfo")), 1);
}

// Hosts decide on the event and time-info texts whether to send MIDI, expect
// MIDI back and fill in time info; each answer follows the patch.
TEST_F(PluginEffect, CanDoAnswersTheHostsEventAndTimeQuestionsFromThePatch) {
    struct Layout {
        bool midi_in, midi_through;
        std::int32_t flags;
        intptr_t receive, send, time;
    } layouts[] = {{true, false, 0, 1, -1, -1},
                   {false, false, 0, -1, -1, -1},
                   {true, true, PF_SENDS_TIME_INFO, 1, 1, 1}};
    for (const Layout& l : layouts) {
        PatchSpec layout;
        layout.midi_in = l.midi_in;
        layout.midi_through = l.midi_through;
        layout.plugin_flags = l.flags;
        ASSERT_NE(open(layout), nullptr);
        const auto ask = [this](const char* text) { return dispatch(effCanDo, 0, 0, const_cast<char*>(text)); };
        SCOPED_TRACE(::testing::Message() << "MIDI in " << l.midi_in << ", MIDI out " << l.midi_through);
        EXPECT_EQ(ask("receiveVstEvents"), l.receive);
        EXPECT_EQ(ask("receiveVstMidiEvent"), l.receive);
        EXPECT_EQ(ask("sendVstEvents"), l.send);
        EXPECT_EQ(ask("sendVstMidiEvent"), l.send);
        EXPECT_EQ(ask("receiveVstTimeInfo"), l.time);
        EXPECT_EQ(ask("sendVstTimeInfo"), l.time);
        // Each round opens a new effect, so the previous one is closed first.
        close();
    }
}

struct PinCase {
    int outputs;
    std::int32_t flags;
    std::int32_t expected_pin_flags;
};

class PluginOutputPins : public PluginEffect, public ::testing::WithParamInterface<PinCase> {};

TEST_P(PluginOutputPins, StereoOnlyForEvenCounts) {
    PatchSpec layout;
    layout.audio_outputs = GetParam().outputs;
    layout.plugin_flags = GetParam().flags;
    ASSERT_NE(open(layout), nullptr);
    for (int i = 0; i < GetParam().outputs; ++i) {
        VstPinProperties p;
        // Filling the struct with 0x55 first shows that every checked field was written by the
        // call rather than left over from before.
        std::memset(&p, 0x55, sizeof p);
        ASSERT_EQ(dispatch(effGetOutputProperties, i, 0, &p), 1);
        EXPECT_EQ(p.flags, GetParam().expected_pin_flags) << i;
        EXPECT_EQ(p.arrangementType, 0);
        EXPECT_LT(std::strlen(p.shortLabel), 8u);
    }
    VstPinProperties none;
    // Index outputs + 1 lies past the end and -1 before the start; both answer 0, and input
    // properties answer 0 even for index 0.
    EXPECT_EQ(dispatch(effGetOutputProperties, GetParam().outputs + 1, 0, &none), 0);
    EXPECT_EQ(dispatch(effGetOutputProperties, -1, 0, &none), 0);
    EXPECT_EQ(dispatch(effGetInputProperties, 0, 0, &none), 0);
}

// Stereo is flagged only with PF_STEREO_OUTS and an even count: 2 and 4 outputs get
// kVstPinIsStereo, 1 and 3 do not, and neither do 2 without the flag.
INSTANTIATE_TEST_SUITE_P(Cases, PluginOutputPins,
                         ::testing::Values(PinCase{3, PF_STEREO_OUTS, kVstPinIsActive},
                                           PinCase{2, PF_STEREO_OUTS, kVstPinIsActive | kVstPinIsStereo},
                                           PinCase{4, PF_STEREO_OUTS, kVstPinIsActive | kVstPinIsStereo},
                                           PinCase{1, PF_STEREO_OUTS, kVstPinIsActive},
                                           PinCase{2, 0, kVstPinIsActive}));

TEST_F(PluginEffect, ParameterCallsWithoutParametersAreHarmless) {
    ASSERT_NE(open(), nullptr);
    // Indices -1, 0, 1 and 1000 are all out of range for a patch without parameters.
    for (int index : {-1, 0, 1, 1000}) {
        EXPECT_EQ(text(effGetParamName, index), "");
        EXPECT_EQ(text(effGetParamDisplay, index), "");
        EXPECT_EQ(text(effGetParamLabel, index), "");
        EXPECT_EQ(dispatch(effCanBeAutomated, index), 0);
        effect->setParameter(effect, index, 0.5f);
        EXPECT_EQ(effect->getParameter(effect, index), 0.0f);
    }
    void* chunk = nullptr;  // without parameters the chunk still holds the program names
    EXPECT_GT(dispatch(effGetChunk, 0, 0, &chunk), 0);
    EXPECT_NE(chunk, nullptr);
    char bytes[16] = {};
    // A 16-byte zero chunk set as a program chunk (index 1) is refused with 0.
    EXPECT_EQ(dispatch(effSetChunk, 1, sizeof bytes, bytes), 0);
    EXPECT_EQ(dispatch(effString2Parameter, 0, 0, bytes), 0);
}

TEST_F(PluginEffect, FixedAnswers) {
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(dispatch(effIdentify), vst_four_cc('N', 'v', 'E', 'f'));
    EXPECT_EQ(dispatch(effGetVstVersion), 2300);
    EXPECT_EQ(dispatch(effKeysRequired), 1);
    EXPECT_EQ(dispatch(effGetCurrentMidiProgram), -1);
    // effSetTotalSampleToProcess echoes back the value it is given.
    EXPECT_EQ(dispatch(effSetTotalSampleToProcess, 0, 777), 777);
    EXPECT_EQ(dispatch(effGetNumProgramCategories), 1);
    EXPECT_EQ(dispatch(effConnectInput), 1);
    EXPECT_EQ(dispatch(effGetVu), 0);
    EXPECT_EQ(dispatch(effEditGetRect), 0);
    EXPECT_EQ(dispatch(effEditOpen), 0);
    void* in = reinterpret_cast<void*>(1);
    void* out = reinterpret_cast<void*>(1);
    // Both arrangement pointers start out non-null, and the call sets each to null while answering
    // 0.
    EXPECT_EQ(dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out), 0);
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(out, nullptr);
    // Unhandled opcodes, including 77, 1000 and a negative one, all answer 0.
    for (std::int32_t op : std::initializer_list<std::int32_t>{effEditDraw, effEditMouse, effEditKey, effEditTop, effEditSleep, effStartProcess,
                            effStopProcess, effSetBypass, effGetTailSize, effBeginSetProgram, effEndSetProgram, 77,
                            1000, -3})
        EXPECT_EQ(dispatch(op), 0) << op;
}

TEST_F(PluginEffect, OpcodesInOddOrders) {
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(dispatch(effIdentify), vst_four_cc('N', 'v', 'E', 'f'));
    EXPECT_EQ(dispatch(effGetPlugCategory), kPlugCategUnknown);
    // Block size and sample rate arrive before effOpen, and resume and suspend each arrive twice;
    // processing must still pass audio through.
    dispatch(effSetBlockSizeAndSampleRate, 0, 128, nullptr, 48000.0f);
    dispatch(77, 0, 0);  // the later revision's process-precision opcode: unknown here, answered 0
    dispatch(effOpen);
    dispatch(effStartProcess);
    dispatch(effMainsChanged, 0, 1);
    dispatch(effMainsChanged, 0, 1);  // resumed twice
    Buffers b(2, 2, 128);
    run(b, 128);
    // With the default patch, the first output channel equals the first input after one 128-sample
    // block.
    EXPECT_EQ(b.out[0], b.in[0]);
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    dispatch(effMainsChanged, 0, 0);  // suspended twice
}

}  // namespace
}  // namespace tf
