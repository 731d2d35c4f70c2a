/*
 * The engine's side of a patch manager. It receives "init" messages that create parameters,
 * registers them as message targets and ties each one to its module's pin. It also routes MIDI
 * controller values to parameters, with a learn mode that lets a parameter adopt the next
 * controller it hears, and it resends editor news on request. start_engine_side creates it and
 * registers it, then sets the queue and sends the init messages.
 */
#include "parameters/dsp_patch_manager.h"

#include <stdexcept>

#include "document/patch_manager.h"
#include "document/container.h"
#include "engine/audio_master.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "engine/uplug.h"
#include "parameters/ug_patch_param_watcher.h"

namespace tf {

// Paired with the removal in the destructor.
dsp_patch_manager::dsp_patch_manager(TfAudioMaster& master) : master_(master) { master_.AddEditorNewsRetry(this); }

dsp_patch_manager::~dsp_patch_manager() {
    master_.RemoveEditorNewsRetry(this);
    // The graph (and the container it is attached to) goes before its
    // managers, so the container is not touched here.
    for (auto& p : parameters) master_.UnregisterTarget(p.get());
    master_.UnregisterTarget(this);
}

// Messages with other tags are ignored.
void dsp_patch_manager::OnMessage(std::int32_t tag, my_input_stream& s) {
    if (tag != make_tag("init")) return;
    const std::int32_t id = s.read_int();
    auto p = make_dsp_patch_parameter(id);
    if (!p) {
        // The record's length depends on its class: nothing after it can be read.
        s.damaged = true;
        return;
    }
    p->manager = this;
    const std::int32_t own_handle = p->init_from_stream(s);
    // A damaged record drops the parameter before it is registered.
    if (s.damaged) return;
    master_.RegisterTarget(p.get(), own_handle);
    // Null when the handle names no target or a target that is not a ug_base; such a parameter
    // gets no pin.
    p->module = dynamic_cast<ug_base*>(master_.FindTarget(p->module_handle));
    if (p->module && p->pin_index >= 0 && p->pin_index < p->module->PlugCount())
        p->pin = p->module->GetPlug(p->pin_index);
    // Kept because p is moved into the list on the next line.
    dsp_patch_parameter_base* raw = p.get();
    parameters.push_back(std::move(p));
    // An output pin is watched: its values travel to the editor. An input
    // takes the parameter's value at once.
    if (raw->pin && raw->pin->direction == DR_OUT) ug_patch_param_watcher::Watch(*raw->pin, *raw);
    else if (raw->pin) raw->apply(1);
}

void dsp_patch_manager::retry_editor_news_later() {
    editor_news_due_ = true;
    master_.RequestEditorNewsRetry();
}

void dsp_patch_manager::RetryEditorNews() {
    if (!editor_news_due_) return;
    // Cleared before resending, so a parameter that is turned away and calls
    // retry_editor_news_later sets it again for another round.
    editor_news_due_ = false;  // a parameter turned away again asks again
    for (const auto& p : parameters) p->resend_editor_news();
}

void dsp_patch_manager::attach_container(ug_container* container) {
    container_ = container;
    if (container_) container_->controller_codes = this;
}

void dsp_patch_manager::set_controller(dsp_patch_parameter_base& parameter, std::int32_t code) {
    // Only one parameter learns at a time: setting the learn code on another parameter replaces
    // the current learner.
    if (learning == &parameter) learning = nullptr;
    parameter.midi_controller_id = code;
    if (code == controller_code_learn) learning = &parameter;
}

void dsp_patch_manager::on_midi_controller(std::uint32_t time, std::int32_t code, float x) {
    // The learner takes the incoming code and reports it. set_controller ends learning unless that
    // code is itself the learn code.
    if (dsp_patch_parameter_base* learner = learning) {
        set_controller(*learner, code);
        learner->send_learned_code(code);
    }
    for_each_parameter_for_controller(code, [&](dsp_patch_parameter_base& p) { p.set_from_midi(time, x); });
}

std::vector<dsp_patch_parameter_base*> dsp_patch_manager::parameters_for_controller(std::int32_t code) const {
    std::vector<dsp_patch_parameter_base*> out;
    for_each_parameter_for_controller(code, [&](dsp_patch_parameter_base& p) { out.push_back(&p); });
    return out;
}

std::unique_ptr<dsp_patch_manager> start_engine_side(CPatchManager& manager, TfAudioMaster& master) {
    auto dsp = std::make_unique<dsp_patch_manager>(master);
    // Registered under the manager's message handle before the queue is set and the init messages
    // are sent.
    master.RegisterTarget(dsp.get(), manager.message_handle());
    manager.set_engine_queue(&master.message_queue());
    manager.send_init_messages();
    // Gets null when the container's unit is not a ug_container.
    if (manager.container) dsp->attach_container(dynamic_cast<ug_container*>(manager.container->dsp_unit));
    return dsp;
}

// Only cuts the queue; the dsp_patch_manager lives on with whoever owns it.
void stop_engine_side(CPatchManager& manager) { manager.set_engine_queue(nullptr); }

}  // namespace tf
