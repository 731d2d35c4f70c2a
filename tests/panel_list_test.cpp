// A list entry's panel widgets other than the combo box, painted with the
// built-in skin and used with the mouse: LED stacks that light the current
// entry and step with their button, a button stack, the selector and the
// up/down arrows with their label, and rotary switches with their labels.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/control.h"
#include "document/module_factory.h"
#include "document/plug.h"
#include "document/skin_list.h"
#include "document/wiring.h"
#include "editor/bmp_ctrl.h"
#include "editor/control_visuals.h"
#include "editor/document_panel_skin.h"
#include "editor/font_families.h"
#include "editor/group.h"
#include "editor/list_visuals.h"
#include "editor/multi_line.h"
#include "editor/paint_context.h"
#include "editor/panel_snapshot.h"
#include "editor/param_label.h"
#include "editor/rotary_switch.h"
#include "editor/tessaform_view.h"
#include "tests/list_control_fixture.h"
#include "tests/support/png_pixels.h"
#include "tests/support/visual_search.h"

namespace tf {
namespace {

using test::collect_visuals;

using testing::ListControl;

// The panel's top with the built-in "default" skin.
struct BuiltInSkinView : CTessaformViewBase {
    // The body runs after both members are built, so the font family lookup is handed to the same
    // skin list that s was already constructed over.
    BuiltInSkinView() { skins.set_font_family_lookup(system_font_families()); }
    SkinList skins;
    // Declared after skins so that skins already exists when s is built from it.
    DocumentPanelSkin s{skins, "default"};
    const PanelSkin& skin() const override { return s; }
};

// Where a visual lies in window pixels.
Rect window_rect(const CVisualOb& v) { return Rect::of(v.window_origin(), v.rect.size()); }

using test::luminance;

// Averages luminance over the rect with left and top inclusive, right and bottom exclusive; r must
// have a non-zero area. For a 2 × 2 rect whose pixels read 0, 0, 100 and 100 the result is 50.
double mean_luminance(const PanelImage& img, const Rect& r) {
    long sum = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) sum += luminance(img.at(x, y));
    return static_cast<double>(sum) / (r.width() * r.height());
}

// Builds one list's widgets inside a group, shows them in a 300 × 300 view with the built-in skin,
// then finds them by image name or type and clicks their centres.
class ListWidgets : public ::testing::Test {
protected:
    // Replaces the view's content with a fresh group holding the widgets for the given appearance,
    // then reopens the view so the skin lays them out.
    void show(ListControl& list, int appearance) {
        auto g = std::make_unique<CGroup>();
        // A failed ASSERT here returns only from show, not from the calling test, which then goes
        // on with whatever content the view had.
        ASSERT_TRUE(add_list_widgets(list, *g, 0, appearance));
        // Left, top, right, bottom: the group starts with no size at (60, 20), and the layout
        // after attach gives it one.
        g->rect = {60, 20, 60, 20};
        view.rect = {0, 0, 300, 300};
        view.set_content(std::move(g));
        // Opened afresh: the new content lays itself out with the skin.
        view.close();
        view.attach(nullptr);
        // Runs the updates that are due, so positions and images are read only after they have
        // settled.
        view.run_due_updates();
    }
    // Keeps only the bitmap controls with this image, in the order collect_visuals finds them; the
    // tests index into this list as if it were list order.
    std::vector<CMyBmpCtrl*> widgets(const std::string& image) {
        std::vector<CMyBmpCtrl*> all, out;
        collect_visuals(view, all);
        for (CMyBmpCtrl* w : all)
            if (w->image_name() == image) out.push_back(w);
        return out;
    }
    template <class T>
    std::vector<T*> all() {
        std::vector<T*> out;
        collect_visuals(view, out);
        return out;
    }
    // Presses and releases at the rect's centre using integer halves; a rect spanning 60 to 80 is
    // hit at 70.
    void click(const CVisualOb& v) {
        const Rect r = window_rect(v);
        const Point at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // Each event advances time by 300, so every stamp is later than the one before it.
        view.mouse({MouseEvent::DOWN, at, MouseEvent::LEFT, 0, time += 300});
        view.mouse({MouseEvent::UP, at, MouseEvent::LEFT, 0, time += 300});
        // Settles the state the click caused before the caller checks values or takes a snapshot.
        view.run_due_updates();
    }

