/*
 * Registers "Sound In" and "Sound Out", each with twelve audio pins named "1" to "12". Neither
 * computes anything, so both run only the sleep check.
 */
#include "modules/ug_soundcard.h"

#include <string>

#include "engine/module_registration.h"

namespace tf {

namespace {
ModuleClassRegistration<ug_soundcard_in> in_registration("Sound In");
ModuleClassRegistration<ug_soundcard_out> out_registration("Sound Out");
}  // namespace

void ug_soundcard_in::ListInterface(InterfaceList& list) {
    for (int i = 0; i < channel_count; ++i)
        list.emplace_back(nullptr, std::to_string(i + 1), DR_OUT, PT_AUDIO, "0", "", 0, "", &outputs_[i]);
}

void ug_soundcard_in::Open() {
    ug_base::Open();
    // Silent outputs that never change: nothing to compute.
    SetProcessFunction(&ug_base::SleepCheck);
}

ug_soundcard_out::ug_soundcard_out() { flags |= UGF_VOICE_BOUNDARY; }

void ug_soundcard_out::ListInterface(InterfaceList& list) {
    for (int i = 0; i < channel_count; ++i)
        list.emplace_back(nullptr, std::to_string(i + 1), DR_IN, PT_AUDIO, "0", "", PF_NON_VOICE_INPUT, "",
                          &inputs_[i]);
}

void ug_soundcard_out::Open() {
    ug_base::Open();
    SetProcessFunction(&ug_base::SleepCheck);
}

}  // namespace tf
