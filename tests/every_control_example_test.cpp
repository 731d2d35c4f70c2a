// The bundled example whose panel shows every kind of control: each kind is
// on its panel where the patch puts it, the plug-in plays, the panel on
// screen is the panel painted offscreen, and turning every control while
// sixteen voices play costs the audio thread no allocation and no lock.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "document/container.h"
#include "document/control.h"
#include "document/patch_text.h"
#include "document/tessaform_doc.h"
#include "editor/bmp_ctrl.h"
#include "editor/curve_editor.h"
#include "editor/display_visuals.h"
#include "editor/envelope_editor.h"
#include "editor/my_button.h"
#include "editor/my_combobox.h"
#include "editor/my_edit.h"
#include "editor/my_slider_ctrl.h"
#include "editor/panel_view.h"
#include "editor/rotary_switch.h"
#include "editor/tessaform_view.h"
#include "editor/ui_text_visual.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/realtime_probe.h"
#include "tests/support/x11_test_support.h"
#include "tests/support/visual_search.h"

namespace tf {
namespace {

using test::all_visuals;

// Reads the example patch text and swaps its "set Polyphony 8" line for the requested count. If
// that line is missing, the text is returned unchanged and the test that called this fails.
std::string example_text(const std::string& polyphony = "8") {
    std::ifstream in(std::string(TF_SOURCE_DIR) + "/examples/every-control.txt");
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    const std::string voices = "set Polyphony 8";
    const std::size_t at = text.find(voices);
    EXPECT_NE(at, std::string::npos) << "the example no longer sets its voices with: " << voices;
    if (at != std::string::npos) text.replace(at, voices.size(), "set Polyphony " + polyphony);
    return text;
}

class EveryControl : public plugin_test::PluginEffect {
protected:
    // Compiles the text to patch bytes, writes them as the plug-in's data file and starts the
    // plug-in. It then builds the panel view over the main container and attaches it with no
    // parent window. The single offscreen render lays the panel out, so the visuals can be
    // searched and hit by mouse events.
    void open_example(const std::string& polyphony = "8") {
        const std::vector<std::uint8_t> bytes = compile_patch_text(example_text(polyphony))->write();
        origin = plugin_test::write_data_file_origin(folder, "every", bytes);
        effect = tessaform_main(plugin_test::record_host, origin);
        ASSERT_NE(effect, nullptr);
        content = make_panel_view(*object().main());
        content->attach(nullptr);
        test::render_offscreen(*content, content->content_size());
        // all_visuals searches down from this view, so it must be the panel's view base.
        top = dynamic_cast<CTessaformViewBase*>(content.get());
        ASSERT_NE(top, nullptr);
    }
    void TearDown() override {
        // The panel view is released before the plug-in is closed.
        content.reset();
        close();
    }
    // A press on `v`, a drag of `dy` pixels, and the release.
    void drag(CVisualOb& v, int dy) {
        // The press lands on the centre of the visual, converted to window coordinates.
        const Point at = v.to_window({v.rect.width() / 2, v.rect.height() / 2});
        content->mouse({MouseEvent::DOWN, at, MouseEvent::LEFT});
        // The drag passes through its halfway point, so the control sees two separate moves. A dy
        // of 0 makes the gesture a plain click.
        content->mouse({MouseEvent::MOVE, {at.x, at.y + dy / 2}, MouseEvent::LEFT});
        content->mouse({MouseEvent::MOVE, {at.x, at.y + dy}, MouseEvent::LEFT});
        content->mouse({MouseEvent::UP, {at.x, at.y + dy}, MouseEvent::LEFT});
    }

