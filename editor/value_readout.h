#pragma once
// A painted readout of a parameter's display text, in an edit-box frame.
// (Typing a value into it comes with the window widgets.)

#include "editor/visual_ob.h"

namespace tf {

class generic_parameter;

class ValueReadout : public CVisualOb {
public:
    // `characters` wide in the "control_edit" font.
    ValueReadout(generic_parameter& watched, int characters);
    ~ValueReadout() override;

    void OnNotify(Notifier* sender, int code, int argument) override;
    Size content_size() const override;
    void paint_self(PaintContext& dc) override;

private:
    generic_parameter* watched_;
    int characters_;
};

}  // namespace tf
