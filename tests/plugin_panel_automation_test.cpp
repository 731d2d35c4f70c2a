// A knob turned on the panel, as a host sees it: the edit arrives as
// audioMasterBeginEdit, one audioMasterAutomate per change, and
// audioMasterEndEdit, so that a host can record it as touch automation; the
// host's own values are not echoed; and the sound follows the knob from the
// block after the change. Driven offscreen through the panel tree, and on a
// virtual X server with real pointer events.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <memory>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/control.h"
#include "editor/bmp_ctrl.h"
#include "editor/panel_snapshot.h"
#include "editor/panel_view.h"
#include "editor/tessaform_view.h"
#include "host/classic_synth_patch.h"
#include "tests/support/synth_host.h"
#include "tests/support/x11_test_support.h"

namespace tf {
namespace {

using Edit = plugin_test::HostLog::EditCall;

CMyBmpCtrl* widget_of(CVisualOb& v, const generic_parameter& p) {
    if (auto* w = dynamic_cast<CMyBmpCtrl*>(&v); w && w->gesture_parameter() == &p) return w;
    for (const auto& c : v.children())
        if (CMyBmpCtrl* w = widget_of(*c, p)) return w;
    return nullptr;
}

double rms(std::span<const float> s) {
    double sum = 0.0;
    for (float x : s) sum += static_cast<double>(x) * x;
    return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size()));
}

class PanelAutomation : public plugin_test::SynthHost {
protected:
    void SetUp() override {
        ASSERT_NE(open_patch(make_classic_synth_patch()), nullptr);
        for (const auto& child : object().main()->children)
            if (auto* c = dynamic_cast<CControl*>(child.get()); c && c->title == "Sustain") sustain = c;
        ASSERT_NE(sustain, nullptr);
        for (std::int32_t i = 0; i < effect->numParams; ++i)
            if (text(effGetParamName, i) == "Sustain") index = i;
        ASSERT_GE(index, 0);
    }
    float host_value() { return effect->getParameter(effect, index); }
    std::vector<Edit> edits() {
        std::lock_guard<std::recursive_mutex> lock(log.mutex);
        return log.edits;
    }
    // The edits must be one bracket around changes of the knob's parameter,
    // each reporting a rising value, the last the one the host now reads.
    void expect_one_rising_edit(const std::vector<Edit>& e) {
        ASSERT_GE(e.size(), 3u);
        EXPECT_EQ(e.front().opcode, audioMasterBeginEdit);
        EXPECT_EQ(e.back().opcode, audioMasterEndEdit);
        float last = -1.0f;
        for (std::size_t i = 0; i < e.size(); ++i) {
            EXPECT_EQ(e[i].index, index);
            if (i == 0 || i + 1 == e.size()) continue;
            EXPECT_EQ(e[i].opcode, audioMasterAutomate) << "call " << i;
            EXPECT_GT(e[i].value, last) << "call " << i;
            last = e[i].value;
        }
        EXPECT_FLOAT_EQ(last, host_value());
    }

    CControl* sustain = nullptr;
    std::int32_t index = -1;
};

TEST_F(PanelAutomation, ADragIsOneEditAndKeysAndHostValuesFollowTheRules) {
    auto content = make_panel_view(*object().main());
    auto& view = dynamic_cast<CTessaformViewBase&>(*content);
    content->attach(nullptr);
    test::render_offscreen(*content, content->content_size());
    CMyBmpCtrl* knob = widget_of(view, *sustain);
    ASSERT_NE(knob, nullptr);
    const Point o = knob->to_window({knob->rect.width() / 2, knob->rect.height() / 2 + 4});
    const float before = host_value();

    content->mouse({MouseEvent::DOWN, o, MouseEvent::LEFT});
    for (int dy = 2; dy <= 20; dy += 2) content->mouse({MouseEvent::MOVE, {o.x, o.y - dy}, MouseEvent::LEFT});
    EXPECT_EQ(edits().back().opcode, audioMasterAutomate) << "the edit is still open while the button is down";
    content->mouse({MouseEvent::UP, {o.x, o.y - 20}, MouseEvent::LEFT});
    expect_one_rising_edit(edits());
    EXPECT_GT(host_value(), before);
    EXPECT_FLOAT_EQ(static_cast<float>(sustain->get_normalised()), host_value());

    // A key press on the focused knob is an edit of its own.
    log.edits.clear();
    content->key({KeyEvent::DOWN, Key::UP});
    content->key({KeyEvent::UP, Key::UP});
    std::vector<Edit> e = edits();
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(e[1].opcode, audioMasterAutomate);
    EXPECT_EQ(e[2].opcode, audioMasterEndEdit);

    // The host's own value moves the knob, and only the knob and its
    // readout repaint; it is not reported back.
    log.edits.clear();
    const PanelImage shown = snapshot(*content);
    content->take_dirty();
    effect->setParameter(effect, index, 0.25f);
    EXPECT_TRUE(edits().empty());
    EXPECT_FLOAT_EQ(knob->position(), 25.0f);
    const Rect control_area = Rect::of(knob->parent()->window_origin(), knob->parent()->rect.size());
    EXPECT_EQ(content->take_dirty().united(control_area), control_area);
    const PanelImage moved = snapshot(*content);
    int changed_on_knob = 0, changed_outside = 0;
    const Rect knob_area = Rect::of(knob->window_origin(), knob->rect.size());
    for (int y = 0; y < moved.size.height; ++y)
        for (int x = 0; x < moved.size.width; ++x) {
            if (moved.at(x, y) == shown.at(x, y)) continue;
            changed_on_knob += knob_area.contains({x, y});
            changed_outside += !control_area.contains({x, y});
        }
    EXPECT_GT(changed_on_knob, 20) << "the knob is drawn at its new place";
    EXPECT_EQ(changed_outside, 0) << "nothing but the knob's control changes";

    // A press on the title, which moves nothing, tells the host nothing.
    const Point title = knob->parent()->to_window({1, 1});
    content->mouse({MouseEvent::DOWN, title, MouseEvent::LEFT});
    content->mouse({MouseEvent::UP, title, MouseEvent::LEFT});
    EXPECT_TRUE(edits().empty());
}

