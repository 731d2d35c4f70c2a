// The host-call guarantees, over every example patch and the test patch of
// every module family: however a host cuts its process calls (random sizes,
// empty calls, single frames, calls longer than the declared block) the
// plug-in renders the same samples as with whole blocks, with notes, bends,
// controllers, program changes and host automation in flight.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/control.h"
#include "document/module_factory.h"
#include "document/patch_text.h"
#include "document/tessaform_doc.h"
#include "host/classic_synth_patch.h"
#include "host/example_patch.h"
#include "host/vst_host.h"
#include "host/vst_render.h"
#include "tests/support/param_patches.h"
#include "tests/support/plugin_patches.h"

namespace tf {
namespace {

// One patch of the corpus: a name (letters and digits) and its archive.
struct CorpusPatch {
    // The name must be letters and digits because it becomes the gtest parameter name at
    // instantiation.
    std::string name;
    // The archive is built only when a test runs, in SetUp, not while the corpus is listed.
    std::function<std::vector<std::uint8_t>()> make;
    // Makes gtest print the patch name instead of the raw bytes of the struct.
    friend void PrintTo(const CorpusPatch& patch, std::ostream* os) { *os << patch.name; }
};

// Reads the whole file as binary and compiles it with the file's folder passed alongside. It
// throws if compiling fails and returns the written archive bytes.
std::vector<std::uint8_t> compiled_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto doc = compile_patch_text(text, std::filesystem::path(path).parent_path().string());
    if (!doc) throw std::runtime_error("cannot compile " + path);
    return doc->write();
}

// Keeps letters and digits and upper-cases the first of each run, so the stem "my-patch 2" traces
// to M, y, then P after '-', then "atch", then 2, giving "MyPatch2". The unsigned char casts keep
// isalnum and toupper defined for bytes above 127.
std::string identifier(const std::string& text) {
    std::string id;
    bool upper = true;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            id += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return id;
}

// Controls whose values differ from program to program, two of them heard,
// and a "Patch Select" that takes program changes from the host's MIDI.
std::vector<std::uint8_t> controls_patch() {
    param_test::ParamPatchSpec want;
    want.title = "Controls";
    want.sliders = {"Level", "Offset", "Unheard"};
    want.sliders[0].to_output = true;
    want.sliders[1].to_output = true;
    want.pitch_slider = "Pitch";
    want.list_entry = "Choice";
    want.midi_in = true;
    ExamplePatchSpec layout = param_test::param_patch_layout(want);
    // The layout's own filler is copied out first, because the replacement lambda calls it and
    // would otherwise call itself.
    const auto fill = layout.customise;
    layout.customise = [fill](CContainer& main) {
        fill(main);
        CUG* select = nullptr;
        CUG* through = nullptr;
        // Finds Patch Select and MIDI Through by title and fills every value of every control with
        // 1 + (p·7 + title length) mod 9. For "Level" (length 5), slot 0 gets 6.0 and slot 1 gets
        // 4.0.
        for (const auto& child : main.children) {
            auto* module = dynamic_cast<CUG*>(child.get());
            if (!module) continue;
            if (module->title == "Patch Select") select = module;
            if (module->title == "MIDI Through") through = module;
            if (auto* control = dynamic_cast<CControl*>(module))
                for (std::size_t p = 0; p < control->double_values.size(); ++p)
                    control->double_values[p] = 1.0 + static_cast<double>((p * 7 + module->title.size()) % 9);
        }
        if (!select || !through) throw std::runtime_error("no Patch Select or MIDI Through");
        // Joining MIDI Through to Patch Select's MIDI input lets the host's program changes select
        // programs.
        example_join(example_pin(*through, "Out"), example_pin(*select, "MIDI In"));
    };
    return make_example_patch(layout);
}

// What feeds an input of a module under test.
enum class Feed {
    tone,     // a saw "Oscillator" at the note's pitch
    control,  // a "Slider", moved by host automation
    gate,     // the note's gate
    pitch,    // the note's pitch
};

struct FamilyModule {
    std::string type;
    std::vector<std::pair<std::string, Feed>> inputs;
    std::string output;  // heard on an audio output of its own
};

// A module family's patch: a "Midi to CV" with its notes, a tone and a
// control, and the family's modules fed from them.
// `note_settings`: values for pins of the "Midi to CV".
std::vector<std::uint8_t> family_patch(const std::string& title, const std::vector<FamilyModule>& modules,
                                       const std::vector<std::pair<std::string, std::string>>& note_settings = {}) {
    ExamplePatchSpec layout;
    layout.title = title;
    layout.audio_inputs = 0;
    layout.audio_outputs = 0;
    layout.midi_through = false;
    layout.customise = [modules, note_settings](CContainer& main) {
        // The IO module and MIDI Through module must both exist, or the patch cannot be heard or
        // played.
        CUG* io = find_or_create_io_module(main);
        CUG* through = nullptr;
        for (const auto& child : main.children)
            if (auto* module = dynamic_cast<CUG*>(child.get()); module && module->title == "MIDI Through") through = module;
        if (!io || !through) throw std::runtime_error("no IO module or MIDI Through");
        CUG* notes = add_example_module(main, "Midi to CV", "Notes");
        // Each setting is written as pin text on Notes, such as Mono Mode "1" for the portamento
        // line.
        for (const auto& [pin, value] : note_settings) example_pin(*notes, pin).value_text = value;
        example_join(example_pin(*through, "Out"), example_pin(*notes, "MIDI In"));
        CUG* tone = add_example_module(main, "Oscillator", "Tone");
        example_join(example_pin(*notes, "Pitch"), example_pin(*tone, "Pitch"));
        auto* control = dynamic_cast<CControl*>(add_example_module(main, "Slider", "Control"));
        if (!control) throw std::runtime_error("a Slider is not a control");
        // Every slider value is set to 4.0 before host automation moves it.
        std::fill(control->double_values.begin(), control->double_values.end(), 4.0);
        // Feed::pitch breaks out of the switch to the shared return after it, which also covers
        // any other value.
        auto feed = [&](Feed f) -> CPlug2& {
            switch (f) {
                case Feed::tone: return example_pin(*tone, "Audio Out");
                case Feed::control: return example_pin(*control, "Signal Out");
                case Feed::gate: return example_pin(*notes, "Gate");
                case Feed::pitch: break;
            }
            return example_pin(*notes, "Pitch");
        };
        // Each module is titled by its type, fed as listed, and joined to a spare IO pin so it is
        // heard on an output of its own.
        for (const FamilyModule& m : modules) {
            CUG* made = add_example_module(main, m.type, m.type);
            for (const auto& [pin, from] : m.inputs) example_join(feed(from), example_pin(*made, pin));
            example_join(example_pin(*made, m.output), example_spare_pin(*io));
        }
    };
    return make_example_patch(layout);
}

ClassicSynthSpec sine_synth_long_release() {
    ClassicSynthSpec layout;
    layout.waveform = "0";
    // The chord holds up to five notes (57, 64, 69, 76 and 0) against three voices, so voices are
    // stolen.
    layout.polyphony = "3";  // the chord steals
    layout.attack = "2";
    layout.release = "6";
    return layout;
}

// Every example patch, then one line per module family.
std::vector<CorpusPatch> corpus() {
    std::vector<CorpusPatch> list;
    std::vector<std::filesystem::path> texts;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TF_SOURCE_DIR) + "/examples"))
        if (entry.path().extension() == ".txt") texts.push_back(entry.path());
    // Directory order is unspecified, so the paths are sorted to keep the parameter list the same
    // from run to run.
    std::sort(texts.begin(), texts.end());
    for (const auto& path : texts)
        list.push_back({"Example" + identifier(path.stem().string()), [p = path.string()] { return compiled_text(p); }});

    // Notes, oscillators, envelopes, VCA, filters, voices.
    list.push_back({"ClassicSynth", [] { return make_classic_synth_patch(); }});
    list.push_back({"ClassicSynthSineStealing", [] { return make_classic_synth_patch(sine_synth_long_release()); }});
    // Controls, patch parameters, programs.
    list.push_back({"Controls", controls_patch});
    list.push_back({"Filters", [] {
                        return family_patch("Filters", {{"SV Filter", {{"Signal", Feed::tone}, {"Pitch", Feed::control}}, "Band Pass"},
                                                        {"1 Pole LP", {{"Signal", Feed::tone}, {"Pitch", Feed::control}}, "Output"},
                                                        {"1 Pole HP", {{"Signal", Feed::tone}}, "Output"},
                                                        {"All Pass", {{"Signal", Feed::tone}, {"Pitch", Feed::pitch}}, "Output"},
                                                        {"Parametric EQ", {{"Signal", Feed::tone}, {"Pitch", Feed::control}}, "Output"},
                                                        {"Moog Filter", {{"Signal", Feed::tone}}, "Output"}});
                    }});
    list.push_back({"Envelopes", [] {
                        return family_patch("Envelopes", {{"ADSR", {{"Gate", Feed::gate}, {"Decay", Feed::control}}, "Signal Out"},
                                                          {"8 Stage Env", {{"Gate", Feed::gate}}, "Signal Out"},
                                                          {"Multistage Env", {{"Gate", Feed::gate}}, "Signal Out"}});
                    }});
    list.push_back({"LevelAndShaping", [] {
                        return family_patch("Level", {{"VCA", {{"Signal", Feed::tone}, {"Volume", Feed::control}}, "Output"},
                                                      {"Pan", {{"Input", Feed::tone}, {"Pan", Feed::control}}, "Left Out"},
                                                      {"Clipper", {{"Signal In", Feed::tone}, {"Hi Limit", Feed::control}}, "Signal Out"},
                                                      {"Comparator", {{"Input A", Feed::tone}, {"Input B", Feed::control}}, "Output"},
                                                      {"Sample and Hold", {{"Audio", Feed::tone}, {"Hold", Feed::gate}}, "Output"},
                                                      {"Peak Follower", {{"Signal in", Feed::tone}}, "Signal Out"},
                                                      {"Monostable", {{"Signal in", Feed::gate}}, "Signal Out"}});
                    }});
    list.push_back({"Oscillators", [] {
                        return family_patch("Oscillators",
                                            {{"Phase Dist Osc", {{"Pitch", Feed::pitch}, {"Modulation Depth", Feed::control}}, "Audio Out"},
                                             {"Oscillator", {{"Pitch", Feed::pitch}, {"Phase Mod", Feed::tone}, {"PM Depth", Feed::control}}, "Audio Out"},
                                             {"Oscillator", {{"Pitch", Feed::control}, {"Sync", Feed::tone}}, "Audio Out"}});
                    }});
    list.push_back({"MonoPortamento", [] {
                        return family_patch("Mono", {{"VCA", {{"Signal", Feed::tone}, {"Volume", Feed::gate}}, "Output"}},
                                            {{"Mono Mode", "1"}, {"Portamento Time", "3"}});
                    }});
    list.push_back({"LogicAndCounters", [] {
                        return family_patch("Logic", {{"AND Gate", {{"Input", Feed::gate}, {"Input", Feed::tone}}, "Output"},
                                                      {"NOT Gate", {{"Signal in", Feed::tone}}, "Signal Out"},
                                                      {"Binary Counter", {{"Clock", Feed::tone}}, "B1"}});
                    }});
    // Host audio and MIDI through, adders, a free-running oscillator.
    list.push_back({"PassThroughWithTone", [] {
                        ExamplePatchSpec layout;
                        layout.tone = true;
                        return make_example_patch(layout);
                    }});
    return list;
}

