// Hosts make plug-in instances on worker threads, several at once. Nothing
// one instance does while it loads, runs or idles may reach another: each
// keeps its own handles, folders and values.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "document/module_registry.h"
#include "host/tf_vst.h"
#include "tests/support/param_patches.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/plugin_patches.h"

namespace tf {
namespace {

using plugin_test::quiet_host;

intptr_t dispatch(AEffect* e, std::int32_t opcode, std::int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f) {
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

void render(AEffect* e, int blocks) {
    std::vector<float> out(64), in(64);
    std::vector<float*> outs(static_cast<std::size_t>(std::max(e->numOutputs, 1)), out.data());
    std::vector<float*> ins(static_cast<std::size_t>(std::max(e->numInputs, 1)), in.data());
    for (int i = 0; i < blocks; ++i) e->processReplacing(e, ins.data(), outs.data(), 64);
}

// What one instance ended with, seen through its record.
struct Outcome {
    bool made = false;
    std::string extraction_folder;
    std::string level_display;
    float level = -1.0f;
};

// Made, resumed, automated from a thread of its own (so that the engine's
// messages travel back to the document in the idle pass), then closed.
void live_one_instance(const PatchOrigin& origin, float level, std::latch& start, Outcome& outcome) {
    start.arrive_and_wait();
    AEffect* e = tessaform_main(quiet_host, origin);
    if (!e) return;
    outcome.made = true;
    outcome.extraction_folder = static_cast<TfVst*>(e->object)->app().extraction_folder();
    dispatch(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(e, effSetBlockSize, 0, 64);
    dispatch(e, effMainsChanged, 0, 1);
    std::thread audio([&] {
        render(e, 4);
        e->setParameter(e, 0, level);  // "Level", the only patch parameter, comes first
        render(e, 4);
    });
    audio.join();
    dispatch(e, effIdle);
    char text[64] = {};
    dispatch(e, effGetParamDisplay, 0, 0, text);
    outcome.level_display = text;
    outcome.level = e->getParameter(e, 0);
    dispatch(e, effClose);
}

TEST(PluginInstanceThreads, TwoInstancesLoadedAtTheSameMomentOnTwoThreadsStayApart) {
    param_test::ParamPatchSpec layout;
    layout.sliders = {"A", "B", "C"};
    layout.patch_params = {param_test::PatchParamSpec{.name = "Level", .value = "5"}};
    const std::vector<std::uint8_t> patch = param_test::make_param_patch(layout);
    plugin_test::TempFolder folder_a, folder_b;
    const std::array<PatchOrigin, 2> origins = {plugin_test::write_data_file_origin(folder_a, "first", patch),
                                                plugin_test::write_data_file_origin(folder_b, "second", patch)};
    const std::array<float, 2> levels = {0.25f, 0.75f};
    const std::array<const char*, 2> displays = {"2.50", "7.50"};
    const std::array<std::string, 2> folders = {folder_a.file("first/"), folder_b.file("second/")};
    const std::string registry_folder = module_registry::instance().folder_for_kind("wav");

    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        std::latch start(2);
        std::array<Outcome, 2> outcomes;
        std::thread a(live_one_instance, std::cref(origins[0]), levels[0], std::ref(start), std::ref(outcomes[0]));
        std::thread b(live_one_instance, std::cref(origins[1]), levels[1], std::ref(start), std::ref(outcomes[1]));
        a.join();
        b.join();
        for (std::size_t k = 0; k < 2; ++k) {
            ASSERT_TRUE(outcomes[k].made) << k;
            EXPECT_EQ(outcomes[k].level, levels[k]) << k;
            EXPECT_EQ(outcomes[k].level_display.substr(0, 4), displays[k]) << k;
            EXPECT_EQ(outcomes[k].extraction_folder, folders[k]) << k;
        }
    }
    // Loading a patch leaves the process-wide registry as it was.
    EXPECT_EQ(module_registry::instance().folder_for_kind("wav"), registry_folder);
}

}  // namespace
}  // namespace tf
