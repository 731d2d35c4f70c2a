/*
 * Connects the panel's envelope editor to the segment engine through a shape exchange that the
 * module shares with its clones. The installed sender converts the editor's points, offers the
 * shape and posts notification 7 to the module and to each clone along next_clone. On the audio
 * side, OnUiNotify then rereads the shape and keeps the running segment valid. ReadShape is where
 * a shape is taken and where the end and sustain segments followed by the base class are derived.
 */
#include "modules/ug_envelope_ms.h"

#include "document/self_drawing_controls.h"
#include "engine/audio_master.h"
#include "engine/module_registration.h"
#include "modules/envelope_edit_shape.h"

namespace tf {

namespace {
ModuleClassRegistration<ug_envelope_ms> ug_envelope_ms_registration("Multistage Env");

// An edited shape goes to the module (its voices share it) and every voice
// is told to take it.
[[maybe_unused]] const bool shape_sender_installed = [] {
    Ctl_Env_Edit::shape_sender() = [](Ctl_Env_Edit& editor) {
        auto* env = dynamic_cast<ug_envelope_ms*>(editor.dsp_unit);
        if (!env) return;
        env->PublishShape(envelope_shape_from_points(editor.points()));
        for (ug_base* m = env; m; m = m->next_clone) m->PostUiNotify(ug_envelope_ms::shape_changed_code, 0);
    };
    return true;
}();
}  // namespace

ug_envelope_ms::ug_envelope_ms() : exchange_(std::make_shared<EnvelopeShapeExchange>()) {
    // An empty shape is on offer from the start, so a Take before any edit finds one. An empty
    // shape gives end and sustain segment 0, and levels and steps of 0.
    exchange_->Offer({});
}

// The engine is stopped when modules go, so giving up the shape here is safe.
ug_envelope_ms::~ug_envelope_ms() { exchange_->Release(held_); }

// The clone is pointed at this module's exchange, so one publish reaches every voice.
std::unique_ptr<ug_base> ug_envelope_ms::Clone() {
    std::unique_ptr<ug_base> clone = ug_base::Clone();
    static_cast<ug_envelope_ms&>(*clone).exchange_ = exchange_;
    return clone;
}

void ug_envelope_ms::ListInterface(InterfaceList& list) {
    list.emplace_back(nullptr, "Gate", DR_IN, PT_AUDIO, "1", "", PF_VOICE_INPUT,
                      "Triggers the Attack phase when greater then 0 V ", &gate_ptr_);
    list.emplace_back(nullptr, "Overall Level", DR_IN, PT_AUDIO, "10", "", PF_VOICE_INPUT,
                      "Controls the overall output level.  Handy for adding Velocity sensitivity", &overall_ptr_);
    list.emplace_back(nullptr, "Signal Out", DR_OUT, PT_AUDIO, "0", "", 0, "", &out_ptr_);
    list.emplace_back(&ignore_program_change_, "Ignore Program Change", DR_PARAMETER, PT_BOOL, "0", "", 0,
                      "Prevents this control responding to patch changes from 'Patch Select' module");
}

void ug_envelope_ms::SetupPlugs() {
    ug_envelope_base::SetupPlugs();
    // Only the module the document makes (the document learns of it after
    // this): its voices, cloned later, share its exchange.
    const auto* editor = dynamic_cast<const Ctl_Env_Edit*>(document_module);
    if (editor && (!editor->dsp_unit || editor->dsp_unit == this)) PublishShape(envelope_shape_from_points(editor->points()));
}

void ug_envelope_ms::PublishShape(EnvelopeShape shape) { exchange_->Offer(std::move(shape)); }

void ug_envelope_ms::ReadShape() {
    shape_ = &exchange_->Take(held_);
    const int count = static_cast<int>(shape_->size());
    // end is the first end point, otherwise the last point; sustain is the last sustain point
    // before it, otherwise end. Example with kinds normal, sustain, sustain, end: end is 3 and
    // sustain is 2.
    int end = count > 0 ? count - 1 : 0;
    for (int i = 0; i < count; ++i)
        if ((*shape_)[static_cast<std::size_t>(i)].kind == EnvelopePoint::end) {
            end = i;
            break;
        }
    int sustain = end;
    for (int i = 0; i < end; ++i)
        if ((*shape_)[static_cast<std::size_t>(i)].kind == EnvelopePoint::sustain) sustain = i;
    end_segment_ = static_cast<std::int16_t>(end);
    sustain_segment_ = static_cast<std::int16_t>(sustain);
    segment_count_ = static_cast<std::int16_t>(count);
}

void ug_envelope_ms::SetupSegments() { ReadShape(); }

float ug_envelope_ms::FixedLevel(int segment) const {
    if (!shape_ || segment < 0 || segment >= static_cast<int>(shape_->size())) return 0.0f;
    return (*shape_)[static_cast<std::size_t>(segment)].level;
}

float ug_envelope_ms::StaticStep(int segment) const {
    if (!shape_ || segment < 0 || segment >= static_cast<int>(shape_->size())) return 0.0f;
    // Per-sample step from the shape's slope: 0.5 at 50000 Hz gives 0.00001.
    return (*shape_)[static_cast<std::size_t>(segment)].slope / sample_rate();
}

void ug_envelope_ms::OnUiNotify(int code, std::int32_t value) {
    if (code != shape_changed_code) {
        ug_envelope_base::OnUiNotify(code, value);
        return;
    }
    // Taken before the reread: true for a note holding at the sustain point, not moving and short
    // of the end.
    const bool was_holding = !moving() && current_segment_ == sustain_segment_ && current_segment_ < end_segment_;
    ReadShape();
    // A shorter shape can leave the segment past the new end, so it is clamped to the end.
    if (current_segment_ > end_segment_) current_segment_ = end_segment_;
    // The sustain point moved under a held note: go there at its slope, then hold again.
    if (was_holding && current_segment_ == sustain_segment_ && level() != FixedLevel(sustain_segment_))
        SetMoving(true);
    // Restarts unless the envelope sits at the end with level 0, so an idle voice stays idle.
    if (current_segment_ < end_segment_ || level() != 0.0f) StartSegment(clock);
}

}  // namespace tf
