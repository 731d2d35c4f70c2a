/*
 * Passes values between the "Control Plugs" pins and the engine module through two function slots
 * that the engine fills in. Setting a value always stores the text, and only numeric output or
 * parameter pins forward it to the engine. Refresh asks for each audio input's mean and rewrites
 * the pin only when its four-decimal volt text differs.
 */
#include "document/control_plugs.h"

#include <cstdio>
#include <cstdlib>

#include "base/pin_types.h"
#include "document/cug.h"
#include "document/engine_pins.h"
#include "document/plug.h"

namespace tf {

// A function-local static gives one slot shared by every module; it stays empty until the engine
// assigns it, so each caller tests it first.
std::function<void(CControlPlugs&, int, float)>& ControlPlugsEngine::sender() {
    static std::function<void(CControlPlugs&, int, float)> send;
    return send;
}

std::function<bool(CControlPlugs&, int, float&)>& ControlPlugsEngine::mean_reader() {
    static std::function<bool(CControlPlugs&, int, float&)> read;
    return read;
}

void set_control_plug_value(CControlPlugs& module, CPlug2& pin, const std::string& text) {
    pin.value_text = text;
    const int direction = pin.direction();
    if (direction != DR_OUT && direction != DR_PARAMETER) return;
    if (pin.data_type() == PT_TEXT || pin.data_type() == PT_MIDI) return;
    const int index = EnginePinIndex(pin);
    if (index < 0 || !module.dsp_unit || !ControlPlugsEngine::sender()) return;
    // Text that does not parse as a number is sent as 0.
    ControlPlugsEngine::sender()(module, index, std::strtof(text.c_str(), nullptr));
}

bool refresh_control_plugs(CControlPlugs& module) {
    if (!module.dsp_unit || !ControlPlugsEngine::mean_reader()) return false;
    bool any = false;
    for (const auto& owned : module.pins) {
        CPlug2& pin = *owned;
        if (pin.direction() != DR_IN || pin.data_type() != PT_AUDIO) continue;
        float mean = 0.0f;
        if (!ControlPlugsEngine::mean_reader()(module, EnginePinIndex(pin), mean)) continue;
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", static_cast<double>(mean) / VOLTS_TO_SAMPLE);
        // Dividing by VOLTS_TO_SAMPLE turns the signal mean into volts.
        if (pin.value_text == text) continue;
        pin.value_text = text;
        any = true;
    }
    return any;
}

}  // namespace tf
