#pragma once
// The sound-card modules and the bases of the modules that move audio into
// and out of the patch. "Sound In" and "Sound Out" stand in patches made for
// a sound card; there is no device behind them here: "Sound In" gives
// silence and "Sound Out" takes its inputs nowhere.

#include <cstdint>

#include "engine/ug_base.h"

namespace tf {

// Settings of these modules take effect when the engine starts: a change that
// arrives after the engine's first block only asks for a restart.
class ug_soundcard_io_settings {
protected:
    void NoteOpenTime(std::uint32_t clock) { open_clock_ = clock; }
    // True while the values the engine starts with are still arriving.
    bool Starting(const ug_base& module) const {
        return module.clock - open_clock_ < static_cast<std::uint32_t>(module.block_size());
    }
    static constexpr const char* restart_message = "For change to take effect, Restart sound";

private:
    std::uint32_t open_clock_ = 0;
};

// Modules that bring audio into the patch ("Audio In", "Wave Player", "Sound In").
class ug_soundcard_in_base : public ug_base, protected ug_soundcard_io_settings {};

// Modules that take audio out of the patch ("Audio Out", "Wave Recorder", "Sound Out").
class ug_soundcard_out_base : public ug_base, protected ug_soundcard_io_settings {};

class ug_soundcard_in : public ug_soundcard_in_base {
public:
    static constexpr int channel_count = 12;
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_soundcard_in>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

private:
    float* outputs_[channel_count] = {};
};

class ug_soundcard_out : public ug_soundcard_out_base {
public:
    static constexpr int channel_count = 12;
    ug_soundcard_out();
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_soundcard_out>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

private:
    float* inputs_[channel_count] = {};
};

}  // namespace tf
