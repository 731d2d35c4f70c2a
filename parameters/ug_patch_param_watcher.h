#pragma once
// The engine's watcher of patch parameters that belong to output pins. It
// lives in the top container of the graph, made on first use when such a
// parameter's "init" arrives, and gets one input (UPlug_param_out) wired from
// each watched output. Every value the output announces reaches the
// parameter, which sends it to the editor ("ppc" with flag 0), and from there
// to the host. Audio thread (build time while the engine is not yet running).

#include <memory>

#include "engine/ug_base.h"

namespace tf {

class dsp_patch_parameter_base;

// An input of the watcher that knows the parameter it serves.
class UPlug_param_out : public UPlug {
public:
    UPlug_param_out(ug_base* owner, int data_type, dsp_patch_parameter_base& parameter)
        : UPlug(owner, DR_IN, data_type), parameter(&parameter) {}
    dsp_patch_parameter_base* parameter;
};

class ug_patch_param_watcher : public ug_base {
public:
    ug_patch_param_watcher();
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_patch_param_watcher>(); }
    void Open() override;
    void OnPlugStateChange(std::uint32_t time, UConnection* connection, int state) override;

    // Wires `output` to a new input of the watcher of the top container above
    // `output`'s module (made and opened on first use) and hands the output's
    // current value to `parameter` at once. Build time or audio thread
    // before the engine runs (the "init" of a parameter).
    static void Watch(UPlug& output, dsp_patch_parameter_base& parameter);
};

}  // namespace tf
