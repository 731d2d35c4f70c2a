// The bitmap widget's other mouse responses: stepped images that advance a
// step per click and pass over steps the parameter refuses, the rotary
// response that votes between turning and dragging, display-only widgets,
// the Space key and the wheel.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "document/control.h"
#include "document/module_factory.h"
#include "editor/bmp_ctrl.h"
#include "editor/panel_skin.h"
#include "editor/tessaform_view.h"
#include "tests/list_control_fixture.h"

namespace tf {
namespace {

// Images 40 × 40; the response by name; "stepped" walks `steps` steps.
struct ResponseSkin : PanelSkin {
    int steps = 4;
    Size image_size(std::string_view) const override { return {40, 40}; }
    int mouse_response(std::string_view name) const override {
        if (name == "button") return RESPONSE_CLICK;
        if (name == "stepped") return RESPONSE_STEPPED;
        if (name == "rotary") return RESPONSE_ROTARY;
        return RESPONSE_VERTICAL;
    }
    int step_count(std::string_view name) const override { return name == "stepped" ? steps : 0; }
};

struct ResponseView : CTessaformViewBase {
    ResponseSkin s;
    const PanelSkin& skin() const override { return s; }
};

class BmpResponse : public ::testing::Test {
protected:
    void SetUp() override {
        made = create_document_object("Slider");
        slider = dynamic_cast<CControl*>(made.get());
        ASSERT_NE(slider, nullptr);
        slider->write_value(-1, "0");
        view.rect = {0, 0, 100, 100};
    }
    // A 40 × 40 widget at the view's corner: its centre is (20, 20).
    CMyBmpCtrl& add(const char* image, generic_parameter& p) {
        auto w = std::make_unique<CMyBmpCtrl>(image, std::make_unique<control_mapper_bmc_param>(p));
        w->rect = {0, 0, 40, 40};
        auto& ref = *w;
        view.set_content(std::move(w));
        view.attach(nullptr);
        return ref;
    }
    void mouse(MouseEvent::Kind kind, Point at, unsigned mods = 0) {
        view.mouse({kind, at, kind == MouseEvent::MOVE ? MouseEvent::NONE : MouseEvent::LEFT, mods, time += 300});
    }
    void click(Point at = {20, 20}) {
        mouse(MouseEvent::DOWN, at);
        mouse(MouseEvent::UP, at);
    }

