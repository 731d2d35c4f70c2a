#include "modules/ug_delay.h"

#include <algorithm>
#include <cmath>

#include "engine/audio_master.h"
#include "engine/module_registration.h"

namespace tf {

namespace {
ModuleClassRegistration<ug_delay> delay_registration("Delay");
ModuleClassRegistration<ug_delay2> delay2_registration("Delay2");
// Old patches name a delay line by the retired adder's type.
ModuleClassRegistration<ug_delay> retired_adder_registration("MIDI Adder(obsolete)");

// Output below this is silence: it flushes values too small for single
// precision to zero before they circulate in the feedback loop. A compare,
// not adding and taking away 1e-18: that rounding has fixed points (half of
// its smallest step rounds up to the step again), so a feedback tail would
// settle on a tiny constant and the line would never fall asleep.
constexpr float SILENCE_FLOOR = 1e-18f;
}  // namespace

void ug_delay::ListPins(InterfaceList& list, const char* modulation_default, const char* modulation_range,
                        const char* modulation_help, const char* delay_time_default) {
    list.emplace_back(nullptr, "Signal In", DR_IN, PT_AUDIO, "0", "", PF_NON_VOICE_INPUT, "", &signal_in_);
    list.emplace_back(nullptr, "Modulation", DR_IN, PT_AUDIO, modulation_default, modulation_range, PF_VOICE_INPUT,
                      modulation_help, &modulation_);
    list.emplace_back(nullptr, "Signal Out", DR_OUT, PT_AUDIO, "0", "", 0, "", &signal_out_);
    list.emplace_back(&delay_time_, "Delay Time (secs)", DR_PARAMETER, PT_FLOAT, delay_time_default, "", 0,
                      "Max delay time in Seconds. Limited to maximum 10s.");
    list.emplace_back(&interpolate_, "Interpolate Output", DR_PARAMETER, PT_BOOL, "0", "", 0,
                      "Provides smoother modulation of delay time, but increases CPU load");
    list.emplace_back(nullptr, "Feedback", DR_IN, PT_AUDIO, "0", "10,0,10,0", PF_VOICE_INPUT, "", &feedback_in_);
}

void ug_delay::ListInterface(InterfaceList& list) {
    ListPins(list, "5", "5,-5,5,-5", "Varies the delay time dynamically ( -5V to +5V )", "0.25");
}

void ug_delay2::ListInterface(InterfaceList& list) {
    ListPins(list, "10", "10,0,10,0", "Varies the delay time dynamically ( 0 to 10V )", "1.0");
}

void ug_delay::FindPins() {
    for (auto& p : plugs) {
        UPlug* pin = p.get();
        if (pin->stream_pointer == &signal_in_) signal_in_pin_ = pin;
        else if (pin->stream_pointer == &modulation_) modulation_pin_ = pin;
        else if (pin->stream_pointer == &feedback_in_) feedback_pin_ = pin;
        else if (pin->stream_pointer == &signal_out_) signal_out_pin_ = pin;
    }
}

void ug_delay::Open() {
    FindPins();
    ug_base::Open();
    // An input an old patch lacks reads silence.
    for (float** input : {&signal_in_, &modulation_, &feedback_in_})
        if (!*input) *input = master->silent_block()->samples;
    if (buffer_.empty()) {
        // The longest line this rate allows, once: a later delay time only
        // uses part of it, so the audio thread never allocates.
        buffer_.assign(static_cast<std::size_t>(MaxDelayBufferLength(sample_rate())), 0.0f);
        ResizeBuffer();
    }
    if (!signal_out_) return;  // an old patch without the output: nothing to compute
    sleep_countdown = length_;
    ChooseRoutine();
    if (signal_out_pin_) signal_out_pin_->TransmitState(clock, ST_RUN);
}

void ug_delay::Resume() {
    ug_base::Resume();
    // The base counts one block; the line needs a whole length of silence.
    if (sleep_countdown > 0) sleep_countdown = length_;
}

void ug_delay::ResizeBuffer() {
    const auto wanted = static_cast<std::size_t>(DelayBufferLength(sample_rate(), delay_time_));
    if (buffer_.size() < wanted) buffer_.assign(wanted, 0.0f);  // only before Open has reserved the line
    length_ = static_cast<std::int32_t>(wanted);
    std::fill_n(buffer_.begin(), wanted, 0.0f);
    write_index_ = 0;
}

void ug_delay::SetReadPosition(float modulation) {
    const DelayReadPosition p = DelayReadPositionOf(centre_, modulation, length_);
    read_offset_ = p.offset;
    fraction_ = p.fraction;
}

void ug_delay::OnPlugStateChange(std::uint32_t time, UConnection* connection, int) {
    const UPlug* pin = connection->to;
    if (pin->variable == &delay_time_) {
        ResizeBuffer();
        SetReadPosition(modulation_pin_ ? GetValue(modulation_pin_) : centre_);
        return;
    }
    if (pin == feedback_pin_) feedback_ = GetValue(pin);
    if (pin == modulation_pin_) SetReadPosition(GetValue(pin));
    if (pin == signal_in_pin_) {
        sleep_countdown = length_;
        if (signal_out_pin_) signal_out_pin_->TransmitState(time, ST_RUN);
    }
    if (signal_out_) ChooseRoutine();
}

void ug_delay::ChooseRoutine() {
    using Routine = void (ug_delay::*)(int, int);
    // [interpolate][modulation runs][feedback runs]
    static constexpr Routine routines[2][2][2] = {
        {{&ug_delay::process_line<false, false, false>, &ug_delay::process_line<false, false, true>},
         {&ug_delay::process_line<false, true, false>, &ug_delay::process_line<false, true, true>}},
        {{&ug_delay::process_line<true, false, false>, &ug_delay::process_line<true, false, true>},
         {&ug_delay::process_line<true, true, false>, &ug_delay::process_line<true, true, true>}},
    };
    const bool modulation_runs = modulation_pin_ && modulation_pin_->state == ST_RUN;
    const bool feedback_runs = feedback_pin_ && feedback_pin_->state == ST_RUN;
    const Routine chosen = routines[interpolate_ ? 1 : 0][modulation_runs ? 1 : 0][feedback_runs ? 1 : 0];
    if (signal_in_pin_ && signal_in_pin_->state == ST_RUN) {
        SetProcessFunction(chosen);
        return;
    }
    saved_routine_ = static_cast<ProcessFunction>(chosen);
    SetProcessFunction(&ug_delay::process_tail_check);
}

template <bool interpolate, bool modulation_runs, bool feedback_runs>
void ug_delay::process_line(int offset, int count) {
    const float* in = signal_in_ + offset;
    const float* modulation = modulation_ + offset;
    const float* feedback = feedback_in_ + offset;
    float* out = signal_out_ + offset;
    float* line = buffer_.data();
    const std::int32_t length = length_;
    std::int32_t w = write_index_;
    std::int32_t d = read_offset_;
    float f = fraction_;
    float g = feedback_;
    float y = last_output_;
    for (int i = 0; i < count; ++i) {
        if constexpr (modulation_runs) {
            const DelayReadPosition p = DelayReadPositionOf(centre_, modulation[i], length);
            d = p.offset;
            f = p.fraction;
        }
        if constexpr (feedback_runs) g = feedback[i];
        line[w] = in[i] + g * y;
        // d lies in 1..length, so one wrap is enough; d == length reads the
        // sample just written (no delay).
        std::int32_t r = w + d;
        if (r >= length) r -= length;
        if constexpr (interpolate) {
            std::int32_t next = r + 1;
            if (next >= length) next = 0;
            y = (1.0f - f) * line[r] + f * line[next];
        } else {
            y = line[r];
        }
        y = std::fabs(y) < SILENCE_FLOOR ? 0.0f : y;
        out[i] = y;
        if (++w >= length) w = 0;
    }
    write_index_ = w;
    read_offset_ = d;
    fraction_ = f;
    last_output_ = y;
}

void ug_delay::process_tail_check(int offset, int count) {
    (this->*saved_routine_)(offset, count);
    const float* out = signal_out_ + offset;
    if (std::any_of(out, out + count, [](float v) { return v != 0.0f; })) {
        sleep_countdown = length_;
        return;
    }
    sleep_countdown -= count;
    if (sleep_countdown > 0) return;
    // Readers of the rest of this block find the silence the line now holds,
    // not what an earlier block left there.
    std::fill(signal_out_ + offset + count, signal_out_ + block_size(), 0.0f);
    if (signal_out_pin_) signal_out_pin_->TransmitState(clock + static_cast<std::uint32_t>(count), ST_STATIC);
    SetProcessFunction(&ug_base::SleepCheck);
}

}  // namespace tf
