// The plug-in's editor as a host drives it through the dispatcher, on a
// virtual X server: the size it answers, the child window it makes inside the
// host's window and what that shows, open and close in every order a host may
// use them, two editors at once, no display at all, the idle opcodes and the
// size the panel asks the host for.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/message_box.h"
#include "document/container.h"
#include "document/control.h"
#include "editor/panel_view.h"
#include "editor/x11_window.h"
#include "host/classic_synth_patch.h"
#include "host/file_chooser.h"
#include "host/patch_bundle.h"
#include "host/program_files.h"
#include "host/tf_vst.h"
#include "host/tf_vst_editor.h"
#include "host/vst_host.h"
#include "tests/support/plugin_patches.h"
#include "tests/support/x11_test_support.h"

namespace tf {
namespace {

using test::TestDisplay;

// The panel of the test patch: a size no default gives.
constexpr Size panel_size{321, 207};

// What the editor asked of its host.
struct EditorHostLog {
    // Whether the host answers canDo "sizeWindow" with 1; the resize test switches this off to
    // check that the plug-in then asks for no size.
    bool can_size_window = true;
    std::vector<std::pair<std::int32_t, std::int32_t>> size_requests;  // width, height
};
// A global pointer because editor_host is a plain function the plug-in calls back; SetUp points it
// at the fixture's log, TearDown clears it, and every read checks it for null.
EditorHostLog* editor_host_log = nullptr;

// A minimal host callback: it claims version 2400, answers only the "sizeWindow" capability (and
// only while the log allows it), records each size request as (index, value), that is (width,
// height), and answers 0 to everything else.
intptr_t editor_host(AEffect*, std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr, float) {
    switch (opcode) {
        case audioMasterVersion: return 2400;
        case audioMasterCanDo:
            return editor_host_log && editor_host_log->can_size_window && ptr &&
                           std::strcmp(static_cast<const char*>(ptr), "sizeWindow") == 0
                       ? 1
                       : 0;
        case audioMasterSizeWindow:
            if (editor_host_log) editor_host_log->size_requests.emplace_back(index, static_cast<std::int32_t>(value));
            return 1;
        default: return 0;
    }
}

// The panel rectangle starts at (40, 30) but measures 321 × 207; the tests expect the editor rect
// at (0, 0) with just that size, so the offset must not reach the window.
plugin_test::PatchSpec panel_patch() {
    plugin_test::PatchSpec layout;
    layout.customise = [](CContainer& main) { main.panel_window_rect = {40, 30, 40 + panel_size.width, 30 + panel_size.height}; };
    return layout;
}

// Counts the application's idle passes.
struct IdlePassCounter final : IdleClient {
    // Returns true each time; the tests use only the count, comparing counter.passes before and
    // after a single dispatch.
    bool idle() override {
        ++passes;
        return true;
    }
    int passes = 0;
};

// Counts the entries in /proc/self/fd; the count includes the directory's own descriptor and the
// dot entries, which cancel out because both counts compared are taken the same way.
int open_descriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

class PluginEditor : public ::testing::Test {
protected:
    // Every test skips without Xvfb; the shared server is reused, and each test opens its own
    // connection for inspecting windows.
    void SetUp() override {
        if (!test::XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
        server = &test::shared_display_for_tests();
        host = std::make_unique<TestDisplay>(server->display_name());
        editor_host_log = &log;
    }
    void TearDown() override {
        // Closes every effect still open, also after a failed assertion, before the log pointer
        // the host callback reads is cleared.
        for (AEffect* e : effects) e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
        effects.clear();
        editor_host_log = nullptr;
    }

    // Each effect gets a data file of its own, named editor0, editor1, ... by how many effects
    // exist, so two instances in one test never share a file; without a patch the panel_patch
    // layout is used.
    AEffect* make_effect(std::optional<std::vector<std::uint8_t>> patch = std::nullopt) {
        const std::string name = "editor" + std::to_string(effects.size());
        const PatchOrigin origin = plugin_test::write_data_file_origin(
            folder, name, patch ? *patch : plugin_test::make_patch(panel_patch()));
        AEffect* e = tessaform_main(editor_host, origin);
        if (e) effects.push_back(e);
        return e;
    }
    static intptr_t dispatch(AEffect* e, std::int32_t opcode, std::int32_t index = 0, intptr_t value = 0,
                             void* ptr = nullptr, float opt = 0.0f) {
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
    static TfVst& vst(AEffect* e) { return *static_cast<TfVst*>(AudioEffect::from(e)); }
    static void* as_parent(Window w) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(w)); }

