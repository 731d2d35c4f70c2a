#pragma once
// The display-only panel controls: "LED Indicator" (Ctl_LED), "Peak Meter"
// (Ctl_PeakMeter) and "Volt Meter" (Ctl_VoltMeter). Their value is what the
// engine module measured; the panel's refresh pass reads the module and
// hands the reading in here. Nothing is sent back to the engine. Editor
// thread only.

#include <string>

#include "document/control.h"

namespace tf {

class Ctl_LED : public CControl {
public:
    Ctl_LED() : CControl(KIND_DOUBLE) {}
    const ArchiveClass& archive_class() const override;

    // A level 0…100 from the engine: the value becomes level × 0.01. True
    // (and the watchers told) only when the value changed.
    bool show_level(float level);

    // The value is already 0…1 (lit fraction).
    float get_normalised() const override;
    void set_normalised(float) override {}
    bool editable_as_text() const override { return false; }
    bool is_output() const override { return true; }
};

class Ctl_PeakMeter : public Ctl_LED {
public:
    const ArchiveClass& archive_class() const override;
};

class Ctl_VoltMeter : public CControl {
public:
    Ctl_VoltMeter() : CControl(KIND_DOUBLE) {}
    const ArchiveClass& archive_class() const override;

    // The engine's leaky average (a sample value, or its square in "AC RMS"
    // mode, "Mode" 1): stored in volts. True when the reading changed.
    bool show_reading(float average);
    // The reading as the panel prints it: "%.3f" below 1, "%.2f" below 100,
    // "%.1f" otherwise.
    static std::string reading_text(double volts);
    bool rms_mode() const;

    std::string display_text() const override { return reading_text(double_value(-1)); }
    void set_normalised(float) override {}
    bool editable_as_text() const override { return false; }
    bool is_output() const override { return true; }
};

}  // namespace tf
