#include "host/ug_vst_out.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/audio_master.h"
#include "engine/module_registration.h"
#include "host/vst_io_link.h"

namespace tf {

namespace {
ModuleClassRegistration<ug_vst_out> ug_vst_out_registration("VST Output");
}  // namespace

ug_vst_out::ug_vst_out() { flags |= UGF_VOICE_BOUNDARY; }

void ug_vst_out::ListInterface(InterfaceList& list) {
    list.emplace_back(&midi_in, "MIDI In", DR_IN, PT_MIDI, "0", "", 0, "");
    list.emplace_back(nullptr, "Audio", DR_IN, PT_AUDIO, "", "", PF_AUTO_DUPLICATE | PF_FLAG_040 | PF_NON_VOICE_INPUT,
                      "");
}

void ug_vst_out::Open() {
    if (link_) link_->attach_output(this);
    midi_queue_.clear();
    midi_queue_.reserve(midi_queue_capacity);  // the audio thread never allocates for it
    dropped_midi_ = 0;
    ug_base::Open();
    channel_pointers.assign(static_cast<std::size_t>(std::max(0, PlugCount() - 1)), nullptr);
    sources_.assign(channel_pointers.size(), nullptr);
    silence_owed_ = 0;
    SetProcessFunction(&ug_vst_out::process_choose_mode);
}

void ug_vst_out::Close() {
    if (link_) link_->attach_output(nullptr);
    ug_base::Close();
}

void ug_vst_out::TakeHostPointers(float* const* channels, int available) {
    silence_owed_ = 0;  // owed to the last block's channels, which were paid
    for (std::size_t k = 0; k < channel_pointers.size(); ++k)
        channel_pointers[k] = channels && static_cast<int>(k) < available ? channels[k] : nullptr;
}

void ug_vst_out::ProcessMidi(std::uint32_t time, std::uint32_t message) {
    if (midi_queue_.size() < midi_queue_capacity) midi_queue_.push_back({time, message});
    else ++dropped_midi_;
}

void ug_vst_out::DropSentMidi(std::size_t consumed) {
    consumed = std::min(consumed, midi_queue_.size());
    midi_queue_.erase(midi_queue_.begin(), midi_queue_.begin() + static_cast<std::ptrdiff_t>(consumed));
}

void ug_vst_out::process_choose_mode(int offset, int count) {
    // The wires and their blocks stay as they are while the engine runs.
    for (std::size_t k = 0; k < sources_.size(); ++k) sources_[k] = GetSamplePtr(plugs[k + 1].get())->samples;
    // The mode is fixed for as long as the engine runs, even when the host
    // switches between its two process calls later.
    if (!link_ || link_->replacing_output()) {
        choose_copy_routine(offset);
        (this->*process_function)(offset, count);
    } else {
        SetProcessFunction(&ug_vst_out::process_add_out);
        process_add_out(offset, count);
    }
}

void ug_vst_out::process_copy_out(int offset, int count) {
    if (count <= 0) return;
    for (std::size_t k = 0; k < channel_pointers.size(); ++k) {
        float*& to = channel_pointers[k];
        if (!to) continue;
        // An idle channel's silence is written by the C library's widest clear.
        if (holds_silence(k, offset)) {
            std::memset(to, 0, static_cast<std::size_t>(count) * sizeof(float));
        } else {
            const float* from = sources_[k] + offset;
            std::copy(from, from + count, to);
        }
        to += count;
    }
}

void ug_vst_out::OnPlugStateChange(std::uint32_t time, UConnection* connection, int state) {
    ug_midi_device::OnPlugStateChange(time, connection, state);
    if (process_function == static_cast<ProcessFunction>(&ug_vst_out::process_copy_out) ||
        process_function == static_cast<ProcessFunction>(&ug_vst_out::process_silence_out))
        choose_copy_routine(static_cast<int>(clock - master->block_start));
}

void ug_vst_out::choose_copy_routine(int at) {
    pay_silence();  // what follows writes after it
    // The sample the new routine starts at, within the block (a stretch
    // that starts at the block's end reads its last sample).
    at = std::clamp(at, 0, master->block_size - 1);
    bool silent = true;
    for (std::size_t k = 0; k < sources_.size() && silent; ++k) silent = holds_silence(k, at);
    if (silent) SetProcessFunction(&ug_vst_out::process_silence_out);
    else SetProcessFunction(&ug_vst_out::process_copy_out);
}

bool ug_vst_out::holds_silence(std::size_t k, int at) const {
    // A source that does not run holds one value from `at` on.
    return plugs[k + 1]->state != ST_RUN && std::bit_cast<std::uint32_t>(sources_[k][at]) == 0;
}

void ug_vst_out::process_silence_out(int, int count) {
    if (count > 0) silence_owed_ += count;
}

void ug_vst_out::pay_silence() {
    if (silence_owed_ == 0) return;
    for (float*& to : channel_pointers) {
        if (!to) continue;
        std::memset(to, 0, static_cast<std::size_t>(silence_owed_) * sizeof(float));
        to += silence_owed_;
    }
    silence_owed_ = 0;
}

void ug_vst_out::process_add_out(int offset, int count) {
    for (std::size_t k = 0; k < channel_pointers.size(); ++k) {
        float*& to = channel_pointers[k];
        if (!to) continue;
        const float* from = sources_[k] + offset;
        for (int i = 0; i < count; ++i) to[i] += from[i];
        to += count;
    }
}

}  // namespace tf