    static intptr_t open_editor(AEffect* e, Window parent) {
        // Hosts disagree on the value argument; it must not matter.
        return dispatch(e, effEditOpen, 0, 0x7F7F, as_parent(parent));
    }
    // What the panel shows, painted offscreen.
    static std::vector<std::uint32_t> expected_panel(AEffect* e) {
        auto view = make_panel_view(*vst(e).main());
        return test::render_offscreen(*view, panel_size);
    }
    // Idles the editor until `parent`'s one child shows the panel.
    bool idle_until_shown(AEffect* e, Window parent) {
        // Besides matching pixels, the check also requires the child to be viewable, so an
        // unmapped window cannot pass.
        const std::vector<std::uint32_t> expected = expected_panel(e);
        return test::run_until([&] { dispatch(e, effEditIdle); }, [&] {
            const std::vector<Window> children = host->children(parent);
            return children.size() == 1 && host->attributes(children[0]).map_state == IsViewable &&
                   host->pixels(children[0], panel_size) == expected;
        });
    }

    test::XvfbServer* server = nullptr;
    std::unique_ptr<TestDisplay> host;
    EditorHostLog log;
    IdlePassCounter counter;
    plugin_test::TempFolder folder;
    // Every effect made by make_effect, in order of creation; TearDown closes each with effClose.
    std::vector<AEffect*> effects;
};

TEST_F(PluginEditor, OpensInsideTheHostsWindowAndShowsThePanel) {
    AEffect* e = make_effect();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->flags & effFlagsHasEditor);

    ERect* rect = nullptr;
    // effEditGetRect writes a pointer to an ERect through ptr and returns 1 even before the editor
    // is open; that pointer is compared again after close.
    ASSERT_EQ(dispatch(e, effEditGetRect, 0, 0, &rect), 1);  // also before open
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, panel_size.height);
    EXPECT_EQ(rect->right, panel_size.width);

    const Window parent = host->make_parent({500, 400}, false);
    ASSERT_EQ(open_editor(e, parent), 1);
    EXPECT_TRUE(vst(e).vst_editor()->panel_view_open());
    host->map_and_wait(parent);
    // Twenty-five idles 20 ms apart give the child about half a second to be created and mapped
    // before its geometry is read.
    for (int i = 0; i < 25; ++i) {
        dispatch(e, effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::vector<Window> children = host->children(parent);
    ASSERT_EQ(children.size(), 1u);
    const XWindowAttributes a = host->attributes(children[0]);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);
    // The child fills exactly the rectangle reported earlier: 321 × 207 for this patch, at (0, 0)
    // in the parent.
    EXPECT_EQ(a.width, rect->right - rect->left);
    EXPECT_EQ(a.height, rect->bottom - rect->top);
    EXPECT_EQ(a.map_state, IsViewable);
    // A loaded machine may still be on its way: a little more idling then.
    EXPECT_TRUE(idle_until_shown(e, parent));

    dispatch(e, effEditClose);
    EXPECT_FALSE(vst(e).vst_editor()->panel_view_open());
    host->sync();
    EXPECT_TRUE(host->children(parent).empty());
    ERect* again = nullptr;
    EXPECT_EQ(dispatch(e, effEditGetRect, 0, 0, &again), 1);
    // The ERect outlives open and close: the call after close hands back the same address.
    EXPECT_EQ(again, rect);
    EXPECT_EQ(dispatch(e, effEditGetRect), 0);  // nowhere to put the pointer
}

TEST_F(PluginEditor, HundredOpenIdleCloseCyclesLeaveNothingBehind) {
    AEffect* e = make_effect();
    ASSERT_NE(e, nullptr);
    const Window parent = host->make_parent({500, 400}, true);
    // A first round settles what stays open for good (the test's own reads).
    ASSERT_EQ(open_editor(e, parent), 1);
    dispatch(e, effEditClose);
    const int descriptors = open_descriptors();
    // One hundred cycles of open, two idles and close; a leak of even one descriptor per cycle
    // would leave the count at least 100 above the baseline.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(open_editor(e, parent), 1) << "cycle " << i;
        dispatch(e, effEditIdle);
        dispatch(e, effEditIdle);
        dispatch(e, effEditClose);
    }
    // One connection per open editor, closed with it.
    EXPECT_EQ(open_descriptors(), descriptors);
    host->sync();
    EXPECT_TRUE(host->children(parent).empty());
    // After all the cycles the editor still opens and paints, so the loop left nothing behind that
    // blocks a later open.
    ASSERT_EQ(open_editor(e, parent), 1);
    EXPECT_TRUE(idle_until_shown(e, parent));
}

