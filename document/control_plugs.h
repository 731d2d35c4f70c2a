#pragma once
// The panel side of "Control Plugs" (CControlPlugs): the user's pins hold
// their values as text; a value set on the panel for an output or parameter
// pin goes on to the engine module, and the running means the engine module
// measures on its audio inputs come back to the input pins on refresh.
// Editor thread only.

#include <functional>
#include <string>

namespace tf {

class CControlPlugs;
class CPlug2;

// Stores `text` as the pin's value; an output or parameter pin that carries
// a number hands it to every voice of the engine module while one exists.
void set_control_plug_value(CControlPlugs& module, CPlug2& pin, const std::string& text);

// Copies every running mean that changed since the last refresh into its
// audio input pin, in volts ("%.4f"). Answers whether anything changed.
bool refresh_control_plugs(CControlPlugs& module);

// How the document reaches its engine module; the engine plugs these in.
struct ControlPlugsEngine {
    // Hands a number to the engine pin at `engine_index` of every voice.
    static std::function<void(CControlPlugs&, int engine_index, float value)>& sender();
    // The changed running mean (signal units) of the engine pin at `engine_index`.
    static std::function<bool(CControlPlugs&, int engine_index, float& mean)>& mean_reader();
};

}  // namespace tf