// The editor closed while the mouse holds the knob still ends the edit, so
// the host is not left recording a touch.
TEST_F(PanelAutomation, ClosingThePanelMidDragEndsTheEdit) {
    auto content = make_panel_view(*object().main());
    auto& view = dynamic_cast<CTessaformViewBase&>(*content);
    test::render_offscreen(*content, content->content_size());
    CMyBmpCtrl* knob = widget_of(view, *sustain);
    ASSERT_NE(knob, nullptr);
    const Point o = knob->to_window({knob->rect.width() / 2, knob->rect.height() / 2});
    content->mouse({MouseEvent::DOWN, o, MouseEvent::LEFT});
    content->mouse({MouseEvent::MOVE, {o.x, o.y - 6}, MouseEvent::LEFT});
    content.reset();
    const std::vector<Edit> e = edits();
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(e.back().opcode, audioMasterEndEdit);
}

// The same drag with real pointer events on the plug-in's own editor window,
// while a note plays: the host records the edit, and the block after the
// drag already plays louder (the knob is the envelope's sustain level).
TEST_F(PanelAutomation, ARealDragInTheEditorWindowReachesTheHostAndTheSound) {
    if (!test::XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
    test::TestDisplay host(test::shared_display_for_tests().display_name());
    ERect* size = nullptr;
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &size), 1);
    const Size panel{size->right - size->left, size->bottom - size->top};
    const Window parent = host.make_parent(panel, true, {30, 30});
    ASSERT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))), 1);

    // Where the knob is, from the same panel painted offscreen.
    auto offscreen = make_panel_view(*object().main());
    test::render_offscreen(*offscreen, panel);
    CMyBmpCtrl* knob = widget_of(dynamic_cast<CTessaformViewBase&>(*offscreen), *sustain);
    ASSERT_NE(knob, nullptr);
    const Point at = knob->to_window({knob->rect.width() / 2, knob->rect.height() / 2 + 4});
    ASSERT_TRUE(test::run_until([&] { dispatch(effEditIdle); }, [&] {
        const std::vector<Window> children = host.children(parent);
        return children.size() == 1 && host.attributes(children[0]).map_state == IsViewable;
    }));
    const Window child = host.children(parent)[0];

    // A twin instance plays the same note untouched, for comparison.
    AEffect* twin = tessaform_main(plugin_test::record_host, origin);
    ASSERT_NE(twin, nullptr);
    std::uint32_t twin_played = 0;
    std::vector<float> twin_left, twin_right;
    std::vector<plugin_test::TimedMidi> twin_pending;
    const auto as_twin = [&](const std::function<void()>& work) {
        std::swap(effect, twin);
        std::swap(played, twin_played);
        std::swap(left, twin_left);
        std::swap(right, twin_right);
        std::swap(pending, twin_pending);
        work();
        std::swap(effect, twin);
        std::swap(played, twin_played);
        std::swap(left, twin_left);
        std::swap(right, twin_right);
        std::swap(pending, twin_pending);
    };
    const auto play_note = [&] {
        start(64);
        note_on(0, 60);
        play_to(44100 / 2);  // past attack and decay: the sustain level holds
    };
    play_note();
    as_twin(play_note);
    ASSERT_GT(rms(output(played - 2048, 2048)), 0.001);

    const Point screen = host.to_screen(child, at);
    host.move_pointer(screen);
    host.button(1, true);
    for (int dy = 3; dy <= 30; dy += 3) {
        host.move_pointer({screen.x, screen.y - dy});
        dispatch(effEditIdle);
    }
    host.button(1, false);
    ASSERT_TRUE(test::run_until([&] { dispatch(effEditIdle); },
                                [&] { return !edits().empty() && edits().back().opcode == audioMasterEndEdit; }));
    expect_one_rising_edit(edits());

    // Up to the drag both played the same; from the block after it the
    // dragged one rises towards its new sustain level.
    const std::uint32_t from = played;
    play_to(from + 4096);
    as_twin([&] { play_to(from + 4096); });
    ASSERT_EQ(twin_left.size(), left.size());
    EXPECT_TRUE(std::equal(left.begin(), left.begin() + from, twin_left.begin()));
    EXPECT_FALSE(std::equal(left.begin() + from, left.begin() + from + 64, twin_left.begin() + from))
        << "the first block after the drag already moves";
    const std::span<const float> twin_tail = std::span<const float>(twin_left).subspan(from + 2048, 2048);
    EXPECT_GT(rms(output(from + 2048, 2048)), rms(twin_tail) * 1.1);
    twin->dispatcher(twin, effClose, 0, 0, nullptr, 0.0f);
    dispatch(effEditClose);
}

}  // namespace
}  // namespace tf