TEST_F(PluginEditor, TwoInstancesShowTheirEditorsAtOnce) {
    AEffect* first = make_effect();
    AEffect* second = make_effect();
    ASSERT_TRUE(first && second);
    const Window left = host->make_parent({400, 300}, true);
    // The second parent sits at x = 600, past the first one's 400-pixel width, so neither covers
    // the other and both can be read pixel by pixel.
    const Window right = host->make_parent({400, 300}, true, {600, 0});  // side by side: both fully visible
    ASSERT_EQ(open_editor(first, left), 1);
    ASSERT_EQ(open_editor(second, right), 1);
    EXPECT_TRUE(idle_until_shown(first, left));
    EXPECT_TRUE(idle_until_shown(second, right));
    // Different child lists show that each instance made a window of its own.
    EXPECT_NE(host->children(left), host->children(right));

    dispatch(first, effEditClose);
    host->sync();
    EXPECT_TRUE(host->children(left).empty());
    // The other editor goes on: hidden and shown again, it paints once more.
    XUnmapWindow(host->get(), right);
    host->map_and_wait(right);
    EXPECT_TRUE(idle_until_shown(second, right));
    dispatch(second, effEditClose);
}

TEST_F(PluginEditor, CloseAfterTheHostDestroyedTheParent) {
    AEffect* e = make_effect();
    ASSERT_NE(e, nullptr);
    const Window parent = host->make_parent({500, 400}, true);
    ASSERT_EQ(open_editor(e, parent), 1);
    ASSERT_TRUE(idle_until_shown(e, parent));
    // The host destroys its window while the editor's child is still inside it; X destroys the
    // child along with it, and the editor must then survive idles and two closes.
    XDestroyWindow(host->get(), parent);
    host->sync();
    for (int i = 0; i < 5; ++i) dispatch(e, effEditIdle);
    dispatch(e, effEditClose);
    // A second close on an editor that is already closed must have no effect.
    dispatch(e, effEditClose);
    EXPECT_FALSE(vst(e).vst_editor()->panel_view_open());

    // A new parent: the editor opens again.
    const Window next = host->make_parent({500, 400}, true);
    ASSERT_EQ(open_editor(e, next), 1);
    EXPECT_TRUE(idle_until_shown(e, next));
    // Opening into another window while open moves the panel there.
    const Window other = host->make_parent({500, 400}, true);
    // Opening again without a close in between: the panel is expected to move into `other`,
    // leaving `next` with no children.
    ASSERT_EQ(open_editor(e, other), 1);
    EXPECT_TRUE(idle_until_shown(e, other));
    host->sync();
    EXPECT_TRUE(host->children(next).empty());
}

TEST_F(PluginEditor, WithoutADisplayOpenFailsAndNothingElseHappens) {
    AEffect* e = make_effect();
    ASSERT_NE(e, nullptr);
    vst(e).app().add_idle_client(&counter);
    const Window parent = host->make_parent({500, 400}, true);
    const std::string display = server->display_name();
    // Three ways to lack a display: DISPLAY unset, a display number no server listens on, and a
    // text that is no display name at all.
    for (const char* wrong : {static_cast<const char*>(nullptr), ":9876", "no display at all"}) {
        if (wrong) setenv("DISPLAY", wrong, 1);
        else unsetenv("DISPLAY");
        EXPECT_EQ(open_editor(e, parent), 0) << (wrong ? wrong : "unset");
        EXPECT_FALSE(vst(e).vst_editor()->panel_view_open());
        const int passes = counter.passes;
        EXPECT_EQ(dispatch(e, effEditIdle), 0);
        EXPECT_EQ(counter.passes, passes);  // closed: the editor's idle does nothing
        // Even without an editor, effIdle answers 1 and runs one application idle pass.
        EXPECT_EQ(dispatch(e, effIdle), 1);
        EXPECT_EQ(counter.passes, passes + 1);  // the host's plain idle still runs the pass
        dispatch(e, effEditClose);
        dispatch(e, effEditClose);
    }
    setenv("DISPLAY", display.c_str(), 1);
    // effEditOpen with a null ptr has no parent window to open into, so it answers 0 even though
    // the display works.
    EXPECT_EQ(dispatch(e, effEditOpen), 0);  // no parent
    host->sync();
    EXPECT_TRUE(host->children(parent).empty());
    ASSERT_EQ(open_editor(e, parent), 1);
    EXPECT_TRUE(idle_until_shown(e, parent));
    vst(e).app().remove_idle_client(&counter);
}

