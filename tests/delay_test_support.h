#pragma once
// A delay line on the module bench: a signal fed into "Signal In", settings
// typed into its pins, and what came out of "Signal Out".

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "module_test_rig.h"
#include "modules/ug_delay.h"

namespace tf::testing {

enum DelayPin { DELAY_SIGNAL_IN = 0, DELAY_MODULATION = 1, DELAY_SIGNAL_OUT = 2, DELAY_TIME = 3,
                DELAY_INTERPOLATE = 4, DELAY_FEEDBACK = 5 };

// One sample of 1.0 at engine time 0.
inline float Impulse(std::uint32_t t) { return t == 0 ? 1.0f : 0.0f; }

template <class Module>
struct DelayRig : ModuleRig<Module> {
    using Settings = std::vector<std::pair<int, std::string>>;
    // `modulation`, when given, drives "Modulation" as a running signal.
    DelayRig(float rate, std::function<float(std::uint32_t)> signal, const Settings& settings, int host_block = 512,
             std::function<float(std::uint32_t)> modulation = nullptr)
        : ModuleRig<Module>(rate, host_block) {
        this->Feed(DELAY_SIGNAL_IN, std::move(signal));
        if (modulation) this->Feed(DELAY_MODULATION, std::move(modulation));
        // As in a patch, an input left alone holds its declared default.
        const InterfaceList declared = this->module->GetInterface();
        for (int pin : {DELAY_MODULATION, DELAY_TIME}) {
            const bool given = std::any_of(settings.begin(), settings.end(), [pin](const auto& s) { return s.first == pin; });
            if (!given && !(pin == DELAY_MODULATION && modulation))
                this->Set(pin, declared[static_cast<std::size_t>(pin)].default_text);
        }
        for (const auto& [pin, text] : settings) this->Set(pin, text);
        this->Record(DELAY_SIGNAL_OUT);
        this->Start();
    }
};

// Index of the first sample whose magnitude passes `threshold`, or -1.
inline long FirstAbove(const std::vector<float>& x, float threshold, std::size_t from = 0) {
    for (std::size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold) return static_cast<long>(i);
    return -1;
}

}  // namespace tf::testing
