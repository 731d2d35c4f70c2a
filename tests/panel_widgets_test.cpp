// The panel's window widgets: edit boxes that hand typed text to their
// parameter when the focus leaves them, list boxes choosing through a menu,
// the trackbar's position mapping, push buttons, spin arrows, the browse
// button's file chooser, and the widget chosen for each data type.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/pin_types.h"
#include "document/container.h"
#include "document/control.h"
#include "document/module_factory.h"
#include "document/plug.h"
#include "document/portal.h"
#include "document/tessaform_doc.h"
#include "editor/bmp_ctrl.h"
#include "editor/group.h"
#include "editor/my_browse_button.h"
#include "editor/my_button.h"
#include "editor/my_combobox.h"
#include "editor/my_edit.h"
#include "editor/my_slider_ctrl.h"
#include "editor/my_spin_button.h"
#include "editor/panel_skin.h"
#include "editor/panel_snapshot.h"
#include "editor/panel_view.h"
#include "editor/param_label.h"
#include "editor/param_widget.h"
#include "editor/program_strip.h"
#include "editor/tessaform_view.h"
#include "editor/visual_tree.h"
#include "tests/support/png_pixels.h"
#include "tests/support/visual_search.h"

namespace tf {
namespace {

using test::find_visual;

// What the widgets ask of their window, kept for the test to answer.
struct RecordingServices : WindowServices {
    // One choose_file call, kept with its callback so a test can answer it later, even after the
    // view's content is gone.
    struct FileRequest {
        std::string title;
        bool save = false;
        std::string start;
        std::function<void(const std::string&)> chosen;
    };
    // The items, callback and position of the last menu asked for, and a count of all menus, so a
    // test can tell whether a key opened one.
    std::vector<MenuItem> items;
    std::function<void(int)> chosen;
    Point menu_at;
    int menus = 0;
    std::vector<FileRequest> files;

    // Records the request and shows nothing; the test calls chosen itself to act as the user
    // picking an item.
    void show_menu(Point at, const std::vector<MenuItem>& i, std::function<void(int)> cb) override {
        menu_at = at;
        items = i;
        chosen = std::move(cb);
        ++menus;
    }
    void show_tool_tip(Point, const std::string&) override {}
    void request_size(Size) override {}
    // Each request is appended, never answered here, so the parameter stays unwritten until the
    // test calls chosen.
    void choose_file(const std::string& title, bool save, const std::string& start,
                     std::function<void(const std::string&)> cb) override {
        files.push_back({title, save, start, std::move(cb)});
    }
};

// A parameter of any data type, counting the values written to it.
struct TestParameter : generic_parameter {
    // The data type the widget factory sees; the type table test changes it case by case together
    // with list, editable and file_name.
    int type = PT_TEXT;
    std::string value;
    std::string list;
    bool editable = true;
    bool file_name = false;
    // Counts only set_value_text calls; tests that assign value directly bypass both this count
    // and the notification, and send notify themselves when a widget must hear of it.
    int writes = 0;

    std::string value_text() const override { return value; }
    // Stores the text, counts the write and notifies NOTE_VALUE_CHANGED, so a widget bound to this
    // parameter can refresh from it.
    void set_value_text(const std::string& text) override {
        value = text;
        ++writes;
        notify(NOTE_VALUE_CHANGED, 0);
    }
    std::string name() const override { return "Sample"; }
    int data_type() const override { return type; }
    std::string enum_list() const override { return list; }
    bool editable_as_text() const override { return editable; }
    bool is_file_name() const override { return file_name; }
    std::string hint_text() const override { return "what it does"; }
};

// Events as the window sends them.
struct Input {
    WindowContent& view;
    // Advanced by every click, so each event carries a later time than the one before.
    std::uint32_t time = 1000;

    // Clicks are 500 ms apart, well past the double click gap; the test that wants a double click
    // adds only 50 ms itself.
    void click(Point at, unsigned mods = 0) {
        view.mouse({MouseEvent::DOWN, at, MouseEvent::LEFT, mods, time += 500});
        view.mouse({MouseEvent::UP, at, MouseEvent::LEFT, mods, time += 10});
    }
    // Clicks the middle of the object, turned from its own coordinates into window coordinates.
    void click(const CVisualOb& v) { click(v.to_window({v.rect.width() / 2, v.rect.height() / 2})); }
    void key(Key k, unsigned mods = 0) {
        view.key({KeyEvent::DOWN, k, 0, mods});
        view.key({KeyEvent::UP, k, 0, mods});
    }
    // Each character as a key press carrying it, the typed character, and the release.
    void type(std::u32string_view text) {
        // Each character is sent as a DOWN, a CHARACTER carrying it and an UP, in that order, with
        // Key::OTHER.
        for (char32_t c : text) {
            view.key({KeyEvent::DOWN, Key::OTHER, c, 0});
            view.key({KeyEvent::CHARACTER, Key::OTHER, c, 0});
            view.key({KeyEvent::UP, Key::OTHER, c, 0});
        }
    }
};

// --- Widgets on a control module's panel ------------------------------------

class PanelWidgets : public ::testing::Test {
protected:
    // Every test gets a fresh 320 by 240 container, and the engine sender is swapped for one that
    // records the codes it is sent, after saving the previous one.
    void SetUp() override {
        container = std::unique_ptr<CContainer>(dynamic_cast<CContainer*>(create_document_object("Container").release()));
        container->panel_window_rect = {0, 0, 320, 240};
        saved_sender = CControl::engine_sender();
        CControl::engine_sender() = [this](CControl&, int code) { engine_codes.push_back(code); };
    }
    // The view goes first, then the container it was built from, and the saved engine sender is
    // put back so later tests see it.
    void TearDown() override {
        view.reset();
        container.reset();
        CControl::engine_sender() = saved_sender;
    }