constexpr int kBlock = 512;
// 30000 frames is 58 whole blocks of 512 (29696) plus 304, so the run also ends on a partial
// block.
constexpr std::int64_t kFrames = 30000;

std::vector<TimedMidiMessage> played_midi() {
    std::vector<TimedMidiMessage> midi;
    auto add = [&](std::int64_t at, std::uint8_t status, std::uint8_t d1, std::uint8_t d2) {
        TimedMidiMessage m;
        m.sample = at;
        m.bytes[0] = status;
        m.bytes[1] = d1;
        m.bytes[2] = d2;
        midi.push_back(m);
    };
    // A chord with notes on and just across engine-block edges, note 0 among them.
    add(100, 0x90, 57, 100);
    add(1003, 0x90, 64, 90);
    // 2047 and 2048 sit on either side of the edge at 4 × 512 = 2048.
    add(2047, 0x90, 69, 80);
    add(2048, 0x90, 76, 70);
    add(2300, 0x90, 0, 60);
    // 3071 is the last sample before the edge at 3072 = 6 × 512.
    add(3071, 0x99, 36, 110);      // General MIDI drums on channel 10: kick,
    add(3200, 0x89, 36, 0);
    add(4000, 0xE0, 0x00, 0x50);  // bend up, then back
    // 4095 is the last sample before 4096 = 8 × 512.
    add(4095, 0x99, 38, 100);      // snare across a block edge,
    add(4500, 0x89, 38, 0);
    // Controller 1 is moved, and the hi-hat follows one sample later.
    add(6100, 0xB0, 1, 90);
    add(6101, 0x99, 42, 90);       // closed hi-hat
    add(6200, 0x89, 42, 0);
    add(7000, 0xC0, 3, 0);         // program change
    // 0x40 in the high byte is the bend centre, so this returns the bend to rest.
    add(8200, 0xE0, 0x00, 0x40);
    add(9000, 0x80, 64, 0);
    add(9500, 0x90, 64, 100);      // again during its release
    add(11000, 0xB0, 64, 127);     // sustain pedal
    add(12000, 0x80, 57, 0);
    add(12001, 0x80, 69, 0);
    add(14000, 0xB0, 64, 0);
    add(16000, 0xC0, 1, 0);
    add(16500, 0x80, 76, 0);
    // Two note offs fall on the same sample.
    add(16500, 0x80, 64, 0);
    add(16700, 0x80, 0, 0);
    add(21000, 0x90, 60, 100);     // after the voices went quiet
    add(21003, 0x90, 67, 100);
    add(26000, 0x80, 60, 0);
    add(26000, 0x80, 67, 0);
    return midi;
}

