#include "parameters/ug_patch_param_watcher.h"

#include <algorithm>

#include "engine/audio_master.h"
#include "engine/connect_plugs.h"
#include "engine/ug_container.h"
#include "parameters/dsp_patch_parameter.h"

namespace tf {

namespace {

// Below every sorted module: the watcher runs after whatever it watches, so
// a value announced in a block reaches it in the same block.
constexpr std::int32_t WATCHER_SORT_ORDER = -1;

ug_container* top_container(ug_base& module) {
    ug_container* top = module.ParentContainer();
    if (!top) top = dynamic_cast<ug_container*>(&module);
    while (top && top->ParentContainer()) top = top->ParentContainer();
    return top;
}

ug_patch_param_watcher* watcher_of(ug_container& container) {
    for (const auto& module : container.owned_modules())
        if (auto* watcher = dynamic_cast<ug_patch_param_watcher*>(module.get())) return watcher;
    auto* made = static_cast<ug_patch_param_watcher*>(
        container.AddHiddenModule(std::make_unique<ug_patch_param_watcher>()));
    made->sort_order = WATCHER_SORT_ORDER;
    // Voice lists run in ascending sort order; the lowest goes first.
    auto& modules = container.voices.back()->modules;
    std::rotate(modules.begin(), modules.end() - 1, modules.end());
    if (container.flags & UGF_OPEN) made->Open();
    return made;
}

}  // namespace

ug_patch_param_watcher::ug_patch_param_watcher() { flags |= UGF_DISPLAY; }

void ug_patch_param_watcher::Open() {
    SetProcessFunction(&ug_base::SleepCheck);  // it only handles the notices of its inputs
    ug_base::Open();
}

void ug_patch_param_watcher::OnPlugStateChange(std::uint32_t, UConnection* connection, int state) {
    if (state == ST_STOP) return;
    if (auto* pin = dynamic_cast<UPlug_param_out*>(connection->to); pin && pin->parameter)
        pin->parameter->on_watched_value(*pin);
}

void ug_patch_param_watcher::Watch(UPlug& output, dsp_patch_parameter_base& parameter) {
    ug_container* container = top_container(*output.owner);
    if (!container || !output.owner->master) return;
    ug_patch_param_watcher* watcher = watcher_of(*container);
    auto owned = std::make_unique<UPlug_param_out>(watcher, output.data_type, parameter);
    UPlug_param_out* pin = owned.get();
    watcher->plugs.push_back(std::move(owned));
    pin->PrepareStorage(watcher->block_size());
    if (!ConnectPlugs(&output, pin)) return;  // the value came along with the wire
    parameter.on_watched_value(*pin);
}

// --- The watched value on the parameter's side ---------------------------------

template <>
void dsp_patch_parameter<float>::on_watched_value(const UPlug& pin) {
    const float* v = pin.As<float>();
    if (!v || *v == value) return;
    value = *v;
    send_to_editor(0);
}

template <>
void dsp_patch_parameter<std::int16_t>::on_watched_value(const UPlug& pin) {
    const std::int16_t* v = pin.As<std::int16_t>();
    if (!v || *v == value) return;
    value = *v;
    send_to_editor(0);
}

template <>
void dsp_patch_parameter<std::string>::on_watched_value(const UPlug& pin) {
    const std::string* v = pin.As<std::string>();
    if (!v || *v == value) return;
    value.assign(*v);  // allocates only for a text longer than any before
    send_to_editor(0);
}

}  // namespace tf