    BuiltInSkinView view;
    std::uint32_t time = 0;
};

TEST_F(ListWidgets, OtherAppearancesAddNothing) {
    ListControl list("a,b");
    CGroup g;
    // None of these appearances is handled: add_list_widgets returns false and adds nothing to the
    // group.
    for (int appearance : {-1, 0, 8, 100}) EXPECT_FALSE(add_list_widgets(list, g, 0, appearance)) << appearance;
    EXPECT_TRUE(g.children().empty());
}

TEST_F(ListWidgets, AnLedStackLightsTheCurrentEntryAndItsButtonSteps) {
    ListControl list("Sine,Saw,Square", 1);
    show(list, LIST_LED_STACK);
    const auto leds = widgets("led");
    ASSERT_EQ(leds.size(), 3u);
    EXPECT_TRUE(all<CMyTextLabel>().empty()) << "a plain LED stack has no labels";
    // Rows in list order, top to bottom.
    EXPECT_LT(window_rect(*leds[0]).top, window_rect(*leds[1]).top);
    EXPECT_LT(window_rect(*leds[1]).top, window_rect(*leds[2]).top);
    // An LED counts as lit only if it is at least 20 brighter than each of the other two; with
    // levels 40, 90 and 45 the answer is 1. If no LED stands out, the result is -1.
    const auto lit_index = [&] {
        const PanelImage img = snapshot(view);
        double level[3];
        for (int i = 0; i < 3; ++i) level[i] = mean_luminance(img, window_rect(*leds[i]));
        int lit = -1;
        for (int i = 0; i < 3; ++i) {
            bool brighter = true;
            for (int j = 0; j < 3; ++j)
                if (j != i && level[i] < level[j] + 20.0) brighter = false;
            if (brighter) lit = i;
        }
        return lit;
    };
    // The starting value 1 is the second entry, "Saw".
    EXPECT_EQ(lit_index(), 1);
    // LEDs only show: a click on one changes nothing.
    click(*leds[0]);
    EXPECT_EQ(list.value(), 1);
    // The button beside them is the way to change the entry, wrapping round.
    const auto buttons = widgets("button_sm");
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_LT(window_rect(*buttons[0]).right, window_rect(*leds[0]).left) << "left of the stack";
    // Stepping goes 1 to 2 here, and the next click wraps from 2 to 0.
    click(*buttons[0]);
    EXPECT_EQ(list.value(), 2);
    EXPECT_EQ(lit_index(), 2);
    click(*buttons[0]);
    EXPECT_EQ(list.value(), 0);
    EXPECT_EQ(lit_index(), 0);
    EXPECT_FLOAT_EQ(buttons[0]->position(), 0.0f) << "the button springs back";
}

// The current value 6 picks "Mid", index 1, so only leds[1] should sit at 100.
TEST_F(ListWidgets, ALabeledLedStackShowsEachEntrysTextBesideItsLed) {
    ListControl list("Low=3,Mid=6,High=9", 6);
    show(list, LIST_LABELED_LED_STACK);
    const auto leds = widgets("led");
    const auto labels = all<CMyTextLabel>();
    ASSERT_EQ(leds.size(), 3u);
    ASSERT_EQ(labels.size(), 3u);
    const char* texts[] = {"Low", "Mid", "High"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(labels[i]->text(), texts[i]);
        EXPECT_EQ(labels[i]->font_category(), "selector_text");
        // Each label must lie right of its LED and share the LED's top edge.
        EXPECT_GT(window_rect(*labels[i]).left, window_rect(*leds[i]).left);
        EXPECT_EQ(window_rect(*labels[i]).top, window_rect(*leds[i]).top) << "same row";
        EXPECT_FLOAT_EQ(leds[i]->position(), i == 1 ? 100.0f : 0.0f);
    }
}

TEST_F(ListWidgets, AButtonStackChoosesTheClickedEntryAndKeepsItLit) {
    ListControl list("x=5,y=7,z=9", 5);
    show(list, LIST_BUTTON_STACK);
    const auto buttons = widgets("button_sm");
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(all<CMyTextLabel>().size(), 3u);
    struct Step {
        int clicked;
        int value;
    };
    // The chosen entry's button stays down, the others come up; clicking the
    // chosen one again keeps it chosen and down.
    for (const Step& s : {Step{2, 9}, Step{0, 5}, Step{0, 5}, Step{1, 7}}) {
        click(*buttons[s.clicked]);
        EXPECT_EQ(list.value(), s.value) << "clicked " << s.clicked;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(buttons[i]->position(), i == s.clicked ? 100.0f : 0.0f)
                << "button " << i << " after clicking " << s.clicked;
    }
}

TEST_F(ListWidgets, TheSelectorAndTheUpDownArrowsStepAndTheirLabelFollows) {
    struct Case {
        int appearance;
        const char* image;
        int value_after;
        const char* label_after;
    };
    // From "Two" (20), the selector button and the right arrow both step forward to "Three" (30),
    // while the left arrow steps back to "One" (10).
    const Case cases[] = {
        {LIST_SELECTOR, "button_sm", 30, "Three"},
        {LIST_UP_DOWN_SELECT, "arrow_right", 30, "Three"},
        {LIST_UP_DOWN_SELECT, "arrow_left", 10, "One"},
    };
    for (const Case& c : cases) {
        ListControl list("One=10,Two=20,Three=30", 20);
        show(list, c.appearance);
        const auto labels = all<CMyParamLabel>();
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0]->text(), "Two");
        EXPECT_EQ(labels[0]->font_category(), "selector_text");
        const auto buttons = widgets(c.image);
        ASSERT_EQ(buttons.size(), 1u) << c.image;
        // Comparing right against left + 1 lets the button's right edge touch the label's left
        // edge but not pass it.
        EXPECT_LT(window_rect(*buttons[0]).right, window_rect(*labels[0]).left + 1) << "the label comes last";
        click(*buttons[0]);
        EXPECT_EQ(list.value(), c.value_after) << c.image;
        EXPECT_EQ(labels[0]->text(), c.label_after) << c.image;
        const Rect label = window_rect(*labels[0]);
        // After the change the label must be at least as wide as the new text measured in the
        // selector_text style.
        EXPECT_GE(label.width(), text_extent(c.label_after, view.skin().style("selector_text")).width)
            << "the label grew with its text";
        // Drops the widgets bound to this iteration's list before that list goes out of scope at
        // the end of the loop body.
        view.set_content(nullptr);
    }
    // The arrows sit left then right.
    ListControl list("a,b", 0);
    show(list, LIST_UP_DOWN_SELECT);
    EXPECT_LT(window_rect(*widgets("arrow_left")[0]).left, window_rect(*widgets("arrow_right")[0]).left);
}

