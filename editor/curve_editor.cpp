

/*
 * Draws and edits the "WaveShaper" curve. CMyWaveShapeCtrl scales the CurvePoints from 0…100 units
 * to its own pixels and paints a line through them, with a square mark on each point. A press near
 * a point copies the pin's curve into dragged_, takes the mouse capture and selects that point.
 * Each later move shifts the point and writes the curve text back to the control. While selected_
 * is zero or more, the dragged copy is what is shown; mouse_up clears it and releases the capture.
 * make_wave_shape_visual builds either this area or, for "WaveShaper2", a self-sizing formula
 * label.
 */
#include "document/self_drawing_controls.h"
#include "editor/curve_editor.h"
#include "editor/graph_area_colours.h"
#include "editor/paint_context.h"
#include "editor/panel_skin.h"
#include "editor/text_label.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tf {

using graph_area::BACKGROUND;

CMyWaveShapeCtrl::CMyWaveShapeCtrl(Ctl_WaveShape& shaper) : shaper_(&shaper) { set_document_object(&shaper); }

// Outside a drag the curve is read afresh from the control on each call.
CurvePoints CMyWaveShapeCtrl::curve() const { return selected_ >= 0 ? dragged_ : shaper_->curve(); }

int CMyWaveShapeCtrl::point_at(Point p) const {
    const CurvePoints c = curve();
    // Searching from the last point down means the mark painted last, and so on top, wins where
    // marks overlap. The hit area is a 7×7 pixel square, HIT_RADIUS 3 on each side.
    for (int i = CurvePoints::COUNT - 1; i >= 0; --i) {
        const int x = static_cast<int>(std::lround(px(c[i])));
        const int y = static_cast<int>(std::lround(py(c[i])));
        if (std::abs(p.x - x) <= HIT_RADIUS && std::abs(p.y - y) <= HIT_RADIUS) return i;
    }
    return -1;
}

void CMyWaveShapeCtrl::mouse_down(const MouseEvent& e) {
    const int hit = point_at(e.at);
    // On a miss there is no capture and selected_ stays -1.
    if (hit < 0) return;
    // A drag always starts from the stored curve, never from an earlier drag's copy.
    dragged_ = shaper_->curve();
    selected_ = hit;
    last_ = e.at;
    take_capture();
    invalidate();
}

void CMyWaveShapeCtrl::mouse_move(const MouseEvent& e) {
    // A zero-sized area is skipped, since its size is the divisor below.
    if (selected_ < 0 || rect.width() <= 0 || rect.height() <= 0) return;
    // A drag across the whole area moves a point by 50 units.
    const float dx = static_cast<float>(e.at.x - last_.x) / (static_cast<float>(rect.width()) * 0.02f);
    // Example: width 200 gives a divisor of 4, so a 20-pixel move shifts the point by 5 units.
    const float dy = static_cast<float>(e.at.y - last_.y) / (static_cast<float>(rect.height()) * 0.02f);
    // last_ moves with the mouse, so each step applies only the change since the previous event.
    last_ = e.at;
    dragged_.move(selected_, dx, dy);
    // Storing on every move keeps the pin in step with the drag.
    shaper_->store_shape(dragged_.text());
    invalidate();
}

void CMyWaveShapeCtrl::mouse_up(const MouseEvent&) {
    if (selected_ < 0) return;
    // With selected_ at -1, curve() reads the pin again.
    selected_ = -1;
    release_capture();
    invalidate();
}

void CMyWaveShapeCtrl::paint_self(PaintContext& dc) {
    // Painting uses the area's own coordinates, with its origin at 0,0.
    const Rect box = Rect::of({}, rect.size());
    dc.fill_rect(box, BACKGROUND);
    const CurvePoints c = curve();
    // Through pixel centres, so that the one-pixel line stays one pixel wide.
    for (int i = 1; i < CurvePoints::COUNT; ++i)
        dc.line(px(c[i - 1]) + 0.5, py(c[i - 1]) + 0.5, px(c[i]) + 0.5, py(c[i]) + 0.5, CURVE_COLOUR);
    for (int i = 0; i < CurvePoints::COUNT; ++i) {
        const int x = static_cast<int>(std::lround(px(c[i])));
        const int y = static_cast<int>(std::lround(py(c[i])));
        // MARK_SIZE 6 gives a square from 3 pixels left of and above the point to 3 pixels right
        // of and below it.
        dc.frame_rect({x - MARK_SIZE / 2, y - MARK_SIZE / 2, x + MARK_SIZE / 2, y + MARK_SIZE / 2}, CURVE_COLOUR);
    }
    // The coordinate readout is shown only during a drag.
    if (selected_ < 0) return;
    char text[64];
    // Shows the selected point through curve_volts_x and curve_volts_y, with one decimal each.
    std::snprintf(text, sizeof text, "%3.1f,%3.1f", static_cast<double>(curve_volts_x(c[selected_])),
                  static_cast<double>(curve_volts_y(c[selected_])));
    TextStyle style = skin().style("tty");
    style.background = -1;
    const Size extent = text_extent(text, style);
    // The text is placed at (2,1) in a box exactly as large as its extent.
    dc.text(Rect::of({2, 1}, extent), text, style);
}

namespace {

// "WaveShaper2" shows its formula; typing one in comes with the edit box.
class FormulaText : public CMyTextLabel {
public:
    // The label's text is taken once, from shape_text at construction.
    explicit FormulaText(Ctl_WaveShape& shaper) : CMyTextLabel(shaper.shape_text(), "control_edit") {}
};

Size area_size(const DocRect& r, Size fallback) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    // A rectangle with no positive width or height gives the fallback; for example, an all-zero
    // draw_rect becomes 100×100.
    return w > 0 && h > 0 ? Size{w, h} : fallback;
}

}  // namespace

std::unique_ptr<CVisualOb> make_wave_shape_visual(Ctl_WaveShape& shaper) {
    const Point at{shaper.draw_rect.left, shaper.draw_rect.top};
    // For "WaveShaper2" only the position is set; the label's size follows its content.
    if (dynamic_cast<Ctl_WaveShape2*>(&shaper)) {
        auto label = std::make_unique<FormulaText>(shaper);
        label->set_document_object(&shaper);
        label->rect = Rect::of(at, {});
        label->flags |= VF_RESIZE_TO_CONTENT;
        return label;
    }
    auto area = std::make_unique<CMyWaveShapeCtrl>(shaper);
    area->rect = Rect::of(at, area_size(shaper.draw_rect, {100, 100}));
    return area;
}

}  // namespace tf
