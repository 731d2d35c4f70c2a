#pragma once
// The engine side of the two patch-memory modules that have one:
// "Patch Mem - Text in" passes its text patch parameter on as a text signal,
// and "Patch Parameter - Level Out" measures a level that a float patch
// parameter watches and carries to the editor and the host. Audio thread
// only, except where marked.

#include <string>

#include "engine/ug_base.h"
#include "modules/meters.h"

namespace tf {

// "Value" is the patch-stored feature its text patch parameter sets (through
// the container's hidden parameter source); every value it takes goes out on
// "Text Out" at the same sample. "File Dialog" is the editor's setting.
class ug_param_text_in : public ug_base {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_param_text_in>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    void OnPlugStateChange(std::uint32_t time, UConnection* connection, int state) override;

    const std::string& text_out() const { return text_out_; }

private:
    void Pass(std::uint32_t time);

    std::string value_;
    std::string text_out_;
    bool file_dialog_ = false;
};

// "Level" is the largest magnitude of "Signal in" over each tenth of a
// second (1.0 = 10 V), announced whenever it changes; a float patch
// parameter on "Level" sends each new level to the editor. Like the meters,
// it stops updating and sleeps once its input holds still and the level was
// reported.
class ug_param_float_out : public ug_meter_base {
public:
    static constexpr int updates_per_second = 10;

    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_param_float_out>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

    float level() const { return level_; }

protected:
    int UpdatesPerSecond() const override { return updates_per_second; }
    void RestartMeasure() override;
    bool OnUpdate() override;
    void process_measure(int offset, int count);

private:
    float* in_ptr = nullptr;
    float held_ = 0.0f;   // the largest magnitude since the last update
    float level_ = 0.0f;  // the "Level" pin's variable
};

}  // namespace tf
