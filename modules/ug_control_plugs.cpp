/*
 * Carries values set on the panel into the engine and measures audio inputs for the panel to show.
 * SetupPlugs sizes a per-plug output store and one Mean for each audio input. Open loads the
 * document's pin texts into the outputs and marks them static. After that, process_all writes the
 * held audio output values each block and updates the means. The editor thread hands values in
 * through post_value, which arrives on the audio thread as OnUiNotify, and reads means back
 * through take_changed_mean by way of each Mean's atomic flag and value.
 */
#include "modules/ug_control_plugs.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "document/cug.h"
#include "document/engine_pins.h"
#include "engine/module_registration.h"
#include "engine/samp_block.h"
#include "engine/uplug.h"

namespace tf {

namespace {
ModuleClassRegistration<ug_control_plugs> control_plugs_registration("Control Plugs");
}  // namespace

ug_control_plugs::ug_control_plugs() { flags |= UGF_NEVER_SUSPEND; }

void ug_control_plugs::ListInterface(InterfaceList& list) {
    // The user's pins all stand on this one declaration; each brings its own
    // name, direction and type, and the engine makes one pin per user pin.
    list.emplace_back(nullptr, "Input", DR_IN, PT_AUDIO, "0", "", PF_FLAG_040 | PF_NON_VOICE_INPUT, "");
}

void ug_control_plugs::SetupPlugs() {
    ug_base::SetupPlugs();
    // Non-audio pins keep their value in plug storage, which set_output later writes through
    // As<T>().
    for (int i = 0; i < PlugCount(); ++i) {
        UPlug* p = GetPlug(i);
        if (p->data_type != PT_AUDIO) p->PrepareStorage(0);
    }
    mean_count_ = 0;
    for (int i = 0; i < PlugCount(); ++i)
        if (GetPlug(i)->data_type == PT_AUDIO && GetPlug(i)->direction == DR_IN) ++mean_count_;
    // There is one Mean per audio input, and each remembers its plug index, so process_all and
    // take_changed_mean pass over every other pin.
    means_ = std::make_unique<Mean[]>(static_cast<std::size_t>(mean_count_));
    int k = 0;
    for (int i = 0; i < PlugCount(); ++i)
        if (GetPlug(i)->data_type == PT_AUDIO && GetPlug(i)->direction == DR_IN) means_[static_cast<std::size_t>(k++)].plug = i;
    // Indexed by plug number, so only the audio outputs' slots are read; they start at zero.
    audio_out_values_.assign(static_cast<std::size_t>(PlugCount()), 0.0f);
}

void ug_control_plugs::Open() {
    // The panel's values as the document holds them now (the engine is not
    // running yet, so the document's texts may be read).
    if (document_module) {
        for (const auto& pin : document_module->pins) {
            const int i = EnginePinIndex(*pin);
            // Document pins that map to no engine plug are skipped.
            if (i < 0 || i >= PlugCount()) continue;
            UPlug* p = GetPlug(i);
            if (p->direction == DR_OUT && p->data_type == PT_AUDIO)
                audio_out_values_[static_cast<std::size_t>(p->index())] =
                    std::strtof(pin->value_text.c_str(), nullptr) * VOLTS_TO_SAMPLE;
            else if (p->direction == DR_OUT && p->data_type != PT_MIDI)
                p->ApplyText(pin->value_text);
        }
    }
    ug_base::Open();
    SetProcessFunction(&ug_control_plugs::process_all);
    // Outputs change only when the panel sets them, so each is announced static from the start.
    for (int i = 0; i < PlugCount(); ++i)
        if (GetPlug(i)->direction == DR_OUT && GetPlug(i)->data_type != PT_MIDI) GetPlug(i)->TransmitState(clock, ST_STATIC);
}

void ug_control_plugs::process_all(int offset, int count) {
    for (int i = 0; i < PlugCount(); ++i) {
        UPlug* p = GetPlug(i);
        if (p->direction != DR_OUT || p->data_type != PT_AUDIO) continue;
        float* out = p->GetSamplePtr()->samples + offset;
        std::fill(out, out + count, audio_out_values_[static_cast<std::size_t>(i)]);
    }
    // Running means: each block adds its sum and keeps (1000 - n) thousandths
    // of the previous mean.
    for (int k = 0; k < mean_count_; ++k) {
        Mean& m = means_[static_cast<std::size_t>(k)];
        const USampBlock* in = GetPlug(m.plug)->GetSamplePtr();
        double sum = 0.0;
        if (in)
            for (int s = 0; s < count; ++s) sum += in->samples[offset + s];
        // Example: with a mean of 0, a block of 100 samples at 0.5 gives (50 + 900 × 0) × 0.001 =
        // 0.05. A steady input x settles on v = x, since v = (n·x + (1000 − n)·v) / 1000 solves to
        // that.
        m.value = static_cast<float>((sum + (1000.0 - count) * static_cast<double>(m.value)) * 0.001);
        if (std::abs(m.value - m.reported) >= MEAN_STEP) {
            m.reported = m.value;
            // The value is stored before the release store on changed, so an editor whose acquire
            // sees the flag also sees this value.
            m.shown.store(m.value, std::memory_order_relaxed);
            m.changed.store(true, std::memory_order_release);
        }
    }
}

bool ug_control_plugs::take_changed_mean(int index, float& mean) {
    for (int k = 0; k < mean_count_; ++k) {
        Mean& m = means_[static_cast<std::size_t>(k)];
        if (m.plug != index) continue;
        // The exchange clears the flag, so each change is taken once; a pin without a Mean falls
        // through and returns false.
        if (!m.changed.exchange(false, std::memory_order_acquire)) return false;
        mean = m.shown.load(std::memory_order_relaxed);
        return true;
    }
    return false;
}

void ug_control_plugs::post_value(int index, float value) {
    // The float's bits travel inside the notify's integer, and OnUiNotify turns them back into a
    // float.
    PostUiNotify(CODE_VALUE + index, std::bit_cast<std::int32_t>(value));
}

void ug_control_plugs::set_output(UPlug& plug, float value) {
    switch (plug.data_type) {
        // Audio outputs are held scaled here and written out by process_all from the next block
        // on.
        case PT_AUDIO: audio_out_values_[static_cast<std::size_t>(plug.index())] = value * VOLTS_TO_SAMPLE; break;
        case PT_FLOAT: *plug.As<float>() = value; break;
        case PT_DOUBLE: *plug.As<double>() = value; break;
        // The cast drops any fraction of the value.
        case PT_ENUM: *plug.As<std::int16_t>() = static_cast<std::int16_t>(value); break;
        case PT_BOOL: *plug.As<bool>() = value != 0.0f; break;
        default: return;  // texts and MIDI do not come this way
    }
    // Parameter pins are written but not announced.
    if (plug.direction == DR_OUT) plug.TransmitState(clock, ST_STATIC);
}

void ug_control_plugs::OnUiNotify(int code, std::int32_t value) {
    const int index = code - CODE_VALUE;
    // Example: code 103 addresses pin 3; codes below 100 or past the last pin go to the base.
    if (index < 0 || index >= PlugCount()) {
        ug_base::OnUiNotify(code, value);
        return;
    }
    UPlug* p = GetPlug(index);
    // Values addressed to input pins are dropped.
    if (p->direction == DR_OUT || p->direction == DR_PARAMETER) set_output(*p, std::bit_cast<float>(value));
}

}  // namespace tf
