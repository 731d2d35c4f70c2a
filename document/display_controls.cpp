/*
 * Turns engine readings into the stored values of the display controls, and registers their
 * archive classes and module factories. Each show_ method scales a reading into the control's
 * units. store_reading then compares it with the current slot's value, and only a change is saved
 * as text through refresh_from_engine.
 */
#include "document/display_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/module_registry.h"

namespace tf {

namespace {

// Enough digits that the stored double reads back as the same float.
std::string reading_text(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Stores a reading in the current slot and tells the watchers; the engine
// made it, so nothing goes back there.
bool store_reading(CControl& c, double v) {
    // An exact double comparison, so a repeated identical reading stores nothing and returns
    // false.
    if (c.double_value(-1) == v) return false;
    c.refresh_from_engine(reading_text(v));
    return true;
}

}  // namespace

const ArchiveClass& Ctl_LED::archive_class() const {
    static const ArchiveClass& cls = archive_class_named("Ctl_LED");
    return cls;
}

bool Ctl_LED::show_level(float level) {
    // Level 50 becomes 0.5; a level of 150 is stored as 1.5, and get_normalised then shows it as
    // 1.
    return store_reading(*this, static_cast<double>(static_cast<float>(level * 0.01)));
}

float Ctl_LED::get_normalised() const {
    // Stored values outside 0…1 show as fully dark or fully lit.
    return static_cast<float>(std::clamp(double_value(-1), 0.0, 1.0));
}

const ArchiveClass& Ctl_PeakMeter::archive_class() const {
    static const ArchiveClass& cls = archive_class_named("Ctl_PeakMeter");
    return cls;
}

const ArchiveClass& Ctl_VoltMeter::archive_class() const {
    static const ArchiveClass& cls = archive_class_named("Ctl_VoltMeter");
    return cls;
}

bool Ctl_VoltMeter::rms_mode() const {
    for (const auto& pin : pins)
        if (pin->name() == "Mode") return pin->value_text == "1";
    return false;
}

bool Ctl_VoltMeter::show_reading(float average) {
    // A slightly negative mean square (rounding) reads as 0 V.
    const float signal = rms_mode() ? std::sqrt(std::max(average, 0.0f)) : average;
    // Times 10 turns signal units into volts: an RMS-mode average of 0.25 gives sqrt 0.5 × 10 = 5
    // V, the same average in mean mode gives 2.5 V.
    return store_reading(*this, static_cast<double>(signal * 10.0f));
}

std::string Ctl_VoltMeter::reading_text(double volts) {
    const float v = static_cast<float>(volts);
    char text[64];
    // Examples: 0.5 prints "0.500", 12.5 prints "12.50", 150 prints "150.0"; negatives are below
    // 1, so -5 prints "-5.000".
    std::snprintf(text, sizeof text, v < 1.0f ? "%.3f" : (v < 100.0f ? "%.2f" : "%.1f"), static_cast<double>(v));
    return text;
}

namespace {

template <class T>
std::unique_ptr<CDocOb> make_display(const Module_Info&) {
    return std::make_unique<T>();
}

[[maybe_unused]] const bool classes_bound =
    bind_document_classes<Ctl_LED, Ctl_PeakMeter, Ctl_VoltMeter>({"Ctl_LED", "Ctl_PeakMeter", "Ctl_VoltMeter"});

[[maybe_unused]] const bool display_controls_factories_bound = [] {
    module_registry& registry = module_registry::instance();
    bool all = registry.bind_document_factory("LED Indicator", make_display<Ctl_LED>);
    // Each factory is bound before the && is tested, so a failure never skips the later bindings;
    // the result is true only when all three succeed.
    all = registry.bind_document_factory("Peak Meter", make_display<Ctl_PeakMeter>) && all;
    all = registry.bind_document_factory("Volt Meter", make_display<Ctl_VoltMeter>) && all;
    return all;
}();

}  // namespace

}  // namespace tf
