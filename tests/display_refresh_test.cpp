// The display controls on a painted panel: each refresh pass reads the
// engine module's displayed value, the control takes it, and only the
// control's own place is painted again. The volt meter prints its reading
// with as many decimals as its size leaves room for.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "document/container.h"
#include "document/display_controls.h"
#include "document/module_factory.h"
#include "document/tessaform_doc.h"
#include "editor/bmp_ctrl.h"
#include "editor/panel_snapshot.h"
#include "editor/panel_view.h"
#include "editor/tessaform_view.h"
#include "editor/text_label.h"
#include "modules/meters.h"
#include "tests/support/visual_search.h"

namespace tf {
namespace {

using test::find_visual;

// An engine meter whose displayed value the test sets, as its updates would.
template <class Meter>
struct ShownMeter : Meter {
    // Stores the value the control reads on its next refresh pass, as the meter's own processing
    // would, so a test decides what each display shows without running the engine.
    void show(float v) { this->SetDisplayed(v); }
};

// The window rectangle of the visual showing `object`, or an empty one.
Rect window_rect_of(const CVisualOb& v, const CDocOb* object) {
    // Searches depth first, parent before children, and returns the first match in child order; an
    // empty Rect means not found, which is what the loop below tests for.
    if (v.document_object() == object) {
        // The window origin is used rather than the parent-relative v.rect, so the result can be
        // compared with the dirty rectangles take_dirty reports.
        const Point o = v.window_origin();
        return Rect::of(o, v.rect.size());
    }
    for (const auto& c : v.children())
        if (Rect r = window_rect_of(*c, object); !r.empty()) return r;
    return {};
}

// Counts pixels that differ inside r, with left and top included and right and bottom excluded; r
// = {0, 0, 2, 3} compares 2 × 3 = 6 pixels.
int differing(const PanelImage& a, const PanelImage& b, const Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

class DisplayRefresh : public ::testing::Test {
protected:
    void SetUp() override {
        auto root = std::unique_ptr<CContainer>(dynamic_cast<CContainer*>(create_document_object("Container").release()));
        ASSERT_NE(root, nullptr);
        auto inner = create_document_object("Container");
        // The raw pointer is taken before the move below, because inner is empty after ownership
        // passes to root.
        main = dynamic_cast<CContainer*>(inner.get());
        ASSERT_NE(main, nullptr);
        root->add_object(std::move(inner));
        doc.set_root(std::move(root));
        // The three controls placed below fit inside this 300 × 120 panel and do not overlap, so a
        // repaint limited to one control's place can be told apart from the others.
        main->panel_window_rect = {0, 0, 300, 120};
        led = add<Ctl_LED>("LED Indicator", "Clip", {20, 20, 60, 60});
        peak = add<Ctl_PeakMeter>("Peak Meter", "Peak", {100, 20, 140, 110});
        volts = add<Ctl_VoltMeter>("Volt Meter", "Volts", {180, 20, 260, 60});
        // Binds each control to the test's own engine meter; content is declared after the meters,
        // so it is destroyed before them and never holds a dangling pointer.
        led->dsp_unit = &led_engine;
        peak->dsp_unit = &peak_engine;
        volts->dsp_unit = &volt_engine;
        content = make_panel_view(*main);
        content->attach(nullptr);
        // Drops the dirty area left by attaching, so the first idle() reports only what a refresh
        // pass marks.
        content->take_dirty();
    }

    template <class T>
    T* add(const char* type, const char* title, DocRect at) {
        auto made = create_document_object(type);
        auto* control = dynamic_cast<T*>(made.get());
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void; a wrong type yields nullptr and a failed expectation.
        EXPECT_NE(control, nullptr) << type;
        if (!control) return nullptr;
        control->title = title;
        control->panel_rect = at;
        main->add_object(std::move(made));
        return control;
    }

    // A reference dynamic_cast throws std::bad_cast if the content is not a CTessaformViewBase.
    CVisualOb& top() { return dynamic_cast<CTessaformViewBase&>(*content); }
    Rect place_of(const CDocOb* object) { return window_rect_of(top(), object); }

    // One idle: the refresh pass, then what it marked for painting.
    Rect idle() {
        // Refresh must come first so that take_dirty returns exactly what this pass marked; the
        // repeated idle() calls in the tests show that taking it empties it.
        content->refresh_displays();
        return content->take_dirty();
    }

    // Checks that everything that changed lies in `dirty`, which lies in `place`.
    void expect_repaint_confined(const PanelImage& before, const Rect& dirty, const Rect& place) {
        ASSERT_FALSE(dirty.empty());
        EXPECT_TRUE(place.contains(dirty.top_left())) << "repaint starts outside the control";
        EXPECT_LE(dirty.right, place.right);
        EXPECT_LE(dirty.bottom, place.bottom);
        const PanelImage after = snapshot(*content);
        const Rect all = Rect::of({}, after.size);
        // Pixels are counted over the whole panel and inside dirty; the counts match only when no
        // changed pixel lies outside the repaint.
        EXPECT_EQ(differing(before, after, all), differing(before, after, dirty)) << "changed outside the repaint";
    }

    CTessaformDocVST doc;
    CContainer* main = nullptr;
    Ctl_LED* led = nullptr;
    Ctl_PeakMeter* peak = nullptr;
    Ctl_VoltMeter* volts = nullptr;
    ShownMeter<ug_led> led_engine;
    ShownMeter<ug_peak_meter> peak_engine;
    ShownMeter<ug_volt_meter> volt_engine;
    std::unique_ptr<WindowContent> content;
};

TEST_F(DisplayRefresh, TheSkinHasTheImagesTheDisplaysDrawWith) {
    auto* led_widget = find_visual<CMyBmpCtrl>(top());
    ASSERT_NE(led_widget, nullptr);
    // A missing image would leave the 20 × 20 of a widget without one.
    EXPECT_NE(led_widget->rect.size(), CMyBmpCtrl::SIZE_WITHOUT_IMAGE);
    // The LED widget only shows state, so mouse input is refused.
    EXPECT_TRUE(led_widget->display_only);
    EXPECT_FALSE(led_widget->can_take_mouse());
}

TEST_F(DisplayRefresh, DisplaysAreOutputsTheHostCannotSet) {
    for (CControl* c : {static_cast<CControl*>(led), static_cast<CControl*>(peak), static_cast<CControl*>(volts)}) {
        EXPECT_TRUE(c->is_output()) << c->title;
        // Writing 0.7 to an output control leaves its value at 0.0, so host automation cannot move
        // a display.
        c->set_normalised(0.7f);
        EXPECT_EQ(c->double_value(-1), 0.0) << c->title;
    }
}

TEST_F(DisplayRefresh, AMeterThatHasNotMeasuredYetChangesNothing) {
    const PanelImage before = snapshot(*content);
    EXPECT_TRUE(idle().empty());
    EXPECT_EQ(led->double_value(-1), 0.0);
    EXPECT_EQ(volts->double_value(-1), 0.0);
    EXPECT_EQ(differing(before, snapshot(*content), Rect::of({}, before.size)), 0);
}

TEST_F(DisplayRefresh, TheLedFollowsItsModuleAndRepaintsOnlyItself) {
    const PanelImage dark = snapshot(*content);
    // A reading of 100 comes through as 1.0, the lit state the next lines check.
    led_engine.show(100.0f);
    const Rect dirty = idle();
    EXPECT_DOUBLE_EQ(led->double_value(-1), 1.0);
    expect_repaint_confined(dark, dirty, place_of(led));
    EXPECT_GT(differing(dark, snapshot(*content), dirty), 20) << "the LED lights";
    // Nothing new from the engine: nothing to paint.
    EXPECT_TRUE(idle().empty());
    led_engine.show(0.0f);
    EXPECT_FALSE(idle().empty());
    EXPECT_EQ(led->double_value(-1), 0.0);
    EXPECT_EQ(differing(dark, snapshot(*content), Rect::of({}, dark.size)), 0) << "dark again, as at first";
}

TEST_F(DisplayRefresh, ThePeakMeterBarGrowsWithTheLevel) {
    // The bar takes a hundredth of the shown level: 10 gives 0.1 and 90 gives 0.9.
    peak_engine.show(10.0f);
    idle();
    const PanelImage low = snapshot(*content);
    EXPECT_NEAR(peak->double_value(-1), 0.1, 1e-6);
    peak_engine.show(90.0f);
    const Rect dirty = idle();
    EXPECT_NEAR(peak->double_value(-1), 0.9, 1e-6);
    expect_repaint_confined(low, dirty, place_of(peak));
    EXPECT_GT(differing(low, snapshot(*content), dirty), 30) << "more of the bar is lit";
}

TEST_F(DisplayRefresh, TheVoltMeterShowsItsReadingInVolts) {
    const PanelImage before = snapshot(*content);
    // The control multiplies by ten: 0.5 becomes 5.0 volts, and reading_text prints 5.0 with two
    // decimals, giving "5.00".
    volt_engine.show(0.5f);  // a 5 V average
    const Rect dirty = idle();
    EXPECT_NEAR(volts->double_value(-1), 5.0, 1e-6);
    auto* label = find_visual<CMyTextLabel>(top());
    ASSERT_NE(label, nullptr);
    bool found = false;
    // Held in a std::function so the lambda can call itself on each child.
    std::function<void(CVisualOb&)> look = [&](CVisualOb& v) {
        if (auto* l = dynamic_cast<CMyTextLabel*>(&v); l && l->text() == "5.00") found = true;
        for (const auto& c : v.children()) look(*c);
    };
    look(top());
    EXPECT_TRUE(found) << "the label prints the reading";
    expect_repaint_confined(before, dirty, place_of(volts));
}

TEST_F(DisplayRefresh, InRmsModeTheMeterTakesTheRootOfTheMeanSquare) {
    for (const auto& pin : volts->pins)
        if (pin->name() == "Mode") pin->value_text = "1";
    // The root of 0.25 is 0.5, and times ten gives the 5.0 checked below.
    volt_engine.show(0.25f);  // mean square of a 5 V signal
    idle();
    EXPECT_NEAR(volts->double_value(-1), 5.0, 1e-6);
    volt_engine.show(-1e-9f);  // rounding below zero reads as silence
    idle();
    // A small negative mean square reads as 0.0 and not as the root of a negative number.
    EXPECT_EQ(volts->double_value(-1), 0.0);
}

TEST(VoltMeterText, DecimalsFollowTheSizeOfTheReading) {
    struct Case {
        double volts;
        const char* text;
    } cases[] = {
        {0.0, "0.000"},   {0.5, "0.500"},    {-3.0, "-3.000"}, {0.9999, "1.000"},
        {1.0, "1.00"},    {12.25, "12.25"},  {99.5, "99.50"},  {100.0, "100.0"},
        {150.0, "150.0"}, {-150.0, "-150.000"},
    };
    // The case is chosen by the signed value before rounding: below 1, which covers 0.9999 and
    // every negative such as -3.0 and -150.0, gives three decimals; from 1 up to below 100 gives
    // two; 100 and above gives one.
    for (const Case& c : cases) EXPECT_EQ(Ctl_VoltMeter::reading_text(c.volts), c.text) << c.volts;
}

}  // namespace
}  // namespace tf
