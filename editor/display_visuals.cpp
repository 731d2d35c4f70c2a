/*
 * Builds the panel visual of a display control: a DisplayControlVisual group holding the title and
 * a widget. Peak meters and LEDs get a display-only bitmap widget; volt meters get a ReadingLabel.
 * The group listens to its control for deletion. On each refresh it reads the engine meter's
 * displayed value and hands it to the LED or volt meter control. The ReadingLabel listens to the
 * volt meter and resets its text on each value change. Both listeners unregister in their
 * destructors, unless deletion has already cleared their pointer.
 */
#include "editor/display_visuals.h"

#include <algorithm>
#include <string>

#include "document/display_controls.h"
#include "editor/bmp_ctrl.h"
#include "editor/module_title.h"
#include "editor/paint_context.h"
#include "editor/panel_skin.h"
#include "editor/text_label.h"
#include "modules/meters.h"

namespace tf {

namespace {

// The volt meter's reading as a label that follows the control.
class ReadingLabel : public CMyTextLabel {
public:
    explicit ReadingLabel(Ctl_VoltMeter& meter) : CMyTextLabel(meter.display_text()), meter_(&meter) {
        // Registering is what routes the meter's notes to OnNotify; the destructor undoes it.
        meter_->add_listener(this);
    }
    ~ReadingLabel() override {
        // After NOTE_DELETED, meter_ is null and there is nothing left to unregister from.
        if (meter_) meter_->remove_listener(this);
    }
    void OnNotify(Notifier* sender, int code, int) override {
        if (sender != meter_) return;
        // Once meter_ is cleared, later notes and the destructor no longer touch the meter.
        if (code == NOTE_DELETED) meter_ = nullptr;
        else if (code == NOTE_VALUE_CHANGED) set_text(meter_->display_text());
    }
    // Room for any reading, so that a new one never moves its neighbours.
    Size content_size() const override {
        // "-8888.8" serves as the widest sample reading; the reserved size is the larger of it and
        // the current text in each dimension.
        const Size widest = text_extent("-8888.8", skin().style(font_category()));
        const Size now = CMyTextLabel::content_size();
        return {std::max(widest.width, now.width), std::max(widest.height, now.height)};
    }

private:
    Ctl_VoltMeter* meter_;
};

std::unique_ptr<CVisualOb> display_widget(CControl& c, const char* image) {
    auto widget = std::make_unique<CMyBmpCtrl>(image, std::make_unique<control_mapper_bmc_param>(c));
    // The widget only shows the control's value; its mapper reads the control's normalised value.
    widget->display_only = true;
    return widget;
}

}  // namespace

DisplayControlVisual::DisplayControlVisual(CControl& control) : control_(&control) {
    flags |= VF_REFRESHABLE;
    set_document_object(&control);
    control_->add_listener(this);
}

DisplayControlVisual::~DisplayControlVisual() {
    if (control_) control_->remove_listener(this);
}

void DisplayControlVisual::OnNotify(Notifier* sender, int code, int) {
    // Only deletion matters here. With control_ null, meter() returns null and refresh does
    // nothing.
    if (sender == control_ && code == NOTE_DELETED) control_ = nullptr;
}

const ug_meter_base* DisplayControlVisual::meter() const {
    if (!control_) return nullptr;
    // The engine unit may be absent or not a meter, and dynamic_cast then gives null.
    const auto* m = dynamic_cast<const ug_meter_base*>(control_->dsp_unit);
    // Before its first update a meter shows nothing (its value is -1).
    return m && m->refresh_count() > 0 ? m : nullptr;
}

void DisplayControlVisual::refresh() {
    const ug_meter_base* m = meter();
    if (!m) return;
    // The meter's displayed value goes to show_level for an LED and to show_reading for a volt
    // meter.
    if (auto* led = dynamic_cast<Ctl_LED*>(control_)) led->show_level(m->displayed());
    else if (auto* volts = dynamic_cast<Ctl_VoltMeter*>(control_)) volts->show_reading(m->displayed());
}

std::unique_ptr<CVisualOb> make_display_visual(CControl& c) {
    std::unique_ptr<CVisualOb> widget;
    // Any control that is none of these three returns null before a group is made.
    if (dynamic_cast<Ctl_PeakMeter*>(&c)) widget = display_widget(c, "bar_graph1");
    else if (dynamic_cast<Ctl_LED*>(&c)) widget = display_widget(c, "led");
    else if (auto* volts = dynamic_cast<Ctl_VoltMeter*>(&c)) widget = std::make_unique<ReadingLabel>(*volts);
    else return nullptr;
    auto g = std::make_unique<DisplayControlVisual>(c);
    g->add(make_module_title(c), 0, 0);
    g->add(std::move(widget), 1, 0);
    // Only the position is set from the panel rectangle.
    g->rect = Rect::of({c.panel_rect.left, c.panel_rect.top}, {});
    return g;
}

}  // namespace tf
