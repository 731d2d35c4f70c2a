// The curve editor of "WaveShaper": the "shape" text and its eleven points,
// dragging a point (neighbours, ends and the Y range hold it back), the
// pin written after each move, and the stored record of the owner-drawn
// modules, whole and cut short.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/container.h"
#include "document/module_factory.h"
#include "document/self_drawing_controls.h"
#include "document/wave_shape_points.h"
#include "editor/curve_editor.h"
#include "editor/panel_snapshot.h"
#include "editor/panel_view.h"
#include "tests/document_test_support.h"

namespace tf {
namespace {

TEST(CurvePoints, TheDefaultTextIsTheStraightLine) {
    const CurvePoints c = CurvePoints::parse(CurvePoints::DEFAULT_TEXT);
    for (int i = 0; i < CurvePoints::COUNT; ++i) {
        EXPECT_FLOAT_EQ(c[i].x, 10.0f * i);
        EXPECT_FLOAT_EQ(c[i].y, 100.0f - 10.0f * i) << "Y runs downward";
    }
    EXPECT_EQ(c.text(), CurvePoints::DEFAULT_TEXT);
}

TEST(CurvePoints, TextReadsBackAsWritten) {
    const std::string text =
        "(-5.0,2.5)(-4.2,-1.0)(-3.0,-3.5)(-2.0,5.0)(-1.5,-5.0)(0.3,0.0)(1.0,1.2)(2.0,2.0)(3.0,-0.5)(4.5,4.0)(5.0,-2.0)";
    const CurvePoints c = CurvePoints::parse(text);
    EXPECT_FLOAT_EQ(c[0].y, 25.0f);
    EXPECT_FLOAT_EQ(c[1].x, 8.0f);
    EXPECT_FLOAT_EQ(c[3].y, 0.0f);
    EXPECT_EQ(c.text(), text);
    EXPECT_EQ(CurvePoints::parse(c.text()).text(), text);
}

TEST(CurvePoints, MissingPointsKeepTheDefaultLine) {
    const CurvePoints c = CurvePoints::parse("(-5.0,5.0)(garbage)");
    EXPECT_FLOAT_EQ(c[0].y, 0.0f);
    EXPECT_FLOAT_EQ(c[5].x, 50.0f);
    EXPECT_FLOAT_EQ(c[5].y, 50.0f);
    EXPECT_EQ(CurvePoints::parse("").text(), CurvePoints::DEFAULT_TEXT);
}

TEST(CurvePoints, ADraggedPointStopsOneUnitBeforeItsNeighbour) {
    struct Case {
        int point;
        float dx, dy;
        float x, y;
    } cases[] = {
        {5, 30.0f, 0.0f, 59.0f, 50.0f},    // past the next point
        {5, -30.0f, 0.0f, 41.0f, 50.0f},   // past the previous one
        {5, 4.0f, -7.0f, 54.0f, 43.0f},    // free inside
        {0, 20.0f, 5.0f, 0.0f, 100.0f},    // the first stays at X 0 (and Y clamps)
        {10, -20.0f, 5.0f, 100.0f, 5.0f},  // the last stays at X 100
        {3, 0.0f, 200.0f, 30.0f, 100.0f},  // Y clamps at the bottom
        {7, 0.0f, -200.0f, 70.0f, 0.0f},   // and at the top
    };
    for (const Case& k : cases) {
        CurvePoints c;
        c.move(k.point, k.dx, k.dy);
        EXPECT_FLOAT_EQ(c[k.point].x, k.x) << "point " << k.point;
        EXPECT_FLOAT_EQ(c[k.point].y, k.y) << "point " << k.point;
    }
}

// The editor on a "WaveShaper" made in code, 200 × 100 pixels.
class CurveEditor : public ::testing::Test {
protected:
    void SetUp() override {
        made = create_document_object("WaveShaper");
        shaper = dynamic_cast<Ctl_WaveShape*>(made.get());
        ASSERT_NE(shaper, nullptr);
        ASSERT_NE(shaper->shape_pin(), nullptr);
        shaper->shape_pin()->value_text = CurvePoints::DEFAULT_TEXT;
        saved_sender = Ctl_WaveShape::pin_sender();
        Ctl_WaveShape::pin_sender() = [this](CUG&, CPlug2& pin) { sent.push_back(pin.value_text); };
        ctrl = std::make_unique<CMyWaveShapeCtrl>(*shaper);
        ctrl->rect = {0, 0, 200, 100};
    }
    void TearDown() override { Ctl_WaveShape::pin_sender() = saved_sender; }