// Moves the first host parameters at samples that fall inside engine blocks.
std::vector<TimedParameterChange> automation(int parameters) {
    std::vector<TimedParameterChange> changes;
    // At most six parameters are moved. Parameter i changes at 3001 + 1311·i to (0.37·(i+1)) mod
    // 1, giving 0.37, 0.74, then 0.11 for i = 2, and later at 18007 + 733·i to 0.8.
    const int moved = std::min(parameters, 6);
    for (int i = 0; i < moved; ++i) {
        changes.push_back({3001 + 1311 * i, i, std::fmod(0.37f * static_cast<float>(i + 1), 1.0f)});
        changes.push_back({18007 + 733 * i, i, 0.8f});
    }
    // The changes are built per parameter, not in time order, so they are sorted by sample.
    // stable_sort keeps equal samples in insertion order.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TimedParameterChange& a, const TimedParameterChange& b) { return a.sample < b.sample; });
    return changes;
}

// The flags and seed are passed straight into the render settings to choose how the host calls are
// cut.
struct Split {
    const char* what;
    bool random;
    bool mixed;
    std::uint32_t seed;
};

class HostCallGuarantees : public ::testing::TestWithParam<CorpusPatch> {
protected:
    // The patch is built once per test from its corpus entry.
    void SetUp() override { patch = GetParam().make(); }

