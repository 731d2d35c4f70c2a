/*
 * Links the container's controls to MIDI controller messages in both directions. Incoming control
 * changes go to ProcessMidi. It keeps 14-bit values for controllers 0-31 in slots_, taking the
 * high seven bits from the controller and the low seven from the controller plus 32. It also
 * tracks the selected RPN and NRPN, then passes a 0..1 value to the parent's controller lists and
 * controller codes. Open makes the automator the parent's controller sender, so send_for_parameter
 * and send_controller turn 0..1 values back into CC messages on MIDI Out. With Send All On Patch
 * Change set, Open and each program change queue a send of every controller one block later.
 */
#include "modules/ug_midi_automator.h"

#include <algorithm>

#include "base/pin_types.h"
#include "engine/audio_master.h"
#include "engine/module_registration.h"
#include "engine/ug_container.h"
#include "engine/uplug.h"

namespace tf {

namespace {
ModuleClassRegistration<ug_midi_automator> automator_registration("MIDI Automator");
ModuleClassRegistration<ug_midi_automator_out> automator_out_registration("MIDI Automator Output");

constexpr const char* channel_list = "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";

// True only when the output has a pin with at least one connection; send_controller skips its work
// when nothing listens.
bool has_connection(const midi_output& out) { return out.pin && !out.pin->connections.empty(); }
}  // namespace

ug_midi_automator::ug_midi_automator() { flags |= UGF_SORT_AHEAD; }

void ug_midi_automator::ListInterface(InterfaceList& list) {
    list.emplace_back(&midi_in.channel, "Channel", DR_IN, PT_ENUM, "-1", channel_list, PF_VOICE_INPUT | PF_FLAG_002,
                      "MIDI Channel selection");
    list.emplace_back(&midi_in, "MIDI In", DR_IN, PT_MIDI, "0", "", 0,
                      "Use this to automate the controls from a MIDI sequence");
    list.emplace_back(&midi_out, "MIDI Out", DR_OUT, PT_MIDI, "", "", 0,
                      "Sends MIDI controller messages when control is changed");
    list.emplace_back(&hidden_out, "Hidden Output", DR_OUT, PT_MIDI, "0", "", PF_FLAG_100,
                      "Allows routing setup to position this ug correctly in sortorder");
    list.emplace_back(&send_all_on_patch_change, "Send All On Patch Change", DR_PARAMETER, PT_BOOL, "0", "", 0,
                      "Sends all MIDI Controllers when patch changes, usefull when using TF as a front-end for "
                      "imbedded VSTs");
}

void ug_midi_automator::Open() {
    ug_midi_device::Open();
    // Zeroing the slots lets a lone low-byte message combine with a zero high part. -1 means no
    // RPN or NRPN is selected, and last_sent_ restarts the time-order guard.
    slots_.fill(0);
    rpn_ = nrpn_ = -1;
    last_sent_ = 0;
    // Takes all three roles on the parent. Close gives back only controller_sender, and only while
    // it still points here.
    if (parent) {
        parent->midi_automator = this;
        parent->midi_automator_output = this;
        parent->controller_sender = this;
    }
    // Queued one block after the current clock, so the first full send happens after opening.
    if (send_all_on_patch_change && master) QueueCall(clock + static_cast<std::uint32_t>(master->block_size), &ug_midi_automator::send_all);
}

void ug_midi_automator::Close() {
    // Checking the pointer first keeps a sender that has since replaced this one.
    if (parent && parent->controller_sender == this) parent->controller_sender = nullptr;
    ug_midi_device::Close();
}

void ug_midi_automator::HandleEvent(ug_event* e) {
    // Program changes are consumed here and never reach the base class. std::max keeps the queued
    // send from landing before the current clock when the event is stamped earlier.
    if (e->type == UET_PROG_CHANGE) {
        if (send_all_on_patch_change && master)
            QueueCall(std::max(e->time, clock) + static_cast<std::uint32_t>(master->block_size), &ug_midi_automator::send_all);
        return;
    }
    ug_midi_device::HandleEvent(e);
}

void ug_midi_automator::send_all() {
    if (parent) parent->SendAllControllers(clock);
}

void ug_midi_automator::ProcessMidi(std::uint32_t time, std::uint32_t message) {
    // Only control change status bytes go further; the channel nibble is not tested here.
    if ((message & 0xF0) != 0xB0) return;
    int n = static_cast<int>((message >> 8) & 0x7F);
    const int v = static_cast<int>((message >> 16) & 0x7F);
    int value = 0;
    // Controllers 0-31 set the high seven bits and keep the low ones. For example, CC 7 = 100
    // gives (s & 0x7F) + 12800, and a later CC 39 = 5 then gives 12800 + 5 = 12805.
    if (n < 32) {
        auto& s = slots_[static_cast<std::size_t>(n)];
        s = static_cast<std::uint16_t>((s & 0x7F) + v * 128);
        value = s;
    } else if (n < 64) {
        // n is folded back to the high controller's number, so dispatch and code report 0-31 for
        // both halves.
        n -= 32;
        auto& s = slots_[static_cast<std::size_t>(n)];
        s = static_cast<std::uint16_t>((s & 0x3F80) + v);
        value = s;
    } else if (n == 98 || n == 99) {
        // std::max turns "none" (-1) into 0, so the first half received starts from zero.
        // Selecting an NRPN deselects any RPN, and the select message itself moves no control.
        const int current = std::max(nrpn_, 0);
        nrpn_ = n == 98 ? (current & 0x3F80) + v : (current & 0x7F) + v * 128;
        rpn_ = -1;
        return;
    } else if (n == 100 || n == 101) {
        // 101 sets the RPN's high seven bits and 100 its low seven; selecting it deselects any
        // NRPN.
        const int current = std::max(rpn_, 0);
        rpn_ = n == 100 ? (current & 0x3F80) + v : (current & 0x7F) + v * 128;
        nrpn_ = -1;
        return;
    } else {
        // Other controllers carry seven bits only, so the low part is zero. A value of 127 gives
        // 16256, which is exactly full scale.
        value = v * 128;
    }
    // A 14-bit pair can reach 127 × 128 + 127 = 16383; clamping to 16256 keeps x at 1.0 or below.
    value = std::min(value, full_scale);
    const float x = static_cast<float>(value) / static_cast<float>(full_scale);
    if (parent) parent->controller_lists.dispatch(time, n, rpn_, nrpn_, x);

    // Data entry reports the selected parameter instead of the plain controller, with RPN taking
    // precedence over NRPN.
    std::int32_t code = controller_code_cc + n;
    if (n == ControllerLists::data_entry) {
        if (rpn_ >= 0) code = controller_code_rpn + rpn_;
        else if (nrpn_ >= 0) code = controller_code_nrpn + nrpn_;
    }
    if (parent && parent->controller_codes) parent->controller_codes->on_midi_controller(time, code, x);
}

void ug_midi_automator::send_cc(std::uint32_t time, int controller, int value) {
    // A negative channel ("All") sends on the first channel, status 0xB0.
    const int channel = midi_in.channel < 0 ? 0 : midi_in.channel;
    midi_out.SendMidi(time, static_cast<std::uint32_t>(0xB0 + channel) | (static_cast<std::uint32_t>(controller & 0x7F) << 8) |
                                (static_cast<std::uint32_t>(value & 0x7F) << 16));
}

void ug_midi_automator::send_controller(std::uint32_t time, int id, int number, float x) {
    // A negative id means no controller is assigned.
    if (id < 0 || !has_connection(midi_out) || !(flags & UGF_OPEN)) return;
    // Never out of time order.
    if (time < last_sent_ || time < clock) return;
    last_sent_ = time;
    // 101 and 99 are the RPN and NRPN select controllers. The number goes out high half first,
    // then low half on id - 1; for 300 that is 2 and then 44. The value then follows on data
    // entry.
    if (id == 99 || id == 101) {
        send_cc(time, id, (number >> 7) & 0x7F);
        send_cc(time, id - 1, number & 0x7F);
        id = ControllerLists::data_entry;
    }
    // Rounded to the nearest step. For example, x = 0.5 gives 8128.5 and then 8128, which goes out
    // as a high byte of 63 and a low byte of 64.
    const int value14 = static_cast<int>(std::clamp(x, 0.0f, 1.0f) * static_cast<float>(full_scale) + 0.5f);
    send_cc(time, id, (value14 >> 7) & 0x7F);
    // Only controllers below 32 have a low-byte partner at id + 32.
    if (id < 32) send_cc(time, id + 32, value14 & 0x7F);
    midi_out.pin->TransmitState(time, ST_STATIC);
}

void ug_midi_automator::send_for_parameter(std::uint32_t time, float x, std::int32_t code, int program_change_flag) {
    // Resends caused by a program change go out only when Send All On Patch Change is set.
    if (program_change_flag && !send_all_on_patch_change) return;
    // The top byte of code picks the kind: 2 is a CC numbered by the low byte, 3 an RPN and 4 an
    // NRPN, each numbered by the low 14 bits. Any other kind is ignored.
    switch (code >> 24) {
        case 2: send_controller(time, code & 0xFF, 0, x); break;
        case 3: send_controller(time, 101, code & 0x3FFF, x); break;
        case 4: send_controller(time, 99, code & 0x3FFF, x); break;
        default: break;
    }
}

ug_midi_automator_out::ug_midi_automator_out() = default;

void ug_midi_automator_out::ListInterface(InterfaceList& list) {
    list.emplace_back(&channel, "Channel", DR_IN, PT_ENUM, "0", channel_list, PF_VOICE_INPUT | PF_FLAG_002,
                      "MIDI Channel selection");
    list.emplace_back(&hidden_in, "Hidden Input", DR_IN, PT_MIDI, "0", "", 0, "");
    list.emplace_back(&midi_out, "MIDI Out", DR_OUT, PT_MIDI, "", "", 0, "");
    list.emplace_back(&hidden_out, "Hidden Output", DR_OUT, PT_MIDI, "0", "", PF_FLAG_100, "");
}

void ug_midi_automator_out::Open() {
    // Only sleeps: it reads nothing from hidden_in and sends nothing on midi_out.
    SetProcessFunction(&ug_base::SleepCheck);
    ug_base::Open();
}

}  // namespace tf
