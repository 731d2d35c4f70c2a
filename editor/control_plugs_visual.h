#pragma once
// The widgets of "Control Plugs": one row per user pin with its name, a
// widget by data type and a readout. Output and parameter pins are edited
// (a toggle for booleans, a knob over the pin's range for numbers); audio
// inputs show the running mean the engine measures, brought in by refresh().
// Editor thread only.

#include <memory>
#include <vector>

#include "editor/group.h"

namespace tf {

class CControlPlugs;
class control_plug_parameter;
class generic_parameter;

class ControlPlugsVisual : public CGroup {
public:
    explicit ControlPlugsVisual(CControlPlugs& module);
    ~ControlPlugsVisual() override;

    // Copies the engine's changed means into the input pins' readouts.
    void refresh() override;
    // The value holder of the pin at `index` in the module's pins; null when none.
    generic_parameter* parameter_of(int index) const;

private:
    CControlPlugs& module_;
    std::vector<std::unique_ptr<control_plug_parameter>> parameters_;
};

}  // namespace tf
