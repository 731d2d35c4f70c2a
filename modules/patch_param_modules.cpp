/*
 * Two patch-memory modules. The text module copies its patch-stored text to its output whenever
 * the Value input takes a new value. The level module keeps the largest input magnitude between
 * meter updates, and publishes it as a static float whenever it changes.
 */
#include "modules/patch_param_modules.h"

#include <algorithm>
#include <cmath>

#include "engine/module_registration.h"

namespace tf {

namespace {
ModuleClassRegistration<ug_param_text_in> text_in_registration("Patch Mem - Text in");
ModuleClassRegistration<ug_param_float_out> level_out_registration("Patch Parameter - Level Out");

// Text a file name is usually at most this long: taking a new value then
// never allocates on the audio thread.
constexpr std::size_t TEXT_RESERVE = 260;
}  // namespace

// --- "Patch Mem - Text in" ----------------------------------------------------

void ug_param_text_in::ListInterface(InterfaceList& list) {
    list.emplace_back(&value_, "Value", DR_IN, PT_TEXT, "", "", PF_FEATURE | PF_PATCH_STORED, "");
    list.emplace_back(&text_out_, "Text Out", DR_OUT, PT_TEXT, "", "", 0, "");
    list.emplace_back(&file_dialog_, "File Dialog", DR_PARAMETER, PT_BOOL, "0", "", PF_FEATURE,
                      "Chooses the text as a file name in a dialog");
}

void ug_param_text_in::Open() {
    value_.reserve(TEXT_RESERVE);
    text_out_.reserve(TEXT_RESERVE);
    SetProcessFunction(&ug_base::SleepCheck);
    ug_base::Open();  // takes the source's text into "Value"
    // Sends the opening value at once, so Text Out holds it before any state change arrives.
    Pass(clock);
}

void ug_param_text_in::OnPlugStateChange(std::uint32_t time, UConnection* connection, int state) {
    // Only a new value on Value (plug 0) is passed on; ST_STOP, and changes reported for other
    // plugs, are ignored.
    if (connection->to == GetPlug(0) && state != ST_STOP) Pass(time);
}

void ug_param_text_in::Pass(std::uint32_t time) {
    text_out_.assign(value_);
    GetPlug(1)->TransmitState(time, ST_STATIC);
}

// --- "Patch Parameter - Level Out" --------------------------------------------

void ug_param_float_out::ListInterface(InterfaceList& list) {
    list.emplace_back(nullptr, "Signal in", DR_IN, PT_AUDIO, "0", "", PF_NON_VOICE_INPUT, "Input signal", &in_ptr);
    list.emplace_back(&level_, "Level", DR_OUT, PT_FLOAT, "0", "", 0,
                      "Largest magnitude of the input over the last tenth of a second");
}

void ug_param_float_out::Open() {
    held_ = 0.0f;
    level_ = 0.0f;
    ug_meter_base::Open();
}

void ug_param_float_out::RestartMeasure() { SetProcessFunction(&ug_param_float_out::process_measure); }

void ug_param_float_out::process_measure(int offset, int count) {
    float held = held_;
    const float* in = in_ptr + offset;
    for (int i = 0; i < count; ++i) held = std::max(held, std::fabs(in[i]));
    held_ = held;
}

bool ug_param_float_out::OnUpdate() {
    const float level = held_;
    // The next period starts from the input's present magnitude rather than from 0: after a peak
    // of 0.7 with the input now at 0.2, the next level is at least 0.2.
    held_ = std::fabs(GetValue(GetPlug(0)));
    SetDisplayed(level);
    // An unchanged level is still displayed but not sent on, and false reports that nothing
    // changed.
    if (level == level_) return false;
    level_ = level;
    GetPlug(1)->TransmitState(clock, ST_STATIC);
    return true;
}

}  // namespace tf
