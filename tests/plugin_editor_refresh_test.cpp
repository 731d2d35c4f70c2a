// The host's editor idle runs the panel's refresh pass before painting: an
// LED whose engine module lit up shows lit in the editor's window without
// any other event.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "document/container.h"
#include "document/display_controls.h"
#include "document/module_factory.h"
#include "editor/panel_view.h"
#include "host/tf_vst.h"
#include "host/tf_vst_editor.h"
#include "host/vst_abi.h"
#include "modules/meters.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/plugin_patches.h"
#include "tests/support/x11_test_support.h"

namespace tf {
namespace {

// The panel's size, used both for the patch's window rectangle and for the area compared pixel by
// pixel; the LED at 40..80 × 30..70 lies inside it.
constexpr Size panel{200, 120};

using plugin_test::quiet_host;

// LitLed exposes ug_led's SetDisplayed so the test can act as the engine module: pointing the
// control's dsp_unit at it lets the editor idle read the value set here.
struct LitLed : ug_led {
    void show(float v) { SetDisplayed(v); }
};

TEST(PluginEditorRefresh, TheEditorIdleShowsWhatTheEngineMeasured) {
    if (!test::XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
    test::XvfbServer& server = test::shared_display_for_tests();
    test::TestDisplay host(server.display_name());

    plugin_test::PatchSpec layout;
    layout.customise = [](CContainer& main) {
        main.panel_window_rect = {0, 0, panel.width, panel.height};
        auto made = create_document_object("LED Indicator");
        auto* led = dynamic_cast<Ctl_LED*>(made.get());
        ASSERT_NE(led, nullptr);
        led->title = "Clip";
        led->panel_rect = {40, 30, 80, 70};
        main.add_object(std::move(made));
    };
    plugin_test::TempFolder folder;
    AEffect* e = tessaform_main(quiet_host, plugin_test::write_data_file_origin(folder, "led", plugin_test::make_patch(layout)));
    ASSERT_NE(e, nullptr);
    TfVst& vst = *static_cast<TfVst*>(AudioEffect::from(e));
    Ctl_LED* led = nullptr;
    for (const auto& c : vst.main()->children)
        if (auto* l = dynamic_cast<Ctl_LED*>(c.get())) led = l;
    ASSERT_NE(led, nullptr);

    const Window parent = host.make_parent({300, 200}, true);
    ASSERT_EQ(e->dispatcher(e, effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)), 0.0f), 1);
    // shows idles the editor until the host window's one child holds exactly the expected pixels,
    // so a slow X server only delays the check rather than failing it.
    auto shows = [&](const std::vector<std::uint32_t>& expected) {
        return test::run_until([&] { e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.0f); }, [&] {
            const std::vector<Window> children = host.children(parent);
            return children.size() == 1 && host.pixels(children[0], panel) == expected;
        });
    };
    auto offscreen = [&] {
        auto view = make_panel_view(*vst.main());
        return test::render_offscreen(*view, panel);
    };
    // Both reference pictures are rendered offscreen from the same document: dark before the
    // engine lights the LED, lit after the idle has read it.
    const std::vector<std::uint32_t> dark = offscreen();
    EXPECT_TRUE(shows(dark));

    LitLed engine;
    led->dsp_unit = &engine;
    engine.show(100.0f);
    // double_value(-1) reports what the control shows; it stays 0 after show(100) because the
    // value is copied across from the engine only by the editor idle.
    EXPECT_EQ(led->double_value(-1), 0.0) << "nothing reads the engine between idles";
    e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(led->double_value(-1), 1.0) << "the idle read it";
    const std::vector<std::uint32_t> lit = offscreen();
    EXPECT_NE(lit, dark);
    EXPECT_TRUE(shows(lit)) << "the window shows the lit LED";

    e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
    // The control's dsp_unit points at a local object, so it is cleared before the effect is
    // closed.
    led->dsp_unit = nullptr;
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
}

}  // namespace
}  // namespace tf
