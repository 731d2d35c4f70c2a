#pragma once
// "Delay" and "Delay2": a modulated delay line with feedback. The buffer is
// as long as "Delay Time (secs)"; "Modulation" moves the read position
// within it ("Delay": -5 V no delay, +5 V the whole line; "Delay2": 0 V to
// 10 V), optionally interpolating between samples. The retired "MIDI
// Adder(obsolete)" loads as "Delay".
//
// The buffer is reserved for the longest delay when the module opens, so a
// new delay time on the audio thread only clears part of it. After "Signal
// In" stops the line plays out its contents and its feedback tail, and
// sleeps once a whole buffer length of silence has come out.

#include <cstdint>
#include <vector>

#include "engine/ug_base.h"
#include "modules/ug_delay_line.h"

namespace tf {

class ug_delay : public ug_base {
public:
    ug_delay() : ug_delay(0.5f, 0.25f) {}
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_delay>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    void Resume() override;
    void OnPlugStateChange(std::uint32_t time, UConnection* connection, int state) override;

    // The delay line as it stands (for inspection; audio thread otherwise).
    std::int32_t buffer_length() const { return length_; }
    // Samples reserved at Open: room for the longest delay at the engine's rate.
    std::size_t buffer_capacity() const { return buffer_.size(); }
    DelayReadPosition read_position() const { return {read_offset_, fraction_}; }

protected:
    ug_delay(float modulation_centre, float default_seconds)
        : delay_time_(default_seconds), centre_(modulation_centre) {}
    // The pin list of "Delay"; "Delay2" changes the modulation range and default time.
    void ListPins(InterfaceList& list, const char* modulation_default, const char* modulation_range,
                  const char* modulation_help, const char* delay_time_default);

private:
    // Pins are found by the member they feed: a module made from an old
    // patch may hold them in another order, or lack some.
    void FindPins();
    // Clears a buffer of the length the delay time asks for; the write index
    // starts again at 0.
    void ResizeBuffer();
    void SetReadPosition(float modulation);
    // Installs the routine for the current interpolation and input states,
    // under the tail check while "Signal In" is not running.
    void ChooseRoutine();

    template <bool interpolate, bool modulation_runs, bool feedback_runs>
    void process_line(int offset, int count);
    // Runs the chosen routine, then counts silent output towards sleep.
    void process_tail_check(int offset, int count);

    float delay_time_;
    float centre_;
    bool interpolate_ = false;
    float fraction_ = 0.0f;
    std::int32_t write_index_ = 0;
    std::int32_t length_ = 0;
    std::vector<float> buffer_;
    float* signal_in_ = nullptr;
    float* signal_out_ = nullptr;
    float* modulation_ = nullptr;
    float* feedback_in_ = nullptr;
    std::int32_t read_offset_ = 1;
    float feedback_ = 0.0f;
    ProcessFunction saved_routine_ = &ug_base::process_nothing;
    float last_output_ = 0.0f;

    UPlug* signal_in_pin_ = nullptr;
    UPlug* modulation_pin_ = nullptr;
    UPlug* feedback_pin_ = nullptr;
    UPlug* signal_out_pin_ = nullptr;
};

class ug_delay2 : public ug_delay {
public:
    ug_delay2() : ug_delay(1.0f, 1.0f) {}
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_delay2>(); }
    void ListInterface(InterfaceList& list) override;
};

}  // namespace tf