    PlanarAudio render(const Split& split) {
        plugin_test::TempFolder folder;
        // The patch is written as a data file in a temporary folder and set as the entry's origin
        // before the host loads the plug-in under the test's name.
        plugin_test::set_entry_origin(plugin_test::write_data_file_origin(folder, "corpus", patch));
        auto host = VstHost::from_entry(plugin_test::test_entry, GetParam().name);
        VstRenderSettings s;
        s.block_size = kBlock;
        s.frames = kFrames;
        s.random_split = split.random;
        s.mixed_sizes = split.mixed;
        s.split_seed = split.seed;
        // Automation is sized by the plug-in's own parameter count, so a patch with fewer
        // parameters gets fewer moved.
        s.automation = automation(host->num_params());
        PlanarAudio input(2, std::vector<float>(static_cast<std::size_t>(kFrames)));
        for (std::size_t i = 0; i < input[0].size(); ++i) {
            // Channel 0 is a sine and channel 1 a ramp with a period of 300 samples, running from
            // −0.5 at sample 0 to 0.0 at sample 150.
            input[0][i] = 0.5f * std::sin(0.013f * static_cast<float>(i));
            input[1][i] = static_cast<float>(i % 300) / 300.0f - 0.5f;
        }
        // The MIDI, input and automation are the same for every split, so only the cutting of host
        // calls differs between renders.
        return render_through_plugin(*host, s, played_midi(), input);
    }