TEST_F(PluginEditor, IdlePassRunsFromTheEditorsIdleOnlyWhileThePanelIsOpen) {
    AEffect* e = make_effect();
    ASSERT_NE(e, nullptr);
    vst(e).app().add_idle_client(&counter);
    const auto passes_of = [&](std::int32_t opcode) {
        const int before = counter.passes;
        dispatch(e, opcode);
        return counter.passes - before;
    };
    // Each pass runs from exactly one of the two opcodes, effIdle while the editor is closed and
    // effEditIdle while it is open, so every count here is 0 or 1.
    EXPECT_EQ(passes_of(effIdle), 1);
    EXPECT_EQ(passes_of(effEditIdle), 0);
    const Window parent = host->make_parent({500, 400}, true);
    ASSERT_EQ(open_editor(e, parent), 1);
    EXPECT_EQ(passes_of(effIdle), 0);
    EXPECT_EQ(passes_of(effEditIdle), 1);
    dispatch(e, effEditClose);
    EXPECT_EQ(passes_of(effIdle), 1);
    EXPECT_EQ(passes_of(effEditIdle), 0);
    vst(e).app().remove_idle_client(&counter);
}

TEST_F(PluginEditor, PanelSizeRequestReachesAHostThatCanResize) {
    for (const bool can : {true, false}) {
        // The log is reset for each round because both rounds share the fixture's log, and
        // can_size_window is read on every canDo.
        log = {};
        log.can_size_window = can;
        AEffect* e = make_effect();
        ASSERT_NE(e, nullptr);
        const Window parent = host->make_parent({500, 400}, true);
        ASSERT_EQ(open_editor(e, parent), 1);
        X11Window* window = vst(e).vst_editor()->window();
        ASSERT_NE(window, nullptr);
        // request_size is called directly on the editor's X11Window; the next effEditIdle is where
        // the request is expected to reach the host.
        window->request_size({400, 250});  // as the panel asks through its services
        dispatch(e, effEditIdle);
        // A resizing host receives exactly one audioMasterSizeWindow carrying 400 × 250; otherwise
        // none is sent, yet in both cases the editor's rect and the child window follow the new
        // size.
        if (can) {
            ASSERT_EQ(log.size_requests.size(), 1u);
            EXPECT_EQ(log.size_requests[0], std::make_pair(400, 250));
        } else {
            EXPECT_TRUE(log.size_requests.empty());
        }
        ERect* rect = nullptr;
        ASSERT_EQ(dispatch(e, effEditGetRect, 0, 0, &rect), 1);
        EXPECT_EQ(rect->right, 400) << can;
        EXPECT_EQ(rect->bottom, 250) << can;
        host->sync();
        const std::vector<Window> children = host->children(parent);
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(host->attributes(children[0]).width, 400);
        EXPECT_EQ(host->attributes(children[0]).height, 250);
        dispatch(e, effEditClose);
    }
}