// With a single entry the knob has neither a start angle nor any travel, and its one label is
// placed to its right.
TEST_F(ListWidgets, ARotarySwitchOfOneEntryHasNoTravelAndItsLabelSitsRight) {
    ListControl list("Only=4", 4);
    show(list, LIST_ROTARY_SWITCH);
    const auto switches = all<RotarySwitch>();
    ASSERT_EQ(switches.size(), 1u);
    CMyBmpCtrl* knob = switches[0]->knob();
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->image_name(), "switch_rotary");
    EXPECT_TRUE(knob->is_rotary_switch());
    EXPECT_EQ(knob->turn_start(), 0.0);
    EXPECT_EQ(knob->turn_range(), 0.0);
    const auto labels = all<CMyTextLabel>();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->text(), "Only");
    EXPECT_EQ(labels[0]->font_category(), "switch_label");
    const Rect k = window_rect(*knob), l = window_rect(*labels[0]);
    const Point centre{(k.left + k.right) / 2, (k.top + k.bottom) / 2};
    // The centre uses integer halves; 35 is the label radius given in the failure message, plus a
    // 4 pixel gap.
    EXPECT_EQ(l.left, centre.x + 35 + 4) << "4 pixels past the label radius";
    EXPECT_NEAR((l.top + l.bottom) / 2.0, centre.y, 1.0) << "vertically centred on the knob's row";
}

