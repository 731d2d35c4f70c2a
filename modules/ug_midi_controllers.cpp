/*
 * Converts incoming MIDI into six audio outputs: channel pressure, pitch bend and four selectable
 * controllers. Each message that changes an output calls RampTo. RampTo starts that output's
 * linear ramp from the current clock and switches processing to process_ramps. Once every ramp is
 * idle, process_ramps puts the module back on SleepCheck. Controller values are kept as 14 bits in
 * stored_ so both halves of a pair contribute.
 */
#include "modules/ug_midi_controllers.h"

#include <algorithm>

#include "engine/audio_master.h"
#include "engine/module_registration.h"
#include "modules/midi_controller_names.h"

namespace tf {

namespace {

ModuleClassRegistration<ug_midi_controllers> ug_midi_controllers_registration("Controllers");

// Ramp indices follow the order of out[] and of the output plugs starting at kAftertouch.
enum { kAftertouchRamp = 0, kBenderRamp = 1, kFirstControllerRamp = 2 };
// A controller's high byte of 127 with low bits 0 is full scale (10 V).
constexpr float kControllerScale = 1.0f / 16256.0f;

}  // namespace

void ug_midi_controllers::ListInterface(InterfaceList& list) {
    list.emplace_back(&midi_in, "MIDI In", DR_IN, PT_MIDI, "0", "", 0, "");
    list.emplace_back(&midi_in.channel, "Channel", DR_IN, PT_ENUM, "-1",
                      "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", PF_VOICE_INPUT | PF_FLAG_002, "MIDI Channel");
    // One default per Type pin, matching the initial contents of type.
    const char* defaults[kControllers] = {"1", "2", "3", "4"};
    for (int k = 0; k < kControllers; ++k)
        list.emplace_back(&type[static_cast<std::size_t>(k)], "Type", DR_IN, PT_ENUM, defaults[k], kMidiControllerList,
                          PF_VOICE_INPUT, "Choose which MIDI controller you want converted to a Voltage output");
    list.emplace_back(nullptr, "Aftertouch", DR_OUT, PT_AUDIO, "0", "", 0, "", &out[kAftertouchRamp]);
    list.emplace_back(nullptr, "Bender", DR_OUT, PT_AUDIO, "0", "", 0, "", &out[kBenderRamp]);
    for (int k = 0; k < kControllers; ++k)
        list.emplace_back(nullptr, "Controller", DR_OUT, PT_AUDIO, "0", "", 0, "",
                          &out[static_cast<std::size_t>(kFirstControllerRamp + k)]);
}

void ug_midi_controllers::Open() {
    ug_midi_device::Open();
    // At 44100 Hz this is 44100 / 60 = 735 samples, the header's default. The integer division
    // truncates.
    ramp_length_ = static_cast<int>(sample_rate()) / 60;
    for (int r = 0; r < kRamps; ++r) {
        ramps_[static_cast<std::size_t>(r)] = output_ramp(ramp_length_, output_ramp::LINEAR);
        // Plug kAftertouch + r pairs ramp 0 with plug 6 and the bender with plug 7. The
        // controllers start at plug 8, which matches the listing order: MIDI In, Channel, four
        // Types, then the outputs.
        ramps_[static_cast<std::size_t>(r)].Init(GetPlug(kAftertouch + r), &out[static_cast<std::size_t>(r)]);
    }
    // Cleared so a low-byte message arriving first combines with a zero high part.
    stored_.fill(0);
}

void ug_midi_controllers::Resume() {
    ug_midi_device::Resume();
    // Each ramp is told the block size again when processing resumes.
    for (output_ramp& r : ramps_) r.OnResume(block_size());
}

void ug_midi_controllers::RampTo(int ramp, float value) {
    ramps_[static_cast<std::size_t>(ramp)].Set(clock, value, ramp_length_);
    SetProcessFunction(&ug_midi_controllers::process_ramps);
}

void ug_midi_controllers::ProcessMidi(std::uint32_t, std::uint32_t message) {
    const std::uint32_t kind = message & 0xF0;
    const int d1 = static_cast<int>((message >> 8) & 0x7F);
    const int d2 = static_cast<int>((message >> 16) & 0x7F);
    switch (kind) {
        case 0xB0:
            for (int k = 0; k < kControllers; ++k) {
                const int chosen = type[static_cast<std::size_t>(k)];
                std::uint16_t& stored = stored_[static_cast<std::size_t>(k)];
                if (chosen < 0) continue;  // "<none>"
                // The chosen controller sets the high seven bits and keeps the low ones. For
                // example, CC 1 = 64 stores 8192, and a later CC 33 = 10 makes it 8202, about
                // 0.5046 on the output.
                if (d1 == chosen) {
                    stored = static_cast<std::uint16_t>(d2 * 128 + (stored & 0x7F));
                } else if (chosen < 32 && d1 == chosen + 32) {
                    stored = static_cast<std::uint16_t>((stored & ~0x7Fu) + static_cast<unsigned>(d2));
                } else {
                    continue;
                }
                // Two Type pins set to the same controller each ramp their own output from the
                // same message.
                RampTo(kFirstControllerRamp + k, static_cast<float>(stored) * kControllerScale);
            }
            break;
        // Pressure is in the first data byte, so 127 gives 1.0.
        case 0xD0: RampTo(kAftertouchRamp, static_cast<float>(d1) / 127.0f); break;
        // Bend is 14 bits, low seven bits first, centred at 8192. 8192 gives 0, 0 gives -1, and
        // 16383 gives about 0.99988.
        case 0xE0: RampTo(kBenderRamp, static_cast<float>(d1 + 128 * d2 - 8192) / 8192.0f); break;
        default: break;
    }
}

void ug_midi_controllers::process_ramps(int offset, int count) {
    for (output_ramp& r : ramps_) r.Run(clock, offset, count, block_size());
    // Returns to sleeping only when no ramp is still moving.
    if (std::all_of(ramps_.begin(), ramps_.end(), [](const output_ramp& r) { return r.idle(); }))
        SetProcessFunction(&ug_base::SleepCheck);
}

}  // namespace tf
