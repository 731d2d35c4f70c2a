#pragma once
// "MIDI Automator": controller messages on its MIDI input move the
// container's controls and patch parameters. It tracks 14-bit controller
// pairs (controllers 0-31 with 32-63) and the selected registered (RPN) and
// non-registered (NRPN) parameter numbers for Data Entry. It is also the
// container's sender of controller messages: controls edited on the panel
// or by the host, and patch parameters, go out on its "MIDI Out".
// "MIDI Automator Output" is the name of that sender in stored patches; here
// the automator sends itself, so a patch's own output module does nothing.

#include <array>
#include <cstdint>

#include "engine/controller_lists.h"
#include "modules/ug_midi_device.h"

namespace tf {

class ug_midi_automator : public ug_midi_device, public ControllerSender {
public:
    // Controller values are 14-bit, 127 x 128 at most.
    static constexpr int full_scale = 16256;

    ug_midi_automator();
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_midi_automator>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    void Close() override;
    void HandleEvent(ug_event* e) override;
    void ProcessMidi(std::uint32_t time, std::uint32_t message) override;

    // ControllerSender
    void send_controller(std::uint32_t time, int id, int number, float x) override;
    void send_for_parameter(std::uint32_t time, float x, std::int32_t code, int program_change_flag) override;

    int selected_rpn() const { return rpn_; }
    int selected_nrpn() const { return nrpn_; }
    int slot(int n) const { return slots_[static_cast<std::size_t>(n)]; }

    midi_output midi_out;
    midi_output hidden_out;
    bool send_all_on_patch_change = false;

private:
    void send_all();
    void send_cc(std::uint32_t time, int controller, int value);
    std::array<std::uint16_t, 32> slots_{};
    int rpn_ = -1;
    int nrpn_ = -1;
    std::uint32_t last_sent_ = 0;
};

class ug_midi_automator_out : public ug_base {
public:
    ug_midi_automator_out();
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_midi_automator_out>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;

    std::int16_t channel = 0;
    midi_input hidden_in;
    midi_output midi_out;
    midi_output hidden_out;
};

}  // namespace tf
