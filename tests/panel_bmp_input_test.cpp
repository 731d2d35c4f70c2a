// A bitmap widget moved by mouse and keys carries its position to the
// control's value: drags (finer with Ctrl), momentary and toggle buttons.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/control.h"
#include "document/module_factory.h"
#include "editor/bmp_ctrl.h"
#include "editor/panel_skin.h"
#include "editor/tessaform_view.h"
#include "editor/value_entry.h"

namespace tf {
namespace {

// Buttons click, everything else drags vertically; images 40 × 40.
struct TestSkin : PanelSkin {
    Size image_size(std::string_view) const override { return {40, 40}; }
    int mouse_response(std::string_view name) const override {
        return name == "button" ? RESPONSE_CLICK : RESPONSE_VERTICAL;
    }
};

struct SkinnedView : CTessaformViewBase {
    TestSkin s;
    const PanelSkin& skin() const override { return s; }
};

class BmpInput : public ::testing::Test {
protected:
    void SetUp() override {
        made = create_document_object("Slider");
        control = dynamic_cast<CControl*>(made.get());
        ASSERT_NE(control, nullptr);
        control->write_value(-1, "5");  // half way between 0 and 10
        view.rect = {0, 0, 100, 100};
    }
    CMyBmpCtrl& add(const char* image, bool toggle = false) {
        auto w = std::make_unique<CMyBmpCtrl>(image, std::make_unique<control_mapper_bmc_param>(*control));
        w->rect = {10, 10, 50, 50};
        w->toggle = toggle;
        auto& ref = *w;
        view.set_content(std::move(w));
        view.attach(nullptr);
        return ref;
    }
    void mouse(MouseEvent::Kind kind, Point at, unsigned mods = 0) {
        view.mouse({kind, at, kind == MouseEvent::MOVE ? MouseEvent::NONE : MouseEvent::LEFT, mods, time += 300});
    }

    std::unique_ptr<CDocOb> made;
    CControl* control = nullptr;
    SkinnedView view;
    std::uint32_t time = 0;
};

TEST_F(BmpInput, ADragMovesTheValueHalfAStepPerPixelAndATenthWithCtrl) {
    CMyBmpCtrl& knob = add("knob_med");
    EXPECT_FLOAT_EQ(knob.position(), 50.0f);
    mouse(MouseEvent::DOWN, {30, 30});
    mouse(MouseEvent::MOVE, {30, 10});   // 20 px up: +10
    EXPECT_NEAR(control->double_value(-1), 6.0, 1e-6);
    mouse(MouseEvent::MOVE, {30, 30}, MOD_CONTROL);  // 20 px down, fine: -2
    EXPECT_NEAR(control->double_value(-1), 5.8, 1e-5);
    mouse(MouseEvent::MOVE, {30, 400});  // far below: stops at the low end
    EXPECT_NEAR(control->double_value(-1), 0.0, 1e-6);
    mouse(MouseEvent::UP, {30, 400});
    // Keys: Up adds one step of the position.
    view.key({KeyEvent::DOWN, Key::UP, 0, 0});
    EXPECT_NEAR(control->double_value(-1), 0.1, 1e-6);
}

TEST_F(BmpInput, AMomentaryButtonReturnsOnReleaseAToggleStays) {
    for (bool toggle : {false, true}) {
        control->write_value(-1, "0");
        CMyBmpCtrl& button = add("button", toggle);
        mouse(MouseEvent::DOWN, {30, 30});
        EXPECT_FLOAT_EQ(button.position(), 100.0f);
        EXPECT_NEAR(control->double_value(-1), 10.0, 1e-6) << "pressed";
        mouse(MouseEvent::UP, {30, 30});
        EXPECT_NEAR(control->double_value(-1), toggle ? 10.0 : 0.0, 1e-6) << "released, toggle " << toggle;
        mouse(MouseEvent::DOWN, {30, 30});
        mouse(MouseEvent::UP, {30, 30});
        EXPECT_NEAR(control->double_value(-1), 0.0, 1e-6) << "second click, toggle " << toggle;
    }
}

TEST_F(BmpInput, TheWidgetFollowsValuesSetElsewhereAndSurvivesItsControl) {
    CMyBmpCtrl& knob = add("knob_med");
    control->set_value_text("2.5");
    EXPECT_FLOAT_EQ(knob.position(), 25.0f);
    made.reset();  // the control goes; the widget must not touch it again
    mouse(MouseEvent::DOWN, {30, 30});
    mouse(MouseEvent::MOVE, {30, 10});
    mouse(MouseEvent::UP, {30, 10});
    EXPECT_FLOAT_EQ(knob.position(), 35.0f);
}

// A double click on a knob opens a box over it for typing the value: Enter
// (or a click elsewhere) takes the typed value, Escape keeps the old one;
// the box is gone afterwards. A button takes no typed value.
TEST_F(BmpInput, ADoubleClickOnAKnobTakesATypedValue) {
    add("knob_med").tab_order = 1;  // Tab leaves the box for the knob
    const auto entry = [&]() -> ValueEntry* {
        return view.children().empty() ? nullptr : dynamic_cast<ValueEntry*>(view.children().front().get());
    };
    const auto double_click = [&] {
        view.mouse({MouseEvent::DOWN, {30, 30}, MouseEvent::LEFT, 0, time += 1000});
        view.mouse({MouseEvent::UP, {30, 30}, MouseEvent::LEFT, 0, time += 20});
        view.mouse({MouseEvent::DOWN, {30, 30}, MouseEvent::LEFT, 0, time += 20});
        view.mouse({MouseEvent::UP, {30, 30}, MouseEvent::LEFT, 0, time += 20});
    };
    const auto type = [&](const std::string& text) {
        for (char c : text) view.key({KeyEvent::CHARACTER, Key::OTHER, static_cast<char32_t>(c)});
    };
    const struct {
        const char* typed;
        Key ends_with;
        double value;
    } cases[] = {{"7.5", Key::ENTER, 7.5}, {"2", Key::ESCAPE, 7.5}, {"3.25", Key::TAB, 3.25}};
    for (const auto& c : cases) {
        double_click();
        ASSERT_NE(entry(), nullptr) << c.typed;
        EXPECT_EQ(view.tree()->focused_object, entry());
        type(c.typed);
        view.key({KeyEvent::DOWN, c.ends_with, 0, 0});
        view.take_dirty();
        EXPECT_EQ(entry(), nullptr) << c.typed;
        EXPECT_NEAR(control->double_value(-1), c.value, 1e-9) << c.typed;
    }
    // A click outside the box keeps what was typed.
    double_click();
    ASSERT_NE(entry(), nullptr);
    type("9");
    view.mouse({MouseEvent::DOWN, {90, 90}, MouseEvent::LEFT, 0, time += 1000});
    view.take_dirty();
    EXPECT_EQ(entry(), nullptr);
    EXPECT_NEAR(control->double_value(-1), 9.0, 1e-9);

    control->write_value(-1, "0");
    add("button");
    double_click();
    EXPECT_EQ(entry(), nullptr) << "a button takes no typed value";
}

}  // namespace
}  // namespace tf