TEST_F(ListWidgets, ARotarySwitchLabelsEveryEntryWithALeaderLineInTheLabelColour) {
    ListControl list("a,b,c,d", 0);
    show(list, LIST_ROTARY_SWITCH);
    const auto lines = all<MultiLine>();
    const auto labels = all<CMyTextLabel>();
    ASSERT_EQ(lines.size(), 4u);
    ASSERT_EQ(labels.size(), 4u);
    const TextStyle font = view.skin().style("switch_label");
    CMyBmpCtrl* knob = all<RotarySwitch>()[0]->knob();
    const Rect k = window_rect(*knob);
    for (int i = 0; i < 4; ++i) {
        // Every leader line takes the colour of the switch_label style.
        EXPECT_EQ(lines[i]->colour(), font.colour);
        EXPECT_GT(window_rect(*labels[i]).left, k.right) << "one column, right of the knob";
    }
    // The lines show: light pixels between the knob's edge and the labels.
    const PanelImage img = snapshot(view);
    // The band runs from the knob's right edge to the first label's left edge, reaching 10 pixels
    // above and below the knob; more than 10 pixels brighter than 80 must show in it.
    const Rect between{k.right, k.top - 10, window_rect(*labels[0]).left, k.bottom + 10};
    int light = 0;
    for (int y = between.top; y < between.bottom; ++y)
        for (int x = between.left; x < between.right; ++x) light += luminance(img.at(x, y)) > 80;
    EXPECT_GT(light, 10);
}

TEST_F(ListWidgets, DraggingARotarySwitchUpwardsWalksTheListAndTheKnobFollows) {
    ListControl list("a,b,c,d", 0);
    show(list, LIST_ROTARY_SWITCH);
    CMyBmpCtrl* knob = all<RotarySwitch>()[0]->knob();
    const Rect k = window_rect(*knob);
    const PanelImage first = snapshot(view);
    // Straight up through the centre: vertical motion wins the vote.
    const int cx = (k.left + k.right) / 2;
    Point at{cx, (k.top + k.bottom) / 2};
    view.mouse({MouseEvent::DOWN, at, MouseEvent::LEFT, 0, time += 300});
    // Twenty moves of 5 pixels take the pointer 100 pixels straight up, with 10 time units between
    // moves.
    for (int i = 0; i < 20; ++i) {
        at.y -= 5;
        view.mouse({MouseEvent::MOVE, at, MouseEvent::NONE, 0, time += 10});
    }
    view.mouse({MouseEvent::UP, at, MouseEvent::LEFT, 0, time += 10});
    EXPECT_EQ(list.value(), 3);
    // The last of four entries is index 3, which sits at position 100.
    EXPECT_FLOAT_EQ(knob->position(), 100.0f) << "settled on the last entry";
    const PanelImage last = snapshot(view);
    int changed = 0;
    // Compares the knob's pixels before and after the drag; more than 20 must differ.
    for (int y = k.top; y < k.bottom; ++y)
        for (int x = k.left; x < k.right; ++x) changed += first.at(x, y) != last.at(x, y);
    EXPECT_GT(changed, 20) << "the knob points elsewhere";
}