    std::unique_ptr<WindowContent> content;
    CTessaformViewBase* top = nullptr;
};

TEST_F(EveryControl, EachKindOfControlIsOnThePanel) {
    open_example();
    std::vector<std::string> images;
    // Collects the image name of every bitmap control, so the expected names can be looked up
    // below.
    for (CMyBmpCtrl* b : all_visuals<CMyBmpCtrl>(*top)) images.push_back(b->image_name());
    for (const char* image : {"vslider_med", "hslider_med", "knob_med", "button", "knob_sm", "button_sm", "led",
                              "bar_graph1", "arrow_left", "arrow_right"})
        EXPECT_NE(std::find(images.begin(), images.end(), image), images.end()) << image;
    EXPECT_EQ(all_visuals<CMySliderCtrl>(*top).size(), 1u);
    EXPECT_EQ(all_visuals<CMyButton>(*top).size(), 1u);
    EXPECT_EQ(all_visuals<CMyCombobox>(*top).size(), 1u);
    EXPECT_EQ(all_visuals<RotarySwitch>(*top).size(), 2u);
    EXPECT_EQ(all_visuals<CMyWaveShapeCtrl>(*top).size(), 1u);
    EXPECT_EQ(all_visuals<CMyEnvEditCtrl>(*top).size(), 1u);
    EXPECT_EQ(all_visuals<DisplayControlVisual>(*top).size(), 3u);
    EXPECT_EQ(all_visuals<CMyTextLabel2>(*top).size(), 1u);
    // Fifteen slider readouts and the text entry are edit boxes.
    EXPECT_EQ(all_visuals<CMyEdit>(*top).size(), 16u);
    // Nothing lies outside the panel.
    const Rect panel = Rect::of({}, content->content_size());
    for (CVisualOb* v : all_visuals<CVisualOb>(*top)) {
        const Rect r = Rect::of(v->window_origin(), v->rect.size());
        // A visual lies fully inside the panel exactly when its rectangle's intersection with the
        // panel is the rectangle itself.
        EXPECT_EQ(r.intersection(panel), r) << typeid(*v).name() << " at " << r.left << "," << r.top;
    }
}

// The example's text, dumped again, is the same patch: every control keeps
// its place (the curve editor's drawing area included) and its values.
TEST(EveryControlText, DumpedAgainItIsTheSamePatch) {
    const auto doc = compile_patch_text(example_text());
    const std::vector<std::uint8_t> bytes = doc->write();
    // Dumping the compiled patch back to text and compiling it again must give the same bytes as
    // compiling the original text.
    EXPECT_EQ(compile_patch_text(dump_patch_text(*doc))->write(), bytes);
}

TEST_F(EveryControl, ThePlugInPlaysAndTheShapeEditorReachesTheSound) {
    open_example();
    resume(44100.0f, 256);
    std::vector<float> before, after;
    // Each call plays 40 blocks of 256 samples (10240 samples) and keeps only output channel 0.
    const auto play = [&](std::vector<float>& into) {
        for (int i = 0; i < 40; ++i) {
            Buffers b(0, effect->numOutputs, 256);
            run(b, 256);
            into.insert(into.end(), b.out[0].begin(), b.out[0].end());
        }
    };
    VstMidiEvent on{};
    on.type = kVstMidiType;
    on.byteSize = kVstMidiEventByteSize;
    // A standard MIDI note-on on channel 1: note 57 at velocity 100.
    on.midiData[0] = static_cast<char>(0x90);
    on.midiData[1] = 57;
    on.midiData[2] = 100;
    // The storage is zeroed and sized for the events header plus one event slot.
    std::vector<unsigned char> storage(vst_events_size(1), 0);
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = 1;
    vst_event_slots(list)[0] = reinterpret_cast<VstEvent*>(&on);
    dispatch(effProcessEvents, 0, 0, list);
    play(before);
    double level = 0.0;
    for (float x : before) level = std::max(level, static_cast<double>(std::fabs(x)));
    EXPECT_GT(level, 0.01) << "the note sounds through the shaper";

    // Dragging the shaper's middle point to the bottom flattens the middle of
    // the curve: the same note now plays differently.
    CMyWaveShapeCtrl* shaper = all_visuals<CMyWaveShapeCtrl>(*top).at(0);
    // Dragging by just under half the height takes the middle point near the bottom without
    // leaving the control.
    drag(*shaper, shaper->rect.height() / 2 - 2);
    // Gives the editor an idle call so the new curve is passed on before the next audio is played.
    dispatch(effEditIdle);
    play(after);
    double differ = 0.0;
    // The comparison starts at sample 4096, skipping the note's onset, and sums the absolute
    // differences from there.
    for (std::size_t i = 4096; i < after.size(); ++i) differ += std::fabs(after[i] - before[i]);
    EXPECT_GT(differ, 1.0);
}

TEST_F(EveryControl, OnScreenThePanelIsItsOffscreenPicture) {
    // The test is skipped when no Xvfb server is installed, because it needs a real X display.
    if (!test::XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
    open_example();
    test::TestDisplay host(test::shared_display_for_tests().display_name());
    const Size size = content->content_size();
    const Window parent = host.make_parent(size, true);
    // The parent window id is passed as the pointer argument, by way of uintptr_t. The editor
    // reports a successful open with 1.
    ASSERT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))), 1);
    const std::vector<std::uint32_t> expected = test::render_offscreen(*content, size);
    // Idle calls are pumped until the editor has made exactly one child window, that window is
    // viewable, and its pixels equal the offscreen render.
    EXPECT_TRUE(test::run_until([&] { dispatch(effEditIdle); }, [&] {
        const std::vector<Window> children = host.children(parent);
        return children.size() == 1 && host.attributes(children[0]).map_state == IsViewable &&
               host.pixels(children[0], size) == expected;
    }));
    dispatch(effEditClose);
}