    std::vector<std::uint8_t> patch;
};

TEST_P(HostCallGuarantees, AnyCutOfTheHostCallsGivesTheSamplesOfWholeBlocks) {
    // The reference render uses whole blocks, with no randomness and seed 0.
    const PlanarAudio whole = render({"whole blocks", false, false, 0});
    ASSERT_FALSE(whole.empty());
    bool sounds = false;
    for (const auto& channel : whole)
        sounds = sounds || std::any_of(channel.begin(), channel.end(), [](float v) { return v != 0.0f; });
    // A silent reference would make every comparison below pass trivially.
    EXPECT_TRUE(sounds) << "a patch that stays silent proves nothing";
    // One purely random cut with seed 5 and four mixed-size cuts with seeds 1 to 4.
    for (const Split& split : {Split{"random sizes", true, false, 5}, Split{"mixed sizes", true, true, 1},
                               Split{"mixed sizes", true, true, 2}, Split{"mixed sizes", true, true, 3},
                               Split{"mixed sizes", true, true, 4}}) {
        // Tags every failure with the split and seed so a failing cut can be reproduced.
        SCOPED_TRACE(std::string(split.what) + ", seed " + std::to_string(split.seed));
        const PlanarAudio cut = render(split);
        ASSERT_EQ(cut.size(), whole.size());
        for (std::size_t c = 0; c < whole.size(); ++c) {
            ASSERT_EQ(cut[c].size(), whole[c].size());
            // Samples are compared for exact float equality with no tolerance. On a mismatch, the
            // largest absolute difference is also reported, and ADD_FAILURE lets the other
            // channels still be checked.
            const auto diff = std::mismatch(whole[c].begin(), whole[c].end(), cut[c].begin());
            if (diff.first == whole[c].end()) continue;
            float largest = 0.0f;
            for (std::size_t i = 0; i < whole[c].size(); ++i)
                largest = std::max(largest, std::fabs(whole[c][i] - cut[c][i]));
            ADD_FAILURE() << "output " << c << " first differs at sample " << (diff.first - whole[c].begin())
                          << " (" << *diff.first << " against " << *diff.second << "), by up to " << largest;
        }
    }
}

// Each corpus entry becomes one instance, named after the patch.
INSTANTIATE_TEST_SUITE_P(Corpus, HostCallGuarantees, ::testing::ValuesIn(corpus()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tf