    std::unique_ptr<CDocOb> made;
    CControl* slider = nullptr;
    ResponseView view;
    std::uint32_t time = 0;
};

TEST_F(BmpResponse, ASteppedImageAdvancesAStepPerClickAndWraps) {
    CMyBmpCtrl& w = add("stepped", *slider);
    for (float expected : {25.0f, 50.0f, 75.0f, 100.0f, 0.0f, 25.0f}) {
        click();
        EXPECT_FLOAT_EQ(w.position(), expected);
        EXPECT_NEAR(slider->double_value(-1), expected / 10.0, 1e-5);
    }
}

TEST_F(BmpResponse, ASteppedImageRoundsAPositionBetweenStepsToTheNearestFirst) {
    view.s.steps = 3;
    slider->write_value(-1, "4.9");  // position 49: nearest step 1 (33), next 2
    CMyBmpCtrl& w = add("stepped", *slider);
    click();
    EXPECT_FLOAT_EQ(w.position(), 66.0f) << "floor(2 × 100 / 3)";
}

TEST_F(BmpResponse, ASteppedImagePassesOverStepsTheParameterRefuses) {
    // Six steps over a list of three: steps 1 and 2 (16 and 33) still
    // choose the first entry, so the click goes on to step 3 (50).
    view.s.steps = 6;
    testing::ListControl list("a,b,c", 0);
    CMyBmpCtrl& w = add("stepped", list);
    click();
    EXPECT_EQ(list.value(), 1);
    EXPECT_FLOAT_EQ(w.position(), 50.0f);
    click();  // 66 still gives the second entry, 83 the third
    EXPECT_EQ(list.value(), 2);
    click();  // past the last step: back to the first entry
    EXPECT_EQ(list.value(), 0);
    EXPECT_FLOAT_EQ(w.position(), 0.0f);
}

TEST_F(BmpResponse, ARotaryDragTurnsWithThePointerRoundTheCentre) {
    slider->write_value(-1, "5");
    CMyBmpCtrl& w = add("rotary", *slider);
    // A quarter turn clockwise, 40 pixels out (far enough that the whole
    // angle counts), in small moves.
    mouse(MouseEvent::DOWN, {39, 20});
    for (int deg = 10; deg <= 90; deg += 10) {
        const double a = deg * 3.14159265358979323846 / 180.0;
        mouse(MouseEvent::MOVE, {20 + static_cast<int>(std::lround(40 * std::cos(a))),
                                 20 + static_cast<int>(std::lround(40 * std::sin(a)))});
        EXPECT_GT(w.rotary_vote(), 0.0f) << "turning, at " << deg;
    }
    mouse(MouseEvent::UP, {20, 60});
    // 20 × the angle in radians: about 31 positions for a quarter turn.
    EXPECT_NEAR(w.position(), 50.0f + 31.4f, 1.5f);
}

TEST_F(BmpResponse, AHorizontalDragAcrossTheCentreWithSteadyVerticalMotionSwitchesToDragging) {
    slider->write_value(-1, "5");
    CMyBmpCtrl& w = add("rotary", *slider);
    // From left to right through the centre's column, drifting down 3
    // pixels per move: near the centre the vertical motion wins the vote.
    mouse(MouseEvent::DOWN, {2, 0});
    bool turned = false, switched = false;
    int x = 2, y = 0;
    float before = w.position();
    for (int move = 0; move < 12; ++move) {
        x += 3;
        y += 3;
        before = w.position();
        mouse(MouseEvent::MOVE, {x, y});
        if (w.rotary_vote() > 0.0f) turned = true;
        if (turned && w.rotary_vote() < 0.0f) {
            switched = true;
            break;
        }
    }
    EXPECT_TRUE(turned) << "the first moves turn the knob";
    ASSERT_TRUE(switched) << "the vote fell below 0";
    EXPECT_FLOAT_EQ(w.position(), before - 3.0f) << "a vertical move: 3 pixels down, 3 positions down";
    // Once dragging, steady vertical motion keeps it so; Ctrl makes it fine.
    mouse(MouseEvent::MOVE, {x + 3, y + 3}, MOD_CONTROL);
    EXPECT_LT(w.rotary_vote(), 0.0f);
    EXPECT_NEAR(w.position(), before - 3.3f, 1e-4);
}

TEST_F(BmpResponse, ADisplayOnlyWidgetIgnoresMouseKeysAndWheel) {
    slider->write_value(-1, "5");
    CMyBmpCtrl& w = add("knob_med", *slider);
    w.display_only = true;
    mouse(MouseEvent::DOWN, {20, 20});
    mouse(MouseEvent::MOVE, {20, 0});
    mouse(MouseEvent::UP, {20, 0});
    EXPECT_FALSE(w.key_down({KeyEvent::DOWN, Key::UP, 0, 0}));
    view.mouse({MouseEvent::WHEEL, {20, 20}, MouseEvent::NONE, 0, time += 300, 1});
    EXPECT_FLOAT_EQ(w.position(), 50.0f);
    EXPECT_DOUBLE_EQ(slider->double_value(-1), 5.0);
    // It still shows values set elsewhere.
    slider->set_value_text("8");
    EXPECT_FLOAT_EQ(w.position(), 80.0f);
}

TEST_F(BmpResponse, SpacePressesButtonsOnly) {
    CMyBmpCtrl& button = add("button", *slider);
    EXPECT_TRUE(button.key_down({KeyEvent::DOWN, Key::OTHER, U' ', 0}));
    EXPECT_DOUBLE_EQ(slider->double_value(-1), 10.0);
    EXPECT_TRUE(button.key_up({KeyEvent::UP, Key::OTHER, U' ', 0}));
    EXPECT_DOUBLE_EQ(slider->double_value(-1), 0.0) << "momentary";
    CMyBmpCtrl& knob = add("knob_med", *slider);
    EXPECT_FALSE(knob.key_down({KeyEvent::DOWN, Key::OTHER, U' ', 0}));
    EXPECT_DOUBLE_EQ(slider->double_value(-1), 0.0);
}

TEST_F(BmpResponse, AWheelNotchMovesAKnobByOneAndAButtonNotAtAll) {
    slider->write_value(-1, "5");
    CMyBmpCtrl& knob = add("knob_med", *slider);
    view.mouse({MouseEvent::WHEEL, {20, 20}, MouseEvent::NONE, 0, time += 300, 2});
    EXPECT_FLOAT_EQ(knob.position(), 52.0f);
    view.mouse({MouseEvent::WHEEL, {20, 20}, MouseEvent::NONE, MOD_CONTROL, time += 300, -1});
    EXPECT_NEAR(knob.position(), 51.9f, 1e-4);
    slider->write_value(-1, "0");
    CMyBmpCtrl& button = add("button", *slider);
    const double before = slider->double_value(-1);
    view.mouse({MouseEvent::WHEEL, {20, 20}, MouseEvent::NONE, 0, time += 300, 1});
    EXPECT_DOUBLE_EQ(slider->double_value(-1), before);
    EXPECT_FLOAT_EQ(button.position(), 0.0f);
}

}  // namespace
}  // namespace tf
