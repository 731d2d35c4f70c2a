#pragma once
// "Feedback Delay": lets a signal loop back by delaying it exactly one engine
// block. It is two units: the input side takes "Audio In" and copies it into
// the block of the output side, which owns "Audio Out" and "Delay Time Out"
// and has no inputs, so it sorts as a source and the graph sees no cycle.
// Modules fed by the output side run before the input side, so they read
// what it copied one block earlier.
//
// The input side makes its partner when the graph builder places it (its
// output pins redirect to the partner's), and the two are marked, tagged,
// cloned, opened and destroyed together.

#include <cstdint>

#include "engine/ug_base.h"
#include "modules/ug_midi_device.h"

namespace tf {

class ug_container;
class ug_feedback_delay_out;

class ug_feedback_delay : public ug_midi_device {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_feedback_delay>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    void OnPlugStateChange(std::uint32_t time, UConnection* connection, int state) override;
    void MarkDownstream() override;
    void MarkUpstream() override;
    void TagDownstream(int tag) override;
    void TagUpstream(int tag) override;
    void CloneConnections(ug_base* clone_of, const std::vector<std::pair<ug_base*, ug_base*>>& clone_map) override;

    // Build time: makes the output side in `owner`'s voice list and sends
    // this side's output pins there.
    void MakePartner(ug_container& owner);
    // Build time: pairs this side with `out` (made here, or the clone of the partner).
    void LinkPartner(ug_feedback_delay_out* out);
    ug_feedback_delay_out* partner() const { return partner_; }

private:
    void process_copy(int offset, int count);
    // Copies until a block has passed since "Audio In" stopped, then sleeps.
    void process_copy_then_sleep(int offset, int count);

    ug_feedback_delay_out* partner_ = nullptr;
    float* audio_in_ = nullptr;
};

class ug_feedback_delay_out : public ug_base {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_feedback_delay_out>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // The partner's state changes arrive one block late as internal events.
    void HandleEvent(ug_event* e) override;
    void MarkDownstream() override;
    void MarkUpstream() override;
    void TagDownstream(int tag) override;
    void TagUpstream(int tag) override;
    void CloneConnections(ug_base* clone_of, const std::vector<std::pair<ug_base*, ug_base*>>& clone_map) override;

    ug_feedback_delay* partner() const { return partner_; }
    // The block the input side copies into. Audio thread.
    float* audio_out() const { return audio_out_; }

private:
    friend class ug_feedback_delay;
    void process_delay_time(int offset, int count);

    ug_feedback_delay* partner_ = nullptr;
    float* audio_out_ = nullptr;
    float* delay_time_out_ = nullptr;
};

}  // namespace tf
