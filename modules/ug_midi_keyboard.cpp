/*
 * Turns panel key notifications into note messages. OnUiNotify builds each message, adds it to
 * pending_ and switches processing to process_send. process_send sends everything pending at the
 * current clock and returns to sleeping.
 */
#include "modules/ug_midi_keyboard.h"

#include "engine/module_registration.h"

namespace tf {

namespace {
ModuleClassRegistration<ug_midi_keyboard> keyboard_registration("KeyBoard");

constexpr std::uint32_t kPressVelocity = 90;
constexpr std::uint32_t kReleaseVelocity = 64;
}  // namespace

void ug_midi_keyboard::ListInterface(InterfaceList& list) {
    // Here the value is the channel of the sent notes: label "1" is 0.
    list.emplace_back(&channel, "Channel", DR_IN, PT_ENUM, "0", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
                      PF_VOICE_INPUT | PF_FLAG_002, "MIDI Channel");
    list.emplace_back(&midi_out, "MIDI Out", DR_OUT, PT_MIDI, "", "", 0, "");
}

void ug_midi_keyboard::Open() {
    SetProcessFunction(&ug_base::SleepCheck);
    ug_base::Open();
    pending_count_ = 0;
}

void ug_midi_keyboard::OnUiNotify(int code, std::int32_t value) {
    if (code != kKeyDown && code != kKeyUp) return ug_base::OnUiNotify(code, value);
    // A negative channel falls back to 0, and masking keeps the status nibble within 0-15.
    const std::uint32_t ch = channel < 0 ? 0u : static_cast<std::uint32_t>(channel & 0x0F);
    const std::uint32_t key = static_cast<std::uint32_t>(value) & 0x7F;
    const std::uint32_t message = code == kKeyDown ? (0x90 | ch | key << 8 | kPressVelocity << 16)
                                                   : (0x80 | ch | key << 8 | kReleaseVelocity << 16);
    Wake();
    // Past capacity the message is lost and only counted in dropped_.
    if (pending_count_ < pending_.size()) pending_[pending_count_++] = message;
    else ++dropped_;
    SetProcessFunction(&ug_midi_keyboard::process_send);
}

void ug_midi_keyboard::process_send(int, int) {
    // All pending messages share one timestamp and go out in arrival order.
    for (std::size_t i = 0; i < pending_count_; ++i) midi_out.SendMidi(clock, pending_[i]);
    pending_count_ = 0;
    SetProcessFunction(&ug_base::SleepCheck);
}

}  // namespace tf
