#pragma once
// The engine-side patch manager: makes the engine twins of the patch
// parameters from "init" messages and finds them by MIDI controller.

#include <memory>
#include <vector>

#include "engine/controller_lists.h"
#include "engine/dsp_msg_target.h"
#include "engine/editor_news_retry.h"
#include "parameters/dsp_patch_parameter.h"

namespace tf {

class CPatchManager;

class ug_container;

class dsp_patch_manager : public dsp_msg_target, public ControllerCodeSink, public EditorNewsRetry {
public:
    explicit dsp_patch_manager(TfAudioMaster& master);
    ~dsp_patch_manager() override;

    void OnMessage(std::int32_t tag, my_input_stream& stream) override;
    TfAudioMaster& master() const { return master_; }

    // A controller message reached the container's automator (audio thread):
    // a learning parameter takes its code first (and tells the editor with
    // "lern"), then every parameter of that code follows x.
    void on_midi_controller(std::uint32_t time, std::int32_t code, float x) override;
    // A parameter's controller code changes: -2 makes it the learning one.
    void set_controller(dsp_patch_parameter_base& parameter, std::int32_t code);
    // The engine container whose automator reaches this manager, set once
    // when the engine side is made. The container must go before the manager
    // (the application destroys the graph first).
    void attach_container(ug_container* container);

    // The parameters listening to a controller code (editor side and tests:
    // it allocates its answer).
    std::vector<dsp_patch_parameter_base*> parameters_for_controller(std::int32_t code) const;
    // Audio thread: a parameter's news found the editor's queue full; the
    // parameters that still owe news send it at the start of the next block.
    void retry_editor_news_later();
    void RetryEditorNews() override;
    // Audio thread, allocation-free: calls f(parameter) for each parameter
    // listening to a controller code. A "CCID" message only changes the
    // parameter's code, so the lookup walks the list made at "init" (a few
    // dozen parameters) instead of keeping a map whose nodes a change would
    // allocate.
    template <class F>
    void for_each_parameter_for_controller(std::int32_t code, F&& f) const {
        for (const auto& p : parameters)
            if (p->midi_controller_id == code) f(*p);
    }

    std::vector<std::unique_ptr<dsp_patch_parameter_base>> parameters;
    dsp_patch_parameter_base* learning = nullptr;

private:
    TfAudioMaster& master_;
    ug_container* container_ = nullptr;
    bool editor_news_due_ = false;
};

// Engine start: makes the manager's engine twin, registers it under the
// manager's handle, points the manager at the engine's queue and sends one
// "init" per parameter (handled at once while the engine is not yet
// running). The caller keeps the result with the graph and destroys it, and
// calls stop_engine_side, before the master goes.
std::unique_ptr<dsp_patch_manager> start_engine_side(CPatchManager& manager, TfAudioMaster& master);
// Engine stop: the manager sends nothing more.
void stop_engine_side(CPatchManager& manager);

}  // namespace tf