    // Every control is titled Cutoff and placed at 20,40..120,140; a non-empty appearance is
    // written into the pin named Appearance, an empty one leaves that pin as made.
    CControl* add_control(const char* type, const std::string& appearance = {}) {
        auto made = create_document_object(type);
        auto* control = dynamic_cast<CControl*>(made.get());
        EXPECT_NE(control, nullptr);
        control->title = "Cutoff";
        control->panel_rect = {20, 40, 120, 140};
        if (!appearance.empty())
            for (auto& pin : control->pins)
                if (pin->name() == "Appearance") pin->value_text = appearance;
        container->add_object(std::move(made));
        return control;
    }
    // Builds the panel for the current container with the recording services, binds a fresh Input
    // to it and returns it as the view base.
    CTessaformViewBase& open_view() {
        view = make_panel_view(*container);
        view->attach(&services);
        input = std::make_unique<Input>(Input{*view});
        return dynamic_cast<CTessaformViewBase&>(*view);
    }
    CTessaformViewBase& top() { return dynamic_cast<CTessaformViewBase&>(*view); }
    CVisualOb* focused() { return top().tree()->focused_object; }

    std::unique_ptr<CContainer> container;
    std::unique_ptr<WindowContent> view;
    std::unique_ptr<Input> input;
    RecordingServices services;
    std::function<void(CControl&, int)> saved_sender;
    std::vector<int> engine_codes;
};

// A slider's readout is a five-character number box, second in Tab order, showing three decimals.
// Focus selects all, typing replaces the selection, and nothing is written until Tab, which writes
// once, sends the engine code 1 once and reformats 7.5 as 7.500.
TEST_F(PanelWidgets, AValueTypedIntoASlidersReadoutTakesEffectOnTab) {
    CControl* slider = add_control("Slider");
    slider->write_value(-1, "5");
    engine_codes.clear();
    open_view();
    auto* readout = find_visual<CMyEdit>(top());
    ASSERT_NE(readout, nullptr);
    EXPECT_EQ(readout->kind(), CMyEdit::NUMBER_KIND);
    EXPECT_EQ(readout->characters(), 5);
    EXPECT_EQ(readout->tab_order, 2);
    EXPECT_EQ(readout->text(), "5.000");

    input->click(*readout);
    ASSERT_EQ(focused(), readout);
    EXPECT_EQ(readout->anchor(), 0u) << "the focus selects the whole text";
    EXPECT_EQ(readout->caret(), readout->text().size());
    input->type(U"7.5");
    EXPECT_EQ(readout->text(), "7.5") << "typing replaced the selection";
    EXPECT_TRUE(readout->modified());
    EXPECT_DOUBLE_EQ(slider->double_value(-1), 5.0) << "nothing is written while typing";
    EXPECT_TRUE(engine_codes.empty());

    input->key(Key::TAB);
    EXPECT_NE(focused(), readout);
    EXPECT_DOUBLE_EQ(slider->double_value(-1), 7.5);
    EXPECT_EQ(engine_codes, std::vector<int>{1}) << "the engine module hears of it once";
    EXPECT_FALSE(readout->modified());
    EXPECT_EQ(readout->text(), "7.500") << "the box shows the control's own text again";
}

// Escape restores the control's text and keeps the focus; Enter then commits the new typing just
// as Tab would.
TEST_F(PanelWidgets, EnterCommitsLikeTabAndEscapePutsTheTextBack) {
    CControl* slider = add_control("Slider");
    slider->write_value(-1, "5");
    open_view();
    auto* readout = find_visual<CMyEdit>(top());
    ASSERT_NE(readout, nullptr);
    input->click(*readout);
    input->type(U"9");
    input->key(Key::ESCAPE);
    EXPECT_EQ(readout->text(), "5.000");
    EXPECT_FALSE(readout->modified());
    EXPECT_EQ(focused(), readout) << "Escape keeps the focus";
    input->type(U"2");
    input->key(Key::ENTER);
    EXPECT_DOUBLE_EQ(slider->double_value(-1), 2.0);
}

// Clicking the bare panel at 300,230, outside the control's place, clears the focus; only a box
// whose text was changed writes on losing it.
TEST_F(PanelWidgets, OnlyAModifiedBoxWritesWhenAClickElsewhereTakesItsFocus) {
    CControl* slider = add_control("Slider");
    slider->write_value(-1, "5");
    open_view();
    auto* readout = find_visual<CMyEdit>(top());
    ASSERT_NE(readout, nullptr);
    engine_codes.clear();
    input->click(*readout);
    input->click(Point{300, 230});  // the bare panel
    EXPECT_EQ(focused(), nullptr);
    EXPECT_TRUE(engine_codes.empty()) << "an unmodified box writes nothing";

    input->click(*readout);
    input->type(U"3");
    input->click(Point{300, 230});
    EXPECT_DOUBLE_EQ(slider->double_value(-1), 3.0);
    EXPECT_EQ(engine_codes, std::vector<int>{1});
}

// A value set from outside shows in the box until the user types; while modified, outside changes
// are ignored, and Tab writes the typed 6 over the 8.
TEST_F(PanelWidgets, TheBoxFollowsTheValueExceptWhileTheUserTypesInIt) {
    CControl* slider = add_control("Slider");
    open_view();
    auto* readout = find_visual<CMyEdit>(top());
    ASSERT_NE(readout, nullptr);
    slider->set_value_text("4");
    EXPECT_EQ(readout->text(), "4.000");
    input->click(*readout);
    input->type(U"6");
    slider->set_value_text("8");  // the host automates meanwhile
    EXPECT_EQ(readout->text(), "6");
    input->key(Key::TAB);
    EXPECT_DOUBLE_EQ(slider->double_value(-1), 6.0) << "the user's typing wins";
}

// Each case builds a fresh container with one control and opens its panel, checking the widget
// that appearance makes; the view is dropped before the next case replaces the container.
TEST_F(PanelWidgets, EachAppearanceBuildsItsWidget) {
    struct Case {
        const char* type;
        const char* appearance;
        std::function<bool(CVisualOb&)> has;
    } cases[] = {
        {"Slider", "0", [](CVisualOb& v) { return find_visual<CMySliderCtrl>(v) != nullptr; }},
        {"Slider", "6",
         [](CVisualOb& v) {
             auto* b = find_visual<CMyButton>(v);
             return b && b->caption().empty() && b->rect.size() == CMyButton::SIZE_WITHOUT_CAPTION;
         }},
        {"Slider", "3", [](CVisualOb& v) { return find_visual<CMyBmpCtrl>(v) && !find_visual<CMySliderCtrl>(v); }},
        {"Slider", "-1",
         [](CVisualOb& v) { return !find_visual<CMyBmpCtrl>(v) && !find_visual<CMySliderCtrl>(v) && find_visual<CMyEdit>(v); }},
        {"List Entry", "0", [](CVisualOb& v) { return find_visual<CMyCombobox>(v) != nullptr; }},
        {"Text Entry", "",
         [](CVisualOb& v) {
             auto* e = find_visual<CMyEdit>(v);
             return e && e->kind() == CMyEdit::TEXT_KIND && !find_visual<CMyBrowseButton>(v);
         }},
    };
    // Replacing the fixture's container frees the previous one, whose view was already reset at
    // the end of the last case.
    for (const Case& c : cases) {
        container = std::unique_ptr<CContainer>(dynamic_cast<CContainer*>(create_document_object("Container").release()));
        container->panel_window_rect = {0, 0, 320, 240};
        add_control(c.type, c.appearance);
        open_view();
        EXPECT_TRUE(c.has(top())) << c.type << " appearance " << c.appearance;
        view.reset();
    }
}

// The track's tab_order 1 puts it before the readout's 2, so the first Tab from no focus lands on
// the track.
TEST_F(PanelWidgets, TheSliderWidgetComesBeforeTheReadoutInTabOrder) {
    add_control("Slider", "0");
    open_view();
    auto* track = find_visual<CMySliderCtrl>(top());
    auto* readout = find_visual<CMyEdit>(top());
    ASSERT_TRUE(track && readout);
    EXPECT_EQ(track->tab_order, 1);
    input->key(Key::TAB);
    EXPECT_EQ(focused(), track);
    input->key(Key::TAB);
    EXPECT_EQ(focused(), readout);
}

using test::luminance;

// Scans the box plus a margin of 4 pixels left and below and 40 to the right: bright pixels inside
// the text area count as text, bright pixels outside the box as leaks, and anything else inside
// the box is ignored.
TEST_F(PanelWidgets, TheReadoutsTextIsPaintedInsideItsBox) {
    CControl* slider = add_control("Slider", "-1");
    slider->write_value(-1, "8.888");
    open_view();
    auto* readout = find_visual<CMyEdit>(top());
    ASSERT_NE(readout, nullptr);
    const PanelImage img = snapshot(*view);
    const Point o = readout->window_origin();
    const Rect box = Rect::of(o, readout->rect.size());
    const Rect area = readout->text_area().offset(o.x, o.y);
    // The field's colour fills the box; the text is brighter and lies inside the text area.
    int text_pixels = 0, leaking = 0;
    for (int y = box.top; y < box.bottom + 4; ++y)
        for (int x = box.left - 4; x < box.right + 40; ++x) {
            const bool bright = luminance(img.at(x, y)) > 120;
            if (area.contains({x, y})) text_pixels += bright;
            else if (!box.contains({x, y})) leaking += bright;
        }
    EXPECT_GT(text_pixels, 15);
    EXPECT_EQ(leaking, 0) << "no text outside the box";
    EXPECT_EQ(img.at(box.left + 1, box.bottom - 2), CMyEdit::FIELD_COLOUR);
    EXPECT_EQ(img.at(box.left, box.top), CMyEdit::FRAME_COLOUR);
}

// The rows of the trackbar's thumb in a picture: where its face colour shows in the channel's column.
std::pair<int, int> thumb_rows(const PanelImage& img, const CMySliderCtrl& s) {
    const Point o = s.window_origin();
    int first = -1, last = -1;
    for (int y = o.y; y < o.y + s.rect.height(); ++y)
        if (img.at(o.x + CMySliderCtrl::CHANNEL_X - 5, y) == CMyWindowWidget::FACE_COLOUR) {
            if (first < 0) first = y;
            last = y;
        }
    return {first - o.y, last - o.y};
}

// With the default range, value 0 puts the thumb at row 40 or lower and value 10 puts its bottom
// at row 15 or higher, and the thumb's height is the same at both ends.
TEST_F(PanelWidgets, TheTrackbarsThumbIsPaintedWhereItsPositionSays) {
    CControl* slider = add_control("Slider", "0");
    slider->write_value(-1, "0");
    open_view();
    auto* track = find_visual<CMySliderCtrl>(top());
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->rect.size(), CMySliderCtrl::PREFERRED_SIZE);
    const auto low = thumb_rows(snapshot(*view), *track);
    slider->set_value_text("10");
    const auto high = thumb_rows(snapshot(*view), *track);
    ASSERT_GE(low.first, 0);
    ASSERT_GE(high.first, 0);
    EXPECT_GE(low.first, 40) << "the lowest value sits at the bottom";
    EXPECT_LE(high.second, 15) << "the highest at the top";
    EXPECT_EQ(low.second - low.first, high.second - high.first) << "the thumb keeps its size";
}

// --- The trackbar's mapping --------------------------------------------------

class SliderControlWidgets : public PanelWidgets {
protected:
    // Adds a Slider with the given appearance, opens the panel and returns the first widget of
    // type W in it, failing the test if there is none.
    template <class W>
    W& show(const char* appearance) {
        slider = add_control("Slider", appearance);
        open_view();
        W* w = find_visual<W>(top());
        EXPECT_NE(w, nullptr);
        return *w;
    }
    CControl* slider = nullptr;
};

// Position is 100 minus the normalised value times 100, rounded and clamped: with this range of 0
// to 10, 2.504 gives 100-25.04 = 74.96, rounded to 75, and 2.495 gives 75.05, also 75. Values past
// either end clamp to 0 or 100.
TEST_F(SliderControlWidgets, ThePositionIsOneHundredLessTheNormalisedValueAndBack) {
    auto& track = show<CMySliderCtrl>("0");
    struct Case {
        const char* value;
        int position;
    } from_value[] = {{"0", 100}, {"10", 0}, {"2.504", 75}, {"2.495", 75}, {"7.3", 27}, {"12", 0}, {"-3", 100}};
    for (const Case& c : from_value) {
        slider->set_value_text(c.value);
        EXPECT_EQ(track.position(), c.position) << c.value;
    }
    // Moving it: normalised = (100 - position) × 0.01.
    track.set_position(30);
    // Position 30 gives (100-30) × 0.01 = 0.7, which is 7.0 in this slider's range.
    EXPECT_NEAR(slider->double_value(-1), 7.0, 1e-5);
    track.select();
    // Up lowers the position by one, 30 to 29, raising the value to 7.1; Page Down then adds 20,
    // giving 49.
    input->key(Key::UP);
    EXPECT_EQ(track.position(), 29);
    EXPECT_NEAR(slider->double_value(-1), 7.1, 1e-5);
    input->key(Key::PAGE_DOWN);
    EXPECT_EQ(track.position(), 49);
    view->mouse({MouseEvent::WHEEL, track.to_window({5, 5}), MouseEvent::NONE, 0, 0, 1});
    EXPECT_EQ(track.position(), 49 - CMySliderCtrl::WHEEL_STEP);
    // End goes to position 100, the lowest value.
    input->key(Key::END);
    EXPECT_DOUBLE_EQ(slider->double_value(-1), 0.0);
}

// position_at turns a row into a position: the thumb's middle at value 0 maps to 100, a press half
// way down the channel jumps the thumb there, and a drag held by capture past the top clamps at
// position 0, value 10, until the up releases the capture.
TEST_F(SliderControlWidgets, ClickingAndDraggingMoveTheThumbToThePointer) {
    auto& track = show<CMySliderCtrl>("0");
    slider->set_value_text("0");
    const int mid = (track.thumb_rect().top + track.thumb_rect().bottom) / 2;
    ASSERT_EQ(track.position_at(mid), 100);
    // A click above the thumb, half way up, takes it there.
    const int half = track.position_at(track.rect.height() / 2);
    view->mouse({MouseEvent::DOWN, track.to_window({CMySliderCtrl::CHANNEL_X, track.rect.height() / 2}),
                 MouseEvent::LEFT, 0, 5000});
    EXPECT_EQ(track.position(), half);
    EXPECT_NEAR(slider->double_value(-1), (100 - half) * 0.1, 1e-5);
    // Dragging to the top and beyond stops at the highest value.
    view->mouse({MouseEvent::MOVE, track.to_window({CMySliderCtrl::CHANNEL_X, -30}), MouseEvent::NONE, 0, 5010});
    EXPECT_EQ(track.position(), 0);
    EXPECT_NEAR(slider->double_value(-1), 10.0, 1e-5);
    view->mouse({MouseEvent::UP, track.to_window({CMySliderCtrl::CHANNEL_X, -30}), MouseEvent::LEFT, 0, 5020});
    EXPECT_EQ(top().tree()->captured_object, nullptr);
}

// Appearance 6 makes a caption-less button that writes 10 while held and 0 when let go, whether
// held by the mouse or by Space; Tab taking the focus while Space is down lets it go too.
TEST_F(SliderControlWidgets, APlainButtonIsOneWhileHeldByMouseOrSpace) {
    auto& button = show<CMyButton>("6");
    const Point at = button.to_window({5, 5});
    view->mouse({MouseEvent::DOWN, at, MouseEvent::LEFT, 0, 100});
    EXPECT_DOUBLE_EQ(slider->double_value(-1), 10.0);
    EXPECT_TRUE(button.pressed());
    view->mouse({MouseEvent::UP, at, MouseEvent::LEFT, 0, 400});
    EXPECT_DOUBLE_EQ(slider->double_value(-1), 0.0);
    EXPECT_FALSE(button.pressed());

    // The click also gave the button the focus, which the Space presses below need.
    ASSERT_EQ(focused(), &button);
    view->key({KeyEvent::DOWN, Key::OTHER, U' ', 0});
    view->key({KeyEvent::CHARACTER, Key::OTHER, U' ', 0});
    EXPECT_DOUBLE_EQ(slider->double_value(-1), 10.0);
    view->key({KeyEvent::UP, Key::OTHER, U' ', 0});
    EXPECT_DOUBLE_EQ(slider->double_value(-1), 0.0);
    // Held by Space when Tab takes the focus away: it lets go.
    view->key({KeyEvent::DOWN, Key::OTHER, U' ', 0});
    input->key(Key::TAB);
    EXPECT_DOUBLE_EQ(slider->double_value(-1), 0.0);
}

// --- Widgets alone -------------------------------------------------------------

// A widget (and a free-standing edit box to Tab to) in a view of their own.
class LoneWidget : public ::testing::Test {
protected:
    // Puts the widget and a free-standing edit box named other, tab_order 2, into one CGroup that
    // becomes the view's content, so Tab and clicks have somewhere else to go. The returned
    // reference points into the view's content.
    template <class W>
    W& show(std::unique_ptr<W> w) {
        W& ref = *w;
        auto holder = std::make_unique<CGroup>();
        holder->add(std::move(w), 0, 0);
        auto other = std::make_unique<CMyEdit>("other");
        other->tab_order = 2;
        neighbour = other.get();
        holder->add(std::move(other), 1, 0);
        view.rect = {0, 0, 300, 200};
        view.set_content(std::move(holder));
        view.attach(&services);
        return ref;
    }
    CVisualOb* focused() { return view.tree()->focused_object; }

