#pragma once
// "Audio In" and "Wave Player": play a WAVE file named by "File Name" from
// its start at every rising edge of "Gate", at the pitch "Pitch Shift" sets
// (5 V plays the file at its own rate), looping between the file's "smpl"
// loop points while the gate is held. The file streams through a small
// buffer and is read with the shared eight-tap interpolation table.
//
// Threads: a file named when the engine opens is loaded at Open (build
// thread); a later name change loads on the audio thread, and buffer refills
// read the file there (a copy for a file held in memory). The buffer is made
// at Open, so steady playing allocates nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "modules/ug_soundcard.h"
#include "modules/wave_stream.h"

namespace tf {

class ug_wave_in : public ug_soundcard_in_base {
public:
    enum PinIndex { PN_GATE, PN_PITCH, PN_LEFT, PN_RIGHT, PN_FILE_NAME, PN_MODE };
    enum Mode : std::int16_t { MODE_FILE = 0, MODE_SOUNDCARD = 1 };

    ug_wave_in();
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_wave_in>(); }
    std::unique_ptr<ug_base> Clone() override;
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    void OnPlugStateChange(std::uint32_t time, UConnection* connection, int state) override;
    bool CanSleep() override;

    // Read-only views for tests.
    bool file_loaded() const { return stream_.loaded(); }
    bool playing() const { return playing_; }
    const WaveLayout& layout() const { return stream_.layout(); }
    std::uint32_t increment() const { return increment_; }

protected:
    // The gate's level and the pitch share "Gate" and "Pitch Shift"; "Wave
    // Player" differs only in its gate default and in having no "Mode".
    void ListCommonPins(InterfaceList& list, const char* gate_default);
    virtual bool FileMode() const { return mode_ == MODE_FILE; }

    std::int16_t mode_ = MODE_SOUNDCARD;

private:
    // One message per failure for a module and all its voice clones: every
    // voice loads the same file and would say the same thing.
    struct SharedReports {
        std::string last_reported;  // the name whose failure was said last
    };

    void LoadFile(std::uint32_t time);
    void ReportLoadFailure(std::string_view text);
    void StartPlayback(int index);
    void StopPlayback(std::uint32_t time);
    void ChooseProcess();
    std::uint32_t IncrementFor(float pitch) const;
    std::uint32_t SampleTime(int index) const;

    void process_scan_gate(int offset, int count);
    void render_silent(int offset, int count);
    template <int Channels, bool PitchRuns>
    void render_play(int offset, int count);
    using Routine = void (ug_wave_in::*)(int, int);

    float* gate_ptr_ = nullptr;
    float* pitch_ptr_ = nullptr;
    float* left_ptr_ = nullptr;
    float* right_ptr_ = nullptr;
    std::string file_name_;

    std::shared_ptr<SharedReports> reports_;
    std::string loaded_name_;  // the name last loaded (or tried)
    bool file_mode_applied_ = false;
    WaveStream stream_;
    const float* table_ = nullptr;
    Routine render_ = &ug_wave_in::render_silent;
    bool playing_ = false;
    bool gate_high_ = false;
    int gate_scan_left_ = 0;     // samples still to scan after a static gate change
    int position_ = 0;           // buffer frame of the current sample
    std::uint32_t accumulator_ = 0;  // fraction of a frame, 24 bits
    std::uint32_t increment_ = 0;
};

class ug_wave_player : public ug_wave_in {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_wave_player>(); }
    void ListInterface(InterfaceList& list) override;

protected:
    bool FileMode() const override { return true; }
};

}  // namespace tf