    static MouseEvent mouse(MouseEvent::Kind kind, int x, int y) {
        MouseEvent e;
        e.kind = kind;
        e.at = {x, y};
        e.button = MouseEvent::LEFT;
        return e;
    }

    std::unique_ptr<CDocOb> made;
    Ctl_WaveShape* shaper = nullptr;
    std::unique_ptr<CMyWaveShapeCtrl> ctrl;
    std::function<void(CUG&, CPlug2&)> saved_sender;
    std::vector<std::string> sent;
};

TEST_F(CurveEditor, PointsAreHitWithinThreePixels) {
    // Point 5 sits at (100, 50).
    EXPECT_EQ(ctrl->point_at({100, 50}), 5);
    EXPECT_EQ(ctrl->point_at({103, 47}), 5);
    EXPECT_EQ(ctrl->point_at({104, 50}), -1);
    EXPECT_EQ(ctrl->point_at({150, 20}), -1);
    // Where two points overlap, the later one wins.
    CurvePoints c;
    c.move(6, -9.0f, 10.0f);  // onto (51, 50): one unit right of point 5
    shaper->shape_pin()->value_text = c.text();
    EXPECT_EQ(ctrl->point_at({101, 50}), 6);
}

TEST_F(CurveEditor, DraggingWritesTheShapePinAfterEachMove) {
    ctrl->mouse_down(mouse(MouseEvent::DOWN, 100, 50));
    ASSERT_EQ(ctrl->selected(), 5);
    // 20 pixels right on a 200-pixel area: 5 units; 10 up on 100: -5 units.
    ctrl->mouse_move(mouse(MouseEvent::MOVE, 120, 40));
    EXPECT_EQ(shaper->curve().text(), CurvePoints::parse(shaper->shape_text()).text());
    EXPECT_FLOAT_EQ(shaper->curve()[5].x, 55.0f);
    EXPECT_FLOAT_EQ(shaper->curve()[5].y, 45.0f);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.back(), shaper->shape_text());
    EXPECT_NE(shaper->shape_text().find("(0.5,0.5)"), std::string::npos) << shaper->shape_text();
    // Far past the neighbour: held one unit before it.
    ctrl->mouse_move(mouse(MouseEvent::MOVE, 400, 40));
    EXPECT_FLOAT_EQ(ctrl->curve()[5].x, 59.0f);
    ctrl->mouse_up(mouse(MouseEvent::UP, 400, 40));
    EXPECT_EQ(ctrl->selected(), -1);
    EXPECT_NE(shaper->shape_text().find("(0.9,0.5)"), std::string::npos) << shaper->shape_text();
    // A move without a selected point writes nothing.
    ctrl->mouse_move(mouse(MouseEvent::MOVE, 10, 10));
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(CurveEditor, AClickBesideEveryPointSelectsNothing) {
    ctrl->mouse_down(mouse(MouseEvent::DOWN, 150, 20));
    EXPECT_EQ(ctrl->selected(), -1);
    ctrl->mouse_move(mouse(MouseEvent::MOVE, 160, 30));
    EXPECT_TRUE(sent.empty());
}

TEST(CurveEditorPicture, AGreenLineThroughTheShapeWithAMarkAtEachPoint) {
    auto container = std::unique_ptr<CContainer>(dynamic_cast<CContainer*>(create_document_object("Container").release()));
    ASSERT_NE(container, nullptr);
    container->panel_window_rect = {0, 0, 260, 160};
    auto made = create_document_object("WaveShaper");
    auto* shaper = dynamic_cast<Ctl_WaveShape*>(made.get());
    ASSERT_NE(shaper, nullptr);
    shaper->draw_rect = {20, 20, 220, 120};
    shaper->shape_pin()->value_text = CurvePoints::DEFAULT_TEXT;
    container->add_object(std::move(made));
    auto view = make_panel_view(*container);
    view->attach(nullptr);
    const PanelImage img = snapshot(*view);
    auto green = [](std::uint32_t p) { return ((p >> 8) & 0xFF) > 150 && ((p >> 16) & 0xFF) < 90 && (p & 0xFF) < 90; };
    // The line from point 5 (120, 70) to point 6 (140, 60) passes (130, 65).
    EXPECT_TRUE(green(img.at(130, 65))) << std::hex << img.at(130, 65);
    // The mark around point 5: a 6 × 6 outline, its inside crossed only by the line.
    EXPECT_TRUE(green(img.at(117, 67)));
    EXPECT_TRUE(green(img.at(117, 72)));
    // Away from the line: the area's dark ground, not the panel's.
    EXPECT_FALSE(green(img.at(70, 90)));
    EXPECT_LT(((img.at(70, 90) >> 8) & 0xFF), 0x40);
}

// --- Stored records ---------------------------------------------------------

using test::record;
using test::Record;

Record self_drawing2(int v, const char* cls, const char* type, std::vector<Record> pins, bool with_rect,
                     int rect_bytes = 16) {
    return record(cls, [=](CArchive& ar) {
        test::write_cug(ar, v, {type}, pins, "drawn");
        if (!with_rect) return;
        const std::int32_t r[4] = {10, 20, 210, 120};
        ar.WriteRaw(reinterpret_cast<const std::uint8_t*>(r), static_cast<std::size_t>(rect_bytes));
    });
}

template <class T>
T* first_child(const CTessaformDocVST& doc) {
    for (const auto& c : doc.root()->children)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

TEST(OwnerDrawnRecords, TheDrawingAreaFollowsTheModuleRecord) {
    const int v = CURRENT_ARCHIVE_VERSION;
    CTessaformDocVST doc;
    const auto bytes = test::document_bytes(
        v, test::container_record(v, {self_drawing2(v, "Ctl_Keyboard2", "KeyBoard", {}, true),
                                      self_drawing2(v, "Ctl_WaveShape", "WaveShaper",
                                                    {test::pin_record(v, 3, "(-5.0,5.0)")}, true)}));
    auto result = doc.load(bytes);
    ASSERT_TRUE(result.ok) << result.error;
    auto* keys = first_child<Ctl_Keyboard2>(doc);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->draw_rect, (DocRect{10, 20, 210, 120}));
    auto* shaper = first_child<Ctl_WaveShape>(doc);
    ASSERT_NE(shaper, nullptr);
    EXPECT_EQ(shaper->draw_rect, (DocRect{10, 20, 210, 120}));
    EXPECT_EQ(shaper->shape_text(), "(-5.0,5.0)");
    // Written back and read again, the same.
    CTessaformDocVST again;
    ASSERT_TRUE(again.load(doc.write()).ok);
    EXPECT_EQ(first_child<Ctl_WaveShape>(again)->draw_rect, shaper->draw_rect);
}

TEST(OwnerDrawnRecords, AnOldCurveEditorStoredNoRectangle) {
    const int v = Ctl_WaveShape::FIRST_VERSION_WITH_RECT - 1;
    CTessaformDocVST doc;
    auto result = doc.load(test::document_bytes(
        v, test::container_record(v, {self_drawing2(v, "Ctl_WaveShape", "WaveShaper", {}, false)})));
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_NE(first_child<Ctl_WaveShape>(doc), nullptr);
}

TEST(OwnerDrawnRecords, ARecordCutInsideItsRectangleFailsTheLoad) {
    const int v = CURRENT_ARCHIVE_VERSION;
    const auto whole = test::document_bytes(
        v, test::container_record(v, {self_drawing2(v, "Ctl_SelfDrawing2", "KeyBoard", {}, true)}));
    {
        CTessaformDocVST doc;
        ASSERT_TRUE(doc.load(whole).ok);
    }
    // Every cut, inside the rectangle or anywhere else, fails with a
    // message and leaves an empty document.
    for (std::size_t cut = 1; cut < whole.size(); ++cut) {
        CTessaformDocVST doc;
        const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        auto result = doc.load(part);
        ASSERT_FALSE(result.ok) << "cut at " << cut;
        EXPECT_FALSE(result.error.empty());
        EXPECT_EQ(doc.root(), nullptr);
    }
}

}  // namespace
}  // namespace tf