// A host that passes its display scale gets the panel enlarged by the whole
// factor: the rectangle it reads, the child window it holds and what that
// shows (each panel pixel a 2 × 2 block); clicks land on the panel pixel
// under the pointer. A factor passed while the panel is open reopens it at
// the new size.
TEST_F(PluginEditor, AHostScaleFactorEnlargesThePanel) {
    AEffect* e = make_effect();
    ASSERT_NE(e, nullptr);
    // HOST_SCALE_INDEX and HOST_SCALE_VALUE mark the vendor call as the scale message, with the
    // factor in the float argument; the same float with index and value 0 answers 0.
    EXPECT_EQ(dispatch(e, effVendorSpecific, TfVst::HOST_SCALE_INDEX, TfVst::HOST_SCALE_VALUE, nullptr, 2.0f), 1);
    EXPECT_EQ(dispatch(e, effVendorSpecific, 0, 0, nullptr, 2.0f), 0) << "other vendor calls are not ours";
    ERect* rect = nullptr;
    ASSERT_EQ(dispatch(e, effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right, panel_size.width * 2);
    EXPECT_EQ(rect->bottom, panel_size.height * 2);

    const Size doubled{panel_size.width * 2, panel_size.height * 2};
    const Window parent = host->make_parent(doubled, true);
    ASSERT_EQ(open_editor(e, parent), 1);
    const std::vector<std::uint32_t> small = expected_panel(e);
    // Builds the doubled picture by hand: doubled pixel (x, y) takes panel pixel (x/2, y/2), so
    // (5, 3) and (4, 2) both read panel pixel (2, 1).
    std::vector<std::uint32_t> expected(static_cast<std::size_t>(doubled.width * doubled.height));
    for (int y = 0; y < doubled.height; ++y)
        for (int x = 0; x < doubled.width; ++x)
            expected[static_cast<std::size_t>(y * doubled.width + x)] = small[static_cast<std::size_t>((y / 2) * panel_size.width + x / 2)];
    EXPECT_TRUE(test::run_until([&] { dispatch(e, effEditIdle); }, [&] {
        const std::vector<Window> children = host->children(parent);
        return children.size() == 1 && host->attributes(children[0]).map_state == IsViewable &&
               host->pixels(children[0], doubled) == expected;
    }));

    // Back to 1: the open panel comes back at its own size, and the host is asked to follow.
    log.size_requests.clear();
    EXPECT_EQ(dispatch(e, effVendorSpecific, TfVst::HOST_SCALE_INDEX, TfVst::HOST_SCALE_VALUE, nullptr, 1.0f), 1);
    // rect is the pointer read earlier; it now holds the unscaled width again, so the scale change
    // rewrites that same ERect.
    EXPECT_EQ(rect->right, panel_size.width);
    ASSERT_TRUE(vst(e).vst_editor()->panel_view_open());
    EXPECT_EQ(vst(e).vst_editor()->window()->size(), panel_size);
    // Exactly one size request is sent, carrying the unscaled 321 × 207.
    EXPECT_EQ(log.size_requests, (std::vector<std::pair<std::int32_t, std::int32_t>>{{panel_size.width, panel_size.height}}));
    EXPECT_TRUE(idle_until_shown(e, parent));
    dispatch(e, effEditClose);
}

TEST_F(PluginEditor, KeyAndKnobOpcodesAreNotHandled) {
    AEffect* e = make_effect();
    ASSERT_NE(e, nullptr);
    // Both key opcodes answer -1 whatever their arguments; the knob mode opcode answers 0.
    EXPECT_EQ(dispatch(e, effEditKeyDown, 'a', 0, nullptr, 0.0f), -1);
    EXPECT_EQ(dispatch(e, effEditKeyUp, 0, 3, nullptr, -7.5f), -1);
    EXPECT_EQ(dispatch(e, effSetEditKnobMode, 0, 2), 0);
}

TEST_F(PluginEditor, BundledLibraryOpensItsEditorAndClosesItWithTheEffect) {
    const std::string dat = folder.file("bundled.dat");
    plugin_test::write_file(dat, plugin_test::make_patch(panel_patch()));
    // bundle_patch_file joins the patch with the built plug-in runtime into bundled.so, which
    // VstHost then loads as a shared library.
    bundle_patch_file(dat, TF_PLUGIN_RUNTIME_PATH, folder.file("bundled.so"));
    auto plugin = VstHost::load_library(folder.file("bundled.so"));
    EXPECT_TRUE(plugin->flags() & effFlagsHasEditor);
    const Window parent = host->make_parent({500, 400}, true);
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, as_parent(parent)), 1);
    ASSERT_TRUE(test::run_until([&] { plugin->dispatch(effEditIdle); }, [&] {
        const std::vector<Window> children = host->children(parent);
        return children.size() == 1 && host->attributes(children[0]).map_state == IsViewable &&
               host->attributes(children[0]).width == panel_size.width;
    }));
    // The host closes the effect with its editor still open.
    plugin.reset();
    host->sync();
    EXPECT_TRUE(host->children(parent).empty());
}