    // Declared before the view, so members are destroyed with the view, and the widgets it holds,
    // before this parameter.
    TestParameter parameter;
    CTessaformViewBase view;
    RecordingServices services;
    Input input{view};
    CMyEdit* neighbour = nullptr;
};

// A read-only box takes the focus and moves its caret with Home, but typing, Backspace and Delete
// change nothing, and losing the focus writes nothing.
TEST_F(LoneWidget, AReadOnlyBoxIgnoresTypingButMovesItsCaret) {
    parameter.value = "fixed";
    parameter.editable = false;
    auto& edit = show(std::make_unique<CMyEdit>(parameter, CMyEdit::TEXT_KIND));
    ASSERT_TRUE(edit.read_only());
    input.click(edit);
    ASSERT_EQ(focused(), &edit);
    input.type(U"abc");
    input.key(Key::BACKSPACE);
    input.key(Key::DELETE);
    input.key(Key::HOME);
    EXPECT_EQ(edit.caret(), 0u);
    input.click(*neighbour);
    EXPECT_EQ(edit.text(), "fixed");
    EXPECT_FALSE(edit.modified());
    EXPECT_EQ(parameter.writes, 0);
}

// Home then two Rights put the caret after he, so X lands there. Shift+End selects llo and
// Backspace removes it; Delete at the end does nothing; Left then Backspace removes the e.
TEST_F(LoneWidget, KeysEditTheTextAtTheCaret) {
    parameter.value = "hello";
    auto& edit = show(std::make_unique<CMyEdit>(parameter, CMyEdit::TEXT_KIND));
    EXPECT_EQ(edit.characters(), CMyEdit::TEXT_CHARACTERS);
    input.click(edit);
    input.key(Key::HOME);
    input.key(Key::RIGHT);
    input.key(Key::RIGHT);
    input.type(U"X");
    EXPECT_EQ(edit.text(), "heXllo");
    input.key(Key::END, MOD_SHIFT);  // selects from the caret to the end: "llo"
    input.key(Key::BACKSPACE);
    EXPECT_EQ(edit.text(), "heX");
    input.key(Key::DELETE);  // nothing after the caret
    EXPECT_EQ(edit.text(), "heX");
    input.key(Key::LEFT);
    input.key(Key::BACKSPACE);
    EXPECT_EQ(edit.text(), "hX");
    // Characters beyond ASCII are kept as UTF-8 and stepped over whole.
    input.key(Key::END);
    input.type(U"\u00e9\u266a");
    EXPECT_EQ(edit.text(), "hX\xc3\xa9\xe2\x99\xaa");
    // Left steps back over the three bytes of the note at once, so Backspace removes both bytes of
    // the accented letter before it.
    input.key(Key::LEFT);
    input.key(Key::BACKSPACE);
    EXPECT_EQ(edit.text(), "hX\xe2\x99\xaa");
    // Ctrl+A selects the whole text; Tab then commits it once, UTF-8 as typed.
    view.key({KeyEvent::DOWN, Key::OTHER, U'a', MOD_CONTROL});
    EXPECT_EQ(edit.anchor(), 0u);
    EXPECT_EQ(edit.caret(), edit.text().size());
    input.key(Key::TAB);
    EXPECT_EQ(parameter.value, "hX\xe2\x99\xaa");
    EXPECT_EQ(parameter.writes, 1);
}

// Typing stops at 256 characters. An outside change while modified leaves the typing; revert shows
// the 300 character value whole, and commit hands on only its first 256 characters: 200 y and 56
// z.
TEST_F(LoneWidget, AtMost256CharactersAreTypedOrHandedOn) {
    auto& edit = show(std::make_unique<CMyEdit>(parameter, CMyEdit::TEXT_KIND));
    input.click(edit);
    input.type(std::u32string(300, U'x'));
    EXPECT_EQ(edit.text().size(), 256u);
    parameter.value = std::string(200, 'y') + std::string(100, 'z');
    parameter.notify(NOTE_VALUE_CHANGED, 1);
    EXPECT_EQ(edit.text().size(), 256u) << "the user's typing stays";
    edit.revert();
    EXPECT_EQ(edit.text().size(), 300u) << "a longer value is shown whole";
    edit.commit(true);
    EXPECT_EQ(parameter.value, std::string(200, 'y') + std::string(56, 'z'));
    // first_characters counts characters, not bytes: the first two two-byte letters are four
    // bytes.
    EXPECT_EQ(first_characters("\xc3\xa9\xc3\xa9\xc3\xa9", 2), "\xc3\xa9\xc3\xa9");
}

// The first click focuses the box; a second click at the text's left end puts caret and anchor at
// 0, a click right of the text puts the caret at its end, and a down only 60 ms after the previous
// down counts as a double click and selects all.
TEST_F(LoneWidget, AClickInAFocusedBoxPlacesTheCaretAndADoubleClickSelectsAll) {
    parameter.value = "abcdefgh";
    auto& edit = show(std::make_unique<CMyEdit>(parameter, CMyEdit::TEXT_KIND, 12));
    input.click(edit);
    const Point left_end = edit.to_window({edit.text_area().left, edit.rect.height() / 2});
    input.click(left_end);
    EXPECT_EQ(edit.caret(), 0u);
    EXPECT_EQ(edit.anchor(), 0u);
    input.click(edit.to_window({edit.rect.width() - 2, edit.rect.height() / 2}));
    EXPECT_EQ(edit.caret(), edit.text().size()) << "right of the text: the end";
    view.mouse({MouseEvent::DOWN, left_end, MouseEvent::LEFT, 0, input.time += 50});
    view.mouse({MouseEvent::UP, left_end, MouseEvent::LEFT, 0, input.time += 10});
    EXPECT_EQ(edit.anchor(), 0u);
    EXPECT_EQ(edit.caret(), edit.text().size());
}

// A box built from text alone reports through on_commit only text that changed; Enter also moves
// the focus on to the neighbour, and Escape returns to the last text committed.
TEST_F(LoneWidget, AFreeStandingBoxReportsWhatIsCommitted) {
    auto& edit = show(std::make_unique<CMyEdit>("/home/user/old.wav", 20));
    std::vector<std::string> committed;
    edit.on_commit = [&](const std::string& text) { committed.push_back(text); };
    input.click(edit);
    input.key(Key::ENTER);
    EXPECT_TRUE(committed.empty()) << "unchanged text is not reported";
    input.click(edit);
    input.type(U"/tmp/new.wav");
    input.key(Key::ENTER);
    EXPECT_EQ(committed, std::vector<std::string>{"/tmp/new.wav"});
    EXPECT_EQ(focused(), neighbour) << "Enter moves the focus on";
    input.click(edit);
    input.type(U"x");
    input.key(Key::ESCAPE);
    EXPECT_EQ(edit.text(), "/tmp/new.wav") << "Escape goes back to the last committed text";
}

// An entry's value is written after its name with =; the value 5 matches Square. Every item id is
// non-zero, the menu opens at the box's bottom left, and a chosen id writes that entry's value.
TEST_F(LoneWidget, AListBoxChoosesThroughItsMenuAndFollowsItsList) {
    parameter.type = PT_ENUM;
    parameter.list = "Sine=0,Saw,Square=5,Noise";
    parameter.value = "5";
    auto& combo = show(std::make_unique<CMyCombobox>(parameter, 6));
    EXPECT_EQ(combo.shown_text(), "Square");
    EXPECT_EQ(combo.tool_tip_text(), "what it does");
    input.click(combo);
    EXPECT_EQ(focused(), &combo);
    ASSERT_EQ(services.items.size(), 4u);
    EXPECT_EQ(services.items[1].text, "Saw");
    EXPECT_TRUE(services.items[2].checked);
    EXPECT_FALSE(services.items[0].checked);
    for (const MenuItem& item : services.items) EXPECT_NE(item.id, 0) << "no item reads as a separator";
    EXPECT_EQ(services.menu_at, combo.to_window({0, combo.rect.height()})) << "below the box";
    services.chosen(services.items[0].id);
    EXPECT_EQ(parameter.value, "0");
    EXPECT_EQ(combo.shown_text(), "Sine");
    // Keys step to the neighbours without wrapping; Enter and Space open the list.
    input.key(Key::UP);
    EXPECT_EQ(parameter.value, "0");
    input.key(Key::DOWN);
    input.key(Key::DOWN);
    EXPECT_EQ(parameter.value, "5");
    const int menus = services.menus;
    input.key(Key::ENTER);
    input.type(U" ");
    EXPECT_EQ(services.menus, menus + 2);
    EXPECT_EQ(focused(), &combo) << "Enter opened the list instead of moving on";
    // A new list: filled again, and the value not in it shows the first line.
    parameter.list = "Low=10,High=20";
    parameter.notify(NOTE_LIST_CHANGED, 0);
    ASSERT_EQ(combo.entries().size(), 2u);
    EXPECT_EQ(combo.shown_text(), "Low");
    parameter.set_value_text("20");
    EXPECT_EQ(combo.shown_text(), "High");
}

// Once the content is dropped, a menu choice arriving afterwards writes nothing.
TEST_F(LoneWidget, AMenuChoiceAfterTheListBoxWentIsDropped) {
    parameter.type = PT_ENUM;
    parameter.list = "a,b";
    parameter.value = "0";
    auto& combo = show(std::make_unique<CMyCombobox>(parameter));
    input.click(combo);
    ASSERT_TRUE(services.chosen);
    view.set_content(nullptr);
    services.chosen(2);
    EXPECT_EQ(parameter.value, "0");
}

// A range list makes a number box with spin arrows bound to it, bounded by the range's ends. Each
// arrow click commits, even at the top, so two ups from 4 write twice and leave 5; seven downs
// stop at 0.
TEST_F(LoneWidget, SpinArrowsStepTheNumberWithinItsRangeAndCommitEachStep) {
    parameter.type = PT_ENUM;
    parameter.list = "range 0,5";
    parameter.value = "4";
    auto widget = make_editor_widget(parameter);
    auto& group = show(std::move(widget));
    auto* edit = find_visual<CMyEdit>(group);
    auto* arrows = find_visual<CMySpinButtonCtrl>(group);
    ASSERT_TRUE(edit && arrows);
    EXPECT_EQ(&arrows->buddy(), edit);
    EXPECT_EQ(arrows->lowest(), 0);
    EXPECT_EQ(arrows->highest(), 5);
    const Point up = arrows->to_window({arrows->rect.width() / 2, 1});
    const Point down = arrows->to_window({arrows->rect.width() / 2, arrows->rect.height() - 2});
    input.click(up);
    EXPECT_EQ(parameter.value, "5");
    input.click(up);
    EXPECT_EQ(parameter.value, "5") << "not past the top";
    EXPECT_EQ(parameter.writes, 2) << "each step commits";
    for (int i = 0; i < 7; ++i) input.click(down);
    EXPECT_EQ(parameter.value, "0");
    EXPECT_EQ(edit->text(), "0");
    // A value outside the range shows as it is; a step brings it inside.
    parameter.set_value_text("12");
    EXPECT_EQ(edit->text(), "12");
    input.click(down);
    EXPECT_EQ(parameter.value, "5");
}

// The browse button asks for a file to open, titled with the parameter's name and starting at its
// value, and writes only when an answer comes; an answer arriving after the content was dropped is
// ignored.
TEST_F(LoneWidget, TheBrowseButtonAsksForAFileAndThePathReachesTheParameter) {
    parameter.value = "Wavefile";
    parameter.file_name = true;
    auto& group = show(make_editor_widget(parameter));
    auto* edit = find_visual<CMyEdit>(group);
    auto* browse = find_visual<CMyBrowseButton>(group);
    ASSERT_TRUE(edit && browse);
    EXPECT_GT(browse->rect.left, edit->rect.left) << "beside the box";
    input.click(*browse);
    ASSERT_EQ(services.files.size(), 1u);
    EXPECT_EQ(services.files[0].title, "Sample");
    EXPECT_EQ(services.files[0].start, "Wavefile");
    EXPECT_FALSE(services.files[0].save);
    EXPECT_EQ(parameter.writes, 0) << "nothing until the user chose";
    services.files[0].chosen("/samples/kick.wav");
    EXPECT_EQ(parameter.value, "/samples/kick.wav");
    EXPECT_EQ(edit->text(), "/samples/kick.wav");
    // An answer that arrives after the panel went is dropped.
    input.click(*browse);
    ASSERT_EQ(services.files.size(), 2u);
    view.set_content(nullptr);
    services.files[1].chosen("/late.wav");
    EXPECT_EQ(parameter.value, "/samples/kick.wav");
}

// Each case sets the parameter's type, list and flags and checks the widget made: a range gives
// number box and arrows, a list a box as wide as its longest entry but between 2 and 12, MIDI
// nothing, a non-editable text a label showing the value.
TEST_F(LoneWidget, TheWidgetOfAParameterFollowsItsDataType) {
    struct Case {
        int type;
        const char* list;
        bool editable;
        bool file_name;
        std::function<bool(CVisualOb*)> is;
        const char* what;
    } cases[] = {
        {PT_ENUM, "RANGE 1,16", true, false,
         [](CVisualOb* v) {
             return dynamic_cast<CGroup*>(v) && find_visual<CMyEdit>(*v) &&
                    find_visual<CMyEdit>(*v)->kind() == CMyEdit::NUMBER_KIND && find_visual<CMySpinButtonCtrl>(*v);
         },
         "range: number box and arrows"},
        {PT_ENUM, "Off,On,A very long entry indeed", true, false,
         [](CVisualOb* v) { auto* c = dynamic_cast<CMyCombobox*>(v); return c && c->characters() == 12; },
         "list: box of the longest entry, at most 12"},
        {PT_ENUM, "a,b", true, false,
         [](CVisualOb* v) { auto* c = dynamic_cast<CMyCombobox*>(v); return c && c->characters() == 2; },
         "list: at least 2"},
        {PT_ENUM, "Sine,Saw,Pulse", true, false,
         [](CVisualOb* v) { auto* c = dynamic_cast<CMyCombobox*>(v); return c && c->characters() == 5; }, "list: 5"},
        {PT_MIDI, "", true, false, [](CVisualOb* v) { return v == nullptr; }, "MIDI: none"},
        {PT_BOOL, "", true, false,
         [](CVisualOb* v) {
             auto* b = dynamic_cast<CMyBmpCtrl*>(v);
             return b && b->image_name() == "button_sm" && b->toggle;
         },
         "bool: small toggle"},
        {PT_HOSTED_PLUGIN_PARAMETER, "", true, false,
         [](CVisualOb* v) {
             auto* b = v ? find_visual<CMyBmpCtrl>(*v) : nullptr;
             return b && b->image_name() == "knob_sm" && find_visual<CMyParamLabel>(*v);
         },
         "hosted: small knob and its text"},
        {PT_TEXT, "", true, false,
         [](CVisualOb* v) {
             auto* e = dynamic_cast<CMyEdit*>(v);
             return e && e->characters() == 10 && e->kind() == CMyEdit::TEXT_KIND;
         },
         "text: edit box of 10"},
        {PT_DOUBLE, "", true, false,
         [](CVisualOb* v) { auto* e = dynamic_cast<CMyEdit*>(v); return e && e->characters() == 10; }, "double"},
        {PT_FLOAT, "", true, false, [](CVisualOb* v) { return dynamic_cast<CMyEdit*>(v) != nullptr; }, "float"},
        {PT_AUDIO, "", true, true,
         [](CVisualOb* v) { return dynamic_cast<CGroup*>(v) && find_visual<CMyBrowseButton>(*v); }, "file name"},
        {PT_TEXT, "", false, false,
         [](CVisualOb* v) {
             auto* l = dynamic_cast<CMyParamLabel*>(v);
             return l && l->text() == "the value";
         },
         "not editable: a label"},
    };
    for (const Case& c : cases) {
        parameter.type = c.type;
        parameter.list = c.list;
        parameter.editable = c.editable;
        parameter.file_name = c.file_name;
        // Enum cases get the value 1, every other case a plain text value.
        parameter.value = c.type == PT_ENUM ? "1" : "the value";
        auto w = make_editor_widget(parameter);
        EXPECT_TRUE(c.is(w.get())) << c.what;
    }
    parameter.type = PT_TEXT;
    parameter.editable = true;
    parameter.file_name = false;
    // A width passed by the caller sets the box's character count, here 15 instead of the text
    // default of 10.
    auto wide = make_editor_widget(parameter, 15);
    auto* e = dynamic_cast<CMyEdit*>(wide.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->characters(), 15) << "the owner's width";
}

// The parameter is destroyed while the user types: the tool tip goes empty, Tab keeps the typed 7
// in the box, and once an arrow is clicked the box is read-only.
TEST_F(LoneWidget, WidgetsOutliveTheirParameter) {
    auto p = std::make_unique<TestParameter>();
    p->type = PT_ENUM;
    p->list = "range 0,9";
    p->value = "3";
    auto& group = show(make_editor_widget(*p));
    auto* edit = find_visual<CMyEdit>(group);
    ASSERT_NE(edit, nullptr);
    input.click(*edit);
    input.type(U"7");
    p.reset();  // the parameter goes while the user types
    EXPECT_EQ(edit->tool_tip_text(), "");
    input.key(Key::TAB);
    EXPECT_EQ(edit->text(), "7");
    input.click(*find_visual<CMySpinButtonCtrl>(group));
    EXPECT_TRUE(edit->read_only()) << "nothing to write to any more";
}

// Widgets bound to a parameter show its hint as their tool tip; a box made from text alone has
// none.
TEST_F(LoneWidget, WidgetsShowTheParametersHintAsTheirToolTip) {
    auto& edit = show(std::make_unique<CMyEdit>(parameter, CMyEdit::TEXT_KIND));
    EXPECT_TRUE(edit.flags & VF_HAS_TOOL_TIP);
    EXPECT_EQ(edit.tool_tip_text(), "what it does");
    EXPECT_EQ(CMyBrowseButton(parameter).tool_tip_text(), "what it does");
    EXPECT_EQ(CMyEdit("free").tool_tip_text(), "");
}

// --- The program strip's name box ---------------------------------------------

TEST(ProgramNameBox, TypingANameRenamesTheCurrentProgram) {
    // A root holds a main container and one titled Programs with a Patch Select; a Sub Panel in
    // main targets Programs by that title, so main's panel shows the program strip.
    CTessaformDocVST doc;
    doc.set_root(std::unique_ptr<CContainer>(static_cast<CContainer*>(create_document_object("Container").release())));
    CContainer* root = doc.root();
    auto* main = static_cast<CContainer*>(&root->add_object(create_document_object("Container")));
    auto* programs = static_cast<CContainer*>(&root->add_object(create_document_object("Container")));
    programs->title = "Programs";
    programs->add_object(create_document_object("Patch Select"));
    programs->set_program_name(0, "Init");
    auto* portal = static_cast<CPortal*>(&main->add_object(create_document_object("Sub Panel")));
    portal->target = "Programs";
    portal->rect = {0, 0, 400, 200};
    auto view = make_panel_view(*main);
    view->attach(nullptr);
    auto& top = dynamic_cast<CTessaformViewBase&>(*view);
    auto* strip = find_visual<CPatchSelDecorator>(top);
    ASSERT_NE(strip, nullptr);
    auto* name = find_visual<CMyEdit>(strip->strip());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->characters(), 15);
    EXPECT_EQ(name->text(), "Init");
    Input input{*view};
    input.click(*name);
    input.type(U"Warm Pad");
    input.key(Key::ENTER);
    // The typed name renames the program that is current; -1 names the current program here and
    // below.
    EXPECT_EQ(programs->program_name(-1), "Warm Pad");
    // After switching programs, renaming the current one updates the box without any input.
    programs->set_program(1);
    programs->set_program_name(-1, "Second");
    EXPECT_EQ(name->text(), "Second") << "the box follows the program";
}

}  // namespace
}  // namespace tf
