#pragma once
// "Controllers": turns four chosen MIDI controllers (with their 14-bit low
// parts), channel pressure and pitch bend into voltages, each output gliding
// to its new value over a sixtieth of a second.

#include <array>
#include <cstdint>

#include "modules/output_ramp.h"
#include "modules/ug_midi_device.h"

namespace tf {

class ug_midi_controllers : public ug_midi_device {
public:
    static constexpr int kControllers = 4;
    enum { kMidiIn = 0, kChannel = 1, kType = 2, kAftertouch = 6, kBender = 7, kController = 8 };
    // Output ramps: aftertouch, bender, then the four controllers.
    static constexpr int kRamps = 2 + kControllers;

    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_midi_controllers>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    void Resume() override;
    void ProcessMidi(std::uint32_t time, std::uint32_t message) override;

    std::array<std::int16_t, kControllers> type{1, 2, 3, 4};
    std::array<float*, kRamps> out{};

private:
    void process_ramps(int offset, int count);
    void RampTo(int ramp, float value);

    std::array<output_ramp, kRamps> ramps_{
        {{735, output_ramp::LINEAR}, {735, output_ramp::LINEAR}, {735, output_ramp::LINEAR},
         {735, output_ramp::LINEAR}, {735, output_ramp::LINEAR}, {735, output_ramp::LINEAR}}};
    std::array<std::uint16_t, kControllers> stored_{};
    int ramp_length_ = 735;
};

}  // namespace tf
