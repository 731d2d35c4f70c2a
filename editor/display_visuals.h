#pragma once
// The panel visuals of the display controls ("LED Indicator", "Peak Meter",
// "Volt Meter"): the title and a display-only widget. Each refresh pass reads
// the engine module's displayed value (an atomic the module writes on the
// audio thread) and hands it to the control, which tells its widget only
// when the value changed.

#include <memory>

#include "editor/group.h"

namespace tf {

class CControl;
class ug_meter_base;

// The visual of a display control; null for any other control.
std::unique_ptr<CVisualOb> make_display_visual(CControl& control);

// The group a display control shows in: refreshable, and deaf to a control
// that has gone.
class DisplayControlVisual : public CGroup {
public:
    explicit DisplayControlVisual(CControl& control);
    ~DisplayControlVisual() override;
    void OnNotify(Notifier* sender, int code, int argument) override;
    void refresh() override;

private:
    // The engine module, while one runs and has measured something.
    const ug_meter_base* meter() const;

    CControl* control_;
};

}  // namespace tf