// Every control of the panel moved, between audio blocks, while sixteen
// voices hold their notes: the audio thread allocates and locks nothing.
TEST_F(EveryControl, TurningEveryControlWhileSixteenVoicesPlayAllocatesNothing) {
    open_example("16");
    resume(44100.0f, 256);
    // What each control held after each round: each must have moved (the
    // envelope editor's points are dragged by its own tests).
    std::vector<CControl*> controls;
    // Collects the main container's input controls, leaving out output controls and the one titled
    // "Envelope".
    for (const auto& child : object().main()->children)
        if (auto* c = dynamic_cast<CControl*>(child.get()); c && !c->is_output() && c->title != "Envelope")
            controls.push_back(c);
    // Each control's value strings (read_value(-1)) are collected, and every control must end up
    // with at least two different values.
    std::vector<std::set<std::string>> seen(controls.size());
    const auto note_values = [&] {
        for (std::size_t i = 0; i < controls.size(); ++i) seen[i].insert(controls[i]->read_value(-1));
    };
    note_values();
    std::vector<float> out_l(256), out_r(256);
    std::vector<float*> outs{out_l.data(), out_r.data()};
    std::vector<VstMidiEvent> notes(16);
    std::vector<unsigned char> storage(vst_events_size(16), 0);
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = 16;
    // Sixteen note-ons, one per frame offset from 0 to 15, on notes 40, 43 and so on up to 85, all
    // at velocity 90.
    for (int i = 0; i < 16; ++i) {
        VstMidiEvent& e = notes[static_cast<std::size_t>(i)];
        e.type = kVstMidiType;
        e.byteSize = kVstMidiEventByteSize;
        e.deltaFrames = i;
        e.midiData[0] = static_cast<char>(0x90);
        e.midiData[1] = static_cast<char>(40 + i * 3);
        e.midiData[2] = 90;
        vst_event_slots(list)[i] = reinterpret_cast<VstEvent*>(&e);
    }
    const auto audio_round = [&](bool with_notes) {
        if (with_notes) dispatch(effProcessEvents, 0, 0, list);
        // There are no inputs, only the two outputs, and each round renders two blocks of 256
        // samples.
        effect->processReplacing(effect, nullptr, outs.data(), 256);
        effect->processReplacing(effect, nullptr, outs.data(), 256);
    };
    const auto editor_round = [&](int round) {
        // The drag direction alternates each round: down on even rounds and up on odd ones.
        const int dy = round % 2 ? -20 : 20;
        // Every other widget each round, so that paired arrows step one way.
        int k = 0;
        for (CMyBmpCtrl* b : all_visuals<CMyBmpCtrl>(*top))
            if (b->can_take_mouse() && (k++ + round) % 2 == 0) drag(*b, -20);  // up: knobs and switches turn on
        for (CMySliderCtrl* s : all_visuals<CMySliderCtrl>(*top)) drag(*s, dy);
        for (CMyButton* b : all_visuals<CMyButton>(*top)) drag(*b, 0);
        // The combo box choice cycles through 0, 1 and 2.
        for (CMyCombobox* c : all_visuals<CMyCombobox>(*top)) c->choose(round % 3);
        for (CMyWaveShapeCtrl* s : all_visuals<CMyWaveShapeCtrl>(*top)) drag(*s, dy);
        for (CMyEdit* e : all_visuals<CMyEdit>(*top)) {
            e->select();
            // Types the last digit of the round into each edit box, and Enter commits it.
            for (char ch : std::to_string(round % 10)) content->key({KeyEvent::CHARACTER, Key::OTHER, static_cast<char32_t>(ch)});
            content->key({KeyEvent::DOWN, Key::ENTER});
        }
        // Clears the pending repaint. The two idle calls then let the editor and the plug-in carry
        // the changes over to the audio side.
        content->take_dirty();
        dispatch(effEditIdle);
        dispatch(effIdle);
        note_values();
    };
    // Sends the notes once, on a separate thread standing for the audio thread.
    std::thread([&] { audio_round(true); }).join();
    // Rounds 0 to 2 run without a watch, so any allocation made on a path's first use does not
    // count.
    for (int round = 0; round < 3; ++round) {  // warm-up: every path once
        editor_round(round);
        std::thread([&] { audio_round(false); }).join();
    }
    test::RealtimeCounts counts;
    // Rounds 3 to 11 (nine rounds) render under the watch, which counts allocations, releases and
    // locks on that thread.
    for (int round = 3; round < 12; ++round) {
        editor_round(round);
        std::thread([&] {
            test::RealtimeWatch watch(counts);
            audio_round(false);
        }).join();
    }
    EXPECT_EQ(counts.allocations, 0) << counts.text();
    EXPECT_EQ(counts.releases, 0) << counts.text();
    // Locks are only checked where the test support can count them.
    if (test::locks_are_counted()) {
        EXPECT_EQ(counts.locks, 0) << counts.text();
    }
    double level = 0.0;
    for (float x : out_l) level = std::max(level, static_cast<double>(std::fabs(x)));
    EXPECT_GT(level, 0.0) << "the voices still sound";
    for (std::size_t i = 0; i < controls.size(); ++i)
        EXPECT_GT(seen[i].size(), 1u) << controls[i]->title << " never moved";
    // The example's panel has 24 input controls, not counting the envelope.
    EXPECT_EQ(controls.size(), 24u);
}

}  // namespace
}  // namespace tf
