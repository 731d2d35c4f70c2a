/*
 * "Button" module: its Signal Out fills each block with one stored value. That value comes from
 * the document control on reload or from set_normalised. Each change goes through send, which,
 * once the module is open, tells downstream modules of a new static level.
 */
#include "modules/ug_push_button.h"

#include <algorithm>
#include <cstdio>

#include "engine/module_registration.h"
#include "engine/uplug.h"

namespace tf {

namespace {
ModuleClassRegistration<ug_obs_UPushButton> push_button_registration("Button");
}  // namespace

ug_obs_UPushButton::ug_obs_UPushButton() { flags |= UGF_NEVER_SUSPEND; }

void ug_obs_UPushButton::ListInterface(InterfaceList& list) {
    ug_control::ListInterface(list);
    list.emplace_back(nullptr, "Signal Out", DR_OUT, PT_AUDIO, "", "", 0, "", &out_);
}

void ug_obs_UPushButton::Open() {
    ug_control::Open();
    SetProcessFunction(&ug_obs_UPushButton::process_static);
    // The initial value is taken from the document control.
    reload(-1, false);
}

void ug_obs_UPushButton::send(float v) {
    value = v;
    if (flags & UGF_OPEN) GetPlugByName("Signal Out")->TransmitState(clock, ST_STATIC);
}

void ug_obs_UPushButton::reload(int program, bool) {
    // Volts become signal units; without a document control the value stays as it is.
    if (CControl* c = document_control()) send(static_cast<float>(c->double_value(program) * VOLTS_TO_SAMPLE));
}

bool ug_obs_UPushButton::set_normalised(float x) {
    // Anything above half counts as pressed; a change is sent only when the value differs.
    const float v = x > 0.5f ? PRESSED : 0.0f;
    if (v == value) return false;
    send(v);
    return true;
}

std::string ug_obs_UPushButton::value_text() const {
    char text[32];
    // Shown in volts: 1.0 prints as "10.000".
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value) * 10.0);
    return text;
}

void ug_obs_UPushButton::process_static(int offset, int count) { std::fill(out_ + offset, out_ + offset + count, value); }

}  // namespace tf
