#pragma once
// "Control Plugs": a module whose pins the user defines. Its output and
// parameter pins carry values set on the panel into the engine; its audio
// inputs are measured as running means for the panel to show. Audio thread
// only, except where marked.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ug_base.h"

namespace tf {

class ug_control_plugs : public ug_base {
public:
    // Notify codes from the editor: a number for the pin at (code - CODE_VALUE).
    static constexpr int CODE_VALUE = 100;
    // A mean is reported when it moved at least this far since the last report.
    static constexpr float MEAN_STEP = 0.00001f;

    ug_control_plugs();
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_control_plugs>(); }
    void ListInterface(InterfaceList& list) override;
    void SetupPlugs() override;
    void Open() override;
    void OnUiNotify(int code, std::int32_t value) override;

    // Editor thread: the running mean of the pin at `index` (signal units)
    // when it changed since the last take; false otherwise.
    bool take_changed_mean(int index, float& mean);
    // Editor thread: hands a number set on the panel to the pin at `index`.
    void post_value(int index, float value);

private:
    struct Mean {
        int plug = 0;
        float value = 0.0f;  // audio thread
        float reported = 0.0f;
        std::atomic<float> shown{0.0f};
        std::atomic<bool> changed{false};
    };
    void process_all(int offset, int count);
    void set_output(UPlug& plug, float value);

    std::unique_ptr<Mean[]> means_;
    int mean_count_ = 0;
    std::vector<float> audio_out_values_;  // per plug; audio outputs only
};

}  // namespace tf
