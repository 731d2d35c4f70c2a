#pragma once
// "Button": the retired push button, kept so that old patches load and play.
// It is a control module (the common control pins) whose "Signal Out"
// carries its document control's value (volts, 0 or 10 for a button) in
// signal units, at once and without smoothing.

#include <memory>

#include "modules/ug_control.h"

namespace tf {

class ug_obs_UPushButton : public ug_control {
public:
    ug_obs_UPushButton();
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_obs_UPushButton>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    void reload(int program, bool smooth) override;
    bool set_normalised(float x) override;
    std::string value_text() const override;
    float normalised() const override { return value > 0.5f * PRESSED ? 1.0f : 0.0f; }

    // Signal units: pressed is 10 V.
    static constexpr float PRESSED = 1.0f;
    float value = 0.0f;

private:
    void send(float v);
    void process_static(int offset, int count);
    float* out_ = nullptr;
};

}  // namespace tf
