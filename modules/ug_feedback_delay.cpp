/*
 * Registers the two-part feedback delay and installs a graph-build hook that gives every placed
 * input side its output partner. At run time the input side copies Audio In straight into the
 * partner's Audio Out buffer at the same offset. It also forwards each state change of Audio In to
 * the partner as an internal event one block later, and the partner sends it on from Audio Out.
 * Marks, tags and clone links pass between the sides through the templates below. The output side
 * writes the fixed delay time until its sleep countdown runs out.
 */
#include "modules/ug_feedback_delay.h"

#include <algorithm>
#include <string>

#include "engine/audio_master.h"
#include "engine/graph_builder.h"
#include "engine/module_registration.h"
#include "engine/ug_container.h"

namespace tf {

namespace {
ModuleClassRegistration<ug_feedback_delay> ug_feedback_delay_registration("Feedback Delay");

const bool partner_hook_installed = [] {
    graph_build_hooks().module_placed = [](ug_base& module, ug_container& owner) {
        // Only input sides react here; their output partners are created at this point.
        if (auto* input_side = dynamic_cast<ug_feedback_delay*>(&module)) input_side->MakePartner(owner);
    };
    return true;
}();

constexpr const char* AUDIO_OUT = "Audio Out";
constexpr const char* DELAY_TIME_OUT = "Delay Time Out";
constexpr const char* DELAY_TIME_HELP = "The delay in milliseconds that this module adds to the signal (OUTPUT ONLY).";

// Voice marks and tags that reach one side reach the other: the pair is one
// module to the voice analysis. A side passes a mark on only when its own
// step (`base_step`) has just given it the mark, so the two never bounce it.
template <class BaseStep, class PassOn>
void PassMark(const ug_base& self, std::uint32_t flag, BaseStep base_step, PassOn pass_on) {
    // Trace: this side's step sets the flag and calls the partner. The partner's step sets its own
    // flag and calls back here, where the flag was already set, so the chain ends after two calls.
    const bool had = (self.flags & flag) != 0;
    base_step();
    if (!had && (self.flags & flag)) pass_on();
}

template <class BaseStep, class PassOn>
void PassTag(const ug_base& self, BaseStep base_step, PassOn pass_on) {
    // A tag passes on any change; the call back to the first side ends once its base step leaves
    // its tag unchanged.
    const std::int32_t before = self.voice_tag;
    base_step();
    if (self.voice_tag != before) pass_on();
}

template <class Wanted>
Wanted* CloneOf(const ug_base* original, const std::vector<std::pair<ug_base*, ug_base*>>& clone_map) {
    // A linear search of the build's original-to-copy pairs; it returns null when the original was
    // not cloned or is of another type.
    for (const auto& [from, copy] : clone_map)
        if (from == original) return dynamic_cast<Wanted*>(copy);
    return nullptr;
}
}  // namespace

// --- Input side ------------------------------------------------------------------

void ug_feedback_delay::ListInterface(InterfaceList& list) {
    list.emplace_back(nullptr, "Audio In", DR_IN, PT_AUDIO, "0", "", PF_NON_VOICE_INPUT, "", &audio_in_);
    list.emplace_back(nullptr, AUDIO_OUT, DR_OUT, PT_AUDIO, "5", "", 0, "");
    list.emplace_back(nullptr, DELAY_TIME_OUT, DR_OUT, PT_AUDIO, "5", "", 0, DELAY_TIME_HELP);
}

void ug_feedback_delay::MakePartner(ug_container& owner) {
    // A second placement keeps the first partner.
    if (partner_) return;
    auto made = std::make_unique<ug_feedback_delay_out>();
    ug_feedback_delay_out* out = made.get();
    owner.AddHiddenModule(std::move(made));
    // The hidden side takes this side's program scope and name.
    out->program_scope = program_scope;
    out->SetDocumentModule(nullptr, std::string(GetName()));
    LinkPartner(out);
}

void ug_feedback_delay::LinkPartner(ug_feedback_delay_out* out) {
    partner_ = out;
    out->partner_ = this;
    // Wires from this side's outputs start at the partner's pins of the same name.
    for (const char* name : {AUDIO_OUT, DELAY_TIME_OUT}) {
        UPlug* mine = GetPlugByName(name);
        UPlug* theirs = out->GetPlugByName(name);
        // Redirected pins make wires drawn from this side start at the partner, whose buffers the
        // outputs write.
        if (mine && theirs) mine->redirect = theirs;
    }
}

void ug_feedback_delay::Open() {
    ug_midi_device::Open();  // asleep until "Audio In" announces its state
    // With no stream set, Audio In reads the master's silent block, so the copy writes zeros.
    if (!audio_in_) audio_in_ = master->silent_block()->samples;
}

void ug_feedback_delay::OnPlugStateChange(std::uint32_t time, UConnection* connection, int state) {
    if (connection->to->stream_pointer != &audio_in_) return;
    // The partner learns the state one block later, when the copied samples reach its output.
    if (partner_) partner_->AddEvent(time + static_cast<std::uint32_t>(block_size()), UET_MODULE_INTERNAL, state);
    if (state == ST_RUN) {
        SetProcessFunction(&ug_feedback_delay::process_copy);
        return;
    }
    // Any state other than ST_RUN copies for one more sleep countdown, so the last samples still
    // reach the partner before the module sleeps.
    ResetSleepCountdown();
    SetProcessFunction(&ug_feedback_delay::process_copy_then_sleep);
}

void ug_feedback_delay::process_copy(int offset, int count) {
    // Skips the copy until the partner exists and has its Audio Out buffer.
    if (!partner_ || !partner_->audio_out()) return;
    std::copy_n(audio_in_ + offset, count, partner_->audio_out() + offset);
}

void ug_feedback_delay::process_copy_then_sleep(int offset, int count) {
    process_copy(offset, count);
    sleep_countdown -= count;
    if (sleep_countdown <= 0) SetProcessFunction(&ug_base::SleepCheck);
}

void ug_feedback_delay::MarkDownstream() {
    PassMark(*this, UGF_MARKED_DOWN, [this] { ug_base::MarkDownstream(); }, [this] {
        if (partner_) partner_->MarkDownstream();
    });
}
void ug_feedback_delay::MarkUpstream() {
    PassMark(*this, UGF_MARKED_UP, [this] { ug_base::MarkUpstream(); }, [this] {
        if (partner_) partner_->MarkUpstream();
    });
}
void ug_feedback_delay::TagDownstream(int tag) {
    PassTag(*this, [this, tag] { ug_base::TagDownstream(tag); }, [this, tag] {
        if (partner_) partner_->TagDownstream(tag);
    });
}
void ug_feedback_delay::TagUpstream(int tag) {
    PassTag(*this, [this, tag] { ug_base::TagUpstream(tag); }, [this, tag] {
        if (partner_) partner_->TagUpstream(tag);
    });
}

void ug_feedback_delay::CloneConnections(ug_base* clone_of,
                                         const std::vector<std::pair<ug_base*, ug_base*>>& clone_map) {
    ug_base::CloneConnections(clone_of, clone_map);
    const auto* original = dynamic_cast<const ug_feedback_delay*>(clone_of);
    // Both sides try to relink after cloning. Whichever finds the other's clone in the map links
    // the pair, and a second link sets the same pointers and redirects.
    if (!original || !original->partner_) return;
    if (auto* out = CloneOf<ug_feedback_delay_out>(original->partner_, clone_map)) LinkPartner(out);
}

// --- Output side -----------------------------------------------------------------

void ug_feedback_delay_out::ListInterface(InterfaceList& list) {
    list.emplace_back(nullptr, AUDIO_OUT, DR_OUT, PT_AUDIO, "5", "", 0, "", &audio_out_);
    list.emplace_back(nullptr, DELAY_TIME_OUT, DR_OUT, PT_AUDIO, "5", "", 0, DELAY_TIME_HELP, &delay_time_out_);
}

void ug_feedback_delay_out::Open() {
    SetProcessFunction(&ug_feedback_delay_out::process_delay_time);
    ug_base::Open();
    // Delay Time Out never changes, so it is reported static from time 0.
    if (UPlug* delay_time = GetPlugByName(DELAY_TIME_OUT)) delay_time->TransmitState(0, ST_STATIC);
}

void ug_feedback_delay_out::HandleEvent(ug_event* e) {
    if (e->type != UET_MODULE_INTERNAL) {
        ug_base::HandleEvent(e);
        return;
    }
    // value1 holds the state the input side saw on Audio In, sent on at the event's time.
    if (UPlug* out = GetPlugByName(AUDIO_OUT)) out->TransmitState(e->time, e->value1);
}

void ug_feedback_delay_out::process_delay_time(int offset, int count) {
    // Signal units: 1.0 is 10 V, so the voltage reads the delay in milliseconds.
    const float ms = static_cast<float>(block_size()) / sample_rate() * 100.0f;
    if (delay_time_out_) std::fill_n(delay_time_out_ + offset, count, ms);
    sleep_countdown -= count;
    // Writes the constant until the sleep countdown runs out.
    if (sleep_countdown <= 0) SetProcessFunction(&ug_base::SleepCheck);
}

void ug_feedback_delay_out::MarkDownstream() {
    PassMark(*this, UGF_MARKED_DOWN, [this] { ug_base::MarkDownstream(); }, [this] {
        if (partner_) partner_->MarkDownstream();
    });
}
void ug_feedback_delay_out::MarkUpstream() {
    PassMark(*this, UGF_MARKED_UP, [this] { ug_base::MarkUpstream(); }, [this] {
        if (partner_) partner_->MarkUpstream();
    });
}
void ug_feedback_delay_out::TagDownstream(int tag) {
    PassTag(*this, [this, tag] { ug_base::TagDownstream(tag); }, [this, tag] {
        if (partner_) partner_->TagDownstream(tag);
    });
}
void ug_feedback_delay_out::TagUpstream(int tag) {
    PassTag(*this, [this, tag] { ug_base::TagUpstream(tag); }, [this, tag] {
        if (partner_) partner_->TagUpstream(tag);
    });
}

void ug_feedback_delay_out::CloneConnections(ug_base* clone_of,
                                             const std::vector<std::pair<ug_base*, ug_base*>>& clone_map) {
    ug_base::CloneConnections(clone_of, clone_map);
    const auto* original = dynamic_cast<const ug_feedback_delay_out*>(clone_of);
    if (!original || !original->partner_) return;
    // Here the input clone is linked to this side, the reverse of the input side's call.
    if (auto* in = CloneOf<ug_feedback_delay>(original->partner_, clone_map)) in->LinkPartner(this);
}

}  // namespace tf
