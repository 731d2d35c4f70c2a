#pragma once
// CMyWaveShapeCtrl: the curve editor of "WaveShaper". It draws the eleven
// points of the "shape" pin and lets the mouse drag them; every move writes
// the pin. Editor thread only.

#include <memory>

#include "document/wave_shape_points.h"
#include "editor/visual_ob.h"

namespace tf {

class Ctl_WaveShape;

class CMyWaveShapeCtrl : public CVisualOb {
public:
    static constexpr std::uint32_t CURVE_COLOUR = 0x00FF00;
    static constexpr int HIT_RADIUS = 3;  // pixels around a point
    static constexpr int MARK_SIZE = 6;

    explicit CMyWaveShapeCtrl(Ctl_WaveShape& shaper);

    // The point under `p` (own pixels), tested last to first; -1 for none.
    int point_at(Point p) const;
    int selected() const { return selected_; }
    // The curve shown: the one being dragged, else the pin's.
    CurvePoints curve() const;

    bool can_take_mouse() const override { return true; }
    void mouse_down(const MouseEvent& e) override;
    void mouse_move(const MouseEvent& e) override;
    void mouse_up(const MouseEvent& e) override;
    void paint_self(PaintContext& dc) override;

private:
    // Where a point lies in own pixels.
    double px(const CurvePoint& p) const { return p.x * rect.width() / 100.0; }
    double py(const CurvePoint& p) const { return p.y * rect.height() / 100.0; }

    Ctl_WaveShape* shaper_;
    CurvePoints dragged_;
    int selected_ = -1;
    Point last_;
};

// The visual of a curve editor (and of the formula of "WaveShaper2").
std::unique_ptr<CVisualOb> make_wave_shape_visual(Ctl_WaveShape& shaper);

}  // namespace tf
