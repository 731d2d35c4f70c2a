#pragma once
// "VST Output": the patch's audio leaves for the host's output channels here
// (written over them or added to them, as the host asked on the first block
// after a start), and MIDI that reaches "MIDI In" is queued for the host.

#include <cstdint>
#include <vector>

#include "modules/ug_midi_device.h"

namespace tf {

class VstIoLink;

struct VstMidiOutEntry {
    std::uint32_t time = 0;
    std::uint32_t message = 0;
};

class ug_vst_out : public ug_midi_device {
public:
    // Entries the queue holds without allocating; later ones in one host
    // block are dropped and counted.
    static constexpr std::size_t midi_queue_capacity = 4096;

    ug_vst_out();
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_vst_out>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    void Close() override;
    void ProcessMidi(std::uint32_t time, std::uint32_t message) override;
    void OnPlugStateChange(std::uint32_t time, UConnection* connection, int state) override;

    void SetLink(VstIoLink* link) { link_ = link; }
    // Audio thread: as ug_vst_in::TakeHostPointers; missing channels are not written.
    void TakeHostPointers(float* const* channels, int available);
    // Audio thread, after the engine rendered a host block: the silence the
    // block still owes the host's channels is written now.
    void FinishHostBlock() { pay_silence(); }
    int ChannelCount() const { return static_cast<int>(channel_pointers.size()); }

    // The outgoing MIDI queue, read by the effect from its own cursor on.
    // Audio thread.
    const std::vector<VstMidiOutEntry>& midi_queue() const { return midi_queue_; }
    // Forgets the first `consumed` entries; the rest move to the front.
    void DropSentMidi(std::size_t consumed);
    std::size_t dropped_midi() const { return dropped_midi_; }

    // The first stretch after Open picks copy-out or add-out from the effect's mode.
    void process_choose_mode(int offset, int count);
    void process_copy_out(int offset, int count);
    // Copy-out while every channel's source holds silence (an idle patch):
    // the samples are owed and cleared at once, one clear per channel for
    // the whole silent part of a host block.
    void process_silence_out(int offset, int count);
    void process_add_out(int offset, int count);

    std::vector<float*> channel_pointers;

private:
    // Copy-out only: the silence routine while every source holds 0 from
    // sample `at` of the block on, else the general copy. Pays what
    // silence is owed first.
    void choose_copy_routine(int at);
    // Channel k's source does not run and holds +0 at sample `at` of the block.
    bool holds_silence(std::size_t k, int at) const;
    void pay_silence();

    VstIoLink* link_ = nullptr;
    std::vector<const float*> sources_;  // each channel's samples, taken on the first stretch
    std::vector<VstMidiOutEntry> midi_queue_;
    std::size_t dropped_midi_ = 0;
    int silence_owed_ = 0;  // samples of silence not yet written to the channels
};

}  // namespace tf