// The hardest panel we have: the example instrument's knobs, skinned; on
// screen exactly what the offscreen render paints, also after a knob moved.
TEST_F(PluginEditor, TheExampleInstrumentsPanelOnScreenIsItsOffscreenPicture) {
    AEffect* e = make_effect(make_classic_synth_patch());
    ASSERT_NE(e, nullptr);
    ERect* rect = nullptr;
    ASSERT_EQ(dispatch(e, effEditGetRect, 0, 0, &rect), 1);
    // The window size comes from the effect's own rect, since this patch's panel is not
    // panel_size.
    const Size size{rect->right - rect->left, rect->bottom - rect->top};
    const Window parent = host->make_parent(size, true);
    ASSERT_EQ(open_editor(e, parent), 1);
    // shows_offscreen renders a fresh view on each call, so after the knob changes, the expected
    // picture follows the document as well.
    const auto shows_offscreen = [&] {
        auto view = make_panel_view(*vst(e).main());
        const std::vector<std::uint32_t> expected = test::render_offscreen(*view, size);
        const std::vector<Window> children = host->children(parent);
        return children.size() == 1 && host->pixels(children[0], size) == expected;
    };
    ASSERT_TRUE(test::run_until([&] { dispatch(e, effEditIdle); }, shows_offscreen));
    CControl* cutoff = nullptr;
    for (const auto& c : vst(e).main()->children)
        if (auto* ctl = dynamic_cast<CControl*>(c.get()); ctl && ctl->title == "Cutoff") cutoff = ctl;
    ASSERT_NE(cutoff, nullptr);
    // Setting Cutoff's value text to "2" changes the document; the screen matches the new
    // offscreen picture only once the editor idle has repainted the knob.
    cutoff->set_value_text("2");
    EXPECT_TRUE(test::run_until([&] { dispatch(e, effEditIdle); }, shows_offscreen)) << "the knob moved on screen";
}

TEST_F(PluginEditor, SaveBankWritesTheFileTheChooserNamesWithoutBlockingIdle) {
    AEffect* e = make_effect(make_classic_synth_patch());
    ASSERT_NE(e, nullptr);
    const Window parent = host->make_parent(panel_size, true);
    ASSERT_EQ(open_editor(e, parent), 1);
    const std::string bank = folder.file("chosen.fxb");
    const std::string script = folder.file("chooser.sh");
    {
        std::FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The chooser is a shell script that waits 0.2 s and then prints the bank's path; the
        // pause lets idles run while it is still open.
        std::fprintf(f, "#!/bin/sh\nsleep 0.2\necho '%s'\n", bank.c_str());
        std::fclose(f);
        ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    }
    // FileChooser runs the program named by program_override(); it is cleared below so that later
    // code is not affected.
    FileChooser::program_override() = script;
    vst(e).vst_editor()->container_command(CMD_SAVE_BANK);
    // Idle goes on while the chooser is open; the bank is written after it answers.
    const auto written = [&] {
        std::FILE* f = std::fopen(bank.c_str(), "rb");
        if (!f) return false;
        char magic[4] = {};
        const bool whole = std::fread(magic, 1, 4, f) == 4;
        std::fclose(f);
        // The file counts as written only once its first four bytes are "CcnK"; a shorter file
        // fails the check and the wait goes on.
        return whole && std::memcmp(magic, "CcnK", 4) == 0;
    };
    EXPECT_TRUE(test::run_until([&] { dispatch(e, effEditIdle); }, written));
    // Without a chooser program the path is typed into the panel.
    FileChooser::program_override() = "/nonexistent/chooser";
    std::vector<std::string> messages;
    // Collects the text of every message box; an empty list at the end shows that the missing
    // chooser raised no message.
    ScopedMessageSink capture([&](const std::string& text, MessageIcon) { messages.push_back(text); });
    vst(e).vst_editor()->container_command(CMD_SAVE_BANK);
    FileChooser::program_override().clear();
    WindowContent* content = vst(e).vst_editor()->content();
    const std::string typed = folder.file("typed.fxb");
    // Each character of the path is sent as a CHARACTER key event and ENTER confirms it; after a
    // single idle the bank file must already exist.
    for (char c : typed) content->key({KeyEvent::CHARACTER, Key::OTHER, static_cast<char32_t>(c)});
    content->key({KeyEvent::DOWN, Key::ENTER});
    dispatch(e, effEditIdle);
    std::FILE* f = std::fopen(typed.c_str(), "rb");
    ASSERT_NE(f, nullptr) << "the bank went where the typed path says";
    char magic[4] = {};
    EXPECT_EQ(std::fread(magic, 1, 4, f), 4u);
    std::fclose(f);
    EXPECT_EQ(std::memcmp(magic, "CcnK", 4), 0);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace tf