TEST_F(ListWidgets, ARotaryWithoutTextIsTheKnobAlone) {
    ListControl list("a,b,c", 1);
    show(list, LIST_ROTARY_NO_TEXT);
    EXPECT_TRUE(all<CMyTextLabel>().empty());
    EXPECT_TRUE(all<MultiLine>().empty());
    const auto knobs = widgets("switch_rotary");
    ASSERT_EQ(knobs.size(), 1u);
    // The same turn as the labelled switch: one column of three.
    const RotarySwitchLayout l = rotary_switch_layout(3, view.skin().style("switch_label").size, 16.0);
    EXPECT_DOUBLE_EQ(knobs[0]->turn_start(), l.turn_start());
    EXPECT_DOUBLE_EQ(knobs[0]->turn_range(), l.turn_range());
    // Entry 1 of 3 sits halfway at 50, just as entry 3 of 4 sat at 100 in the drag test.
    EXPECT_FLOAT_EQ(knobs[0]->position(), 50.0f);
}

// The real "List Entry": its list comes from the input its "Choice" pin is
// wired to, and a change of its look rebuilds its visual.
class ListEntryModule : public ::testing::Test {
protected:
    // The container takes ownership of both objects; entry and oscillator are raw pointers saved
    // before each unique_ptr is moved into it.
    void SetUp() override {
        container = std::unique_ptr<CContainer>(dynamic_cast<CContainer*>(create_document_object("Container").release()));
        ASSERT_NE(container, nullptr);
        auto made = create_document_object("List Entry");
        entry = dynamic_cast<CControl*>(made.get());
        ASSERT_NE(entry, nullptr);
        container->add_object(std::move(made));
        auto osc = create_document_object("Oscillator");
        oscillator = dynamic_cast<CUG*>(osc.get());
        ASSERT_NE(oscillator, nullptr);
        container->add_object(std::move(osc));
    }
    // Looks a pin up by name; when it is missing, the failure report names it.
    CPlug2& pin(CUG& m, const char* name) {
        CPlug2* p = find_pin_by_name(m, name);
        EXPECT_NE(p, nullptr) << name;
        return *p;
    }

    std::unique_ptr<CContainer> container;
    CControl* entry = nullptr;
    CUG* oscillator = nullptr;
};

TEST_F(ListEntryModule, TakesTheListOfTheInputItIsWiredTo) {
    EXPECT_EQ(entry->enum_list(), "<none>") << "unwired";
    ASSERT_NE(create_wire(pin(*entry, "Choice"), pin(*oscillator, "Waveform")), nullptr);
    // Once Choice is wired to the oscillator's Waveform pin, the entry's list equals that pin's
    // range text.
    EXPECT_EQ(entry->enum_list(), pin(*oscillator, "Waveform").range());
}

TEST_F(ListEntryModule, ItsAppearanceChoosesTheWidgetsAndAChangeRebuildsThem) {
    ASSERT_NE(create_wire(pin(*entry, "Choice"), pin(*oscillator, "Waveform")), nullptr);
    entry->set_value_text("2");
    // Records the argument of each NOTE_CHILD_CHANGED that arrives while it is listening.
    struct Watcher : Notifiable {
        std::vector<int> changed;
        void OnNotify(Notifier*, int code, int argument) override {
            if (code == NOTE_CHILD_CHANGED) changed.push_back(argument);
        }
    } watcher;
    // The watcher listens only around the appearance change, so the earlier value change is not
    // recorded.
    container->view_events.add_listener(&watcher);
    pin(*entry, "Appearance").set_value_text("3");
    container->view_events.remove_listener(&watcher);
    ASSERT_EQ(watcher.changed.size(), 1u);
    // Exactly one child change is reported, and it carries the entry's handle.
    EXPECT_EQ(watcher.changed[0], entry->handle());

    // Appearance 3 produces the selector layout: one parameter label bound to the entry and one
    // button_sm.
    auto visual = make_control_visual(*entry);
    std::vector<CMyParamLabel*> labels;
    collect_visuals(*visual, labels);
    ASSERT_EQ(labels.size(), 1u) << "a selector";
    EXPECT_EQ(labels[0]->parameter(), entry);
    std::vector<CMyBmpCtrl*> buttons;
    collect_visuals(*visual, buttons);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->image_name(), "button_sm");
}

}  // namespace
}  // namespace tf
