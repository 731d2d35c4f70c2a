#pragma once
// CMyEnvEditCtrl: the envelope editor of "Multistage Env". It draws the
// segments from the origin through the control's points (time rightward,
// level upward), drags points, and offers "Del Segment", "Ins Segment" and
// "Sustain Seg" on the segment under the pointer. Every edit is stored as
// the control's value and sent to the engine as a new shape. Editor thread
// only.

#include "document/envelope_points.h"
#include "editor/visual_ob.h"

namespace tf {

class Ctl_Env_Edit;

class CMyEnvEditCtrl : public CVisualOb {
public:
    static constexpr int MARGIN = 4;
    static constexpr int HIT_RADIUS = 4;
    static constexpr std::uint32_t LINE_COLOUR = 0x00FF00;
    static constexpr std::uint32_t SUSTAIN_COLOUR = 0xFFB45C;

    explicit CMyEnvEditCtrl(Ctl_Env_Edit& editor);
    ~CMyEnvEditCtrl() override;

    // The point under `p` (own pixels), last to first; -1 for none.
    int point_at(Point p) const;
    // The segment whose time span holds `p`: the last one for anything to
    // its right; -1 when there are no points.
    int segment_at(Point p) const;
    // Where a point is drawn (own pixels).
    Point place(const EnvEditPoint& p) const;

    void OnNotify(Notifier* sender, int code, int argument) override;
    bool can_take_mouse() const override { return editor_ != nullptr; }
    void mouse_down(const MouseEvent& e) override;
    void mouse_move(const MouseEvent& e) override;
    void mouse_up(const MouseEvent& e) override;
    // The menu for a click at `at` (own pixels) on segment segment_at(at).
    void menu_items_at(Point at, std::vector<MenuItem>& items) const;
    void add_menu_items(std::vector<MenuItem>& items) override;
    void command(int id, Point at) override;
    void paint_self(PaintContext& dc) override;

private:
    EnvelopePoints shown() const;
    // Seconds across the drawing area (fixed while a point is dragged).
    float time_span(const EnvelopePoints& points) const;
    void store(const EnvelopePoints& points);

    Ctl_Env_Edit* editor_;
    EnvelopePoints dragged_;
    int selected_ = -1;
    float drag_span_ = 1.0f;
};

}  // namespace tf
