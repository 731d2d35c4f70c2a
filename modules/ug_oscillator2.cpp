/*
 * Generates sine, triangle, saw, ramp and pulse waves read from wavetable bands chosen by pitch,
 * plus white and pink noise. The phase is a 32-bit unsigned accumulator that wraps once per cycle,
 * with the phase modulation folded in as an offset of −m. The increment comes from the pitch input
 * through an octave table or a kHz conversion. ChooseProcess builds a chain of routines by member
 * pointer: process_track_pitch when pitch runs, then outer_, inner_ and basic_, where basic_ is a
 * render instantiation picked by shape, pitch mode and PM. Plug state changes re-derive the cached
 * increment, pulse offset or phase and rebuild the chain. A silent band with nothing running
 * sleeps.
 */
#include "modules/ug_oscillator2.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

#include "engine/audio_master.h"
#include "engine/engine_constants.h"
#include "engine/module_registration.h"
#include "modules/osc_pitch.h"
#include "modules/table_read_kernels.h"

namespace tf {

namespace {

ModuleClassRegistration<ug_oscillator2> ug_oscillator2_registration("Oscillator");

// One linear congruential step, modulo 2^32.
inline std::uint32_t NextNoise(std::uint32_t s) { return s * 1664525u + 1013904223u; }
// The state's low 23 bits become the mantissa of a float in [1, 2), so subtracting 1.5 gives a
// value in [-0.5, 0.5).
inline float NoiseSample(std::uint32_t s) { return std::bit_cast<float>(0x3F800000u | (s & 0x7FFFFFu)) - 1.5f; }

// Ramp reads the table negated. Pulse is the difference of two saw readings pulse_offset apart, a
// rectangular wave whose width follows the offset.
template <ug_oscillator2::Shape S>
inline float ShapeSample(const float* t, std::uint32_t phase, std::uint32_t pulse_offset) {
    if constexpr (S == ug_oscillator2::Shape::table) return ReadTable(t, phase);
    else if constexpr (S == ug_oscillator2::Shape::negated) return -ReadTable(t, phase);
    else return ReadTable(t, phase - pulse_offset) - ReadTable(t, phase);
}

}  // namespace

void ug_oscillator2::ListInterface(InterfaceList& list) {
    list.emplace_back(nullptr, "Pitch", DR_IN, PT_AUDIO, "5", "100, 0, 10, 0", PF_VOICE_INPUT,
                      "1 Volt per Octave, 5V = Middle A", &pitch_ptr_);
    list.emplace_back(nullptr, "Pulse Width", DR_IN, PT_AUDIO, "5", "", PF_VOICE_INPUT,
                      "Width of rectangular pulse. -10 to 10 Volts = 0 to 100%", &width_ptr_);
    list.emplace_back(&waveform_, "Waveform", DR_IN, PT_ENUM, "1",
                      "Sine, Saw, Ramp, Triangle, Pulse,White Noise,Pink Noise", PF_VOICE_INPUT,
                      "Selects different wave shapes");
    list.emplace_back(nullptr, "Audio Out", DR_OUT, PT_AUDIO, "0", "", 0, "", &out_ptr_);
    list.emplace_back(nullptr, "Sync", DR_IN, PT_AUDIO, "0", "100, 0, 5, -5", PF_VOICE_INPUT,
                      "Syncs this Oscillator to an external signal, usually another oscillator to produce a gnarly "
                      "sound.",
                      &sync_ptr_);
    list.emplace_back(nullptr, "Phase Mod", DR_IN, PT_AUDIO, "0", "100, 0, 10, 0", PF_VOICE_INPUT,
                      "Varies the phase (-5 to +5 Volts), used for yamaha style frequency modulation.  Don't work on "
                      "Pulse waveform.",
                      &pm_ptr_);
    list.emplace_back(&freq_scale_, "Freq Scale", DR_PARAMETER, PT_ENUM, "0", "1 Volt/Octave, 1 Volt/kHz ", 0,
                      "Switches between 1 Volt per Octave or 1 Volt per kHz response.");
    list.emplace_back(nullptr, "PM Depth", DR_IN, PT_AUDIO, "5", "100, 0, 10, 0", PF_VOICE_INPUT,
                      "Varies the phase modulation depth (0 to 10 Volts)", &depth_ptr_);
    list.emplace_back(&smooth_peaks_, "Smooth Peaks (Gibbs Effect)", DR_PARAMETER, PT_BOOL, "1", "", 0,
                      "Improves the Wave Appearance by rolling off upper harmonics, reduces wave 'brightness' though.");
    list.emplace_back(&sync_crossfade_, "Sync X-Fade (Anti Alias)", DR_PARAMETER, PT_BOOL, "1", "", 0,
                      "Reduces Alias noise when Syncing at Audio rates. Can be disabled to provide precise note-on "
                      "phase sync (usefull for phase modulation patches)");
}

// --- Set-up -----------------------------------------------------------------

void ug_oscillator2::Open() {
    pitch_table_ = GetOscPitchTable(*master);
    steady_reader_ = &GetSteadyTableReader();
    // ChooseSet below builds the set this oscillator plays. When its
    // waveform can change while the engine runs, every set it might switch
    // to is built now, so that no switch builds one on the audio thread.
    if (!FedByFixedValue(PN_WAVEFORM) || !FedByFixedValue(PN_SMOOTH)) GetWaveTables();
    // Each oscillator draws its own noise sequence, started at a seed of its
    // engine's: two oscillators never play the same sequence, and what one
    // plays depends neither on how the host cuts its calls (which would
    // interleave the draws of a shared state differently) nor on other
    // plug-in instances. The first oscillator's sequence starts at 0.
    noise_state_ = master->NextRandomSeed();
    // This is room for a second rendering. The band and sync fades write the waveform they fade
    // out of here, at the same offsets as in the output buffer.
    scratch_.assign(static_cast<std::size_t>(block_size()) + USampBlock::spare_floats, 0.0f);
    ug_base::Open();
    // Routines render into target_. It is the output buffer except while a fade renders its
    // outgoing waveform into scratch_.
    target_ = out_ptr_;
    ChooseSet();
    // Increment and pulse offset start from the current input values, so the first band choice and
    // routine fit them.
    increment_ = IncrementFor(GetValue(GetPlug(PN_PITCH)));
    pulse_offset_ = PulseOffset(GetValue(GetPlug(PN_PULSE_WIDTH)));
    ChooseBand(increment_);
    ChooseProcess();
    GetPlug(PN_OUT)->TransmitState(clock, ST_RUN);
    QueueCall(clock, &ug_oscillator2::InitialPhase);
}

void ug_oscillator2::InitialPhase() {
    // phase_ holds the base phase minus the modulation offset. Starting at −m therefore begins at
    // the start of a cycle whatever the PM input, and pm_prev_ records the m already folded in.
    // sync_low_ comes from the present sync value, so a level that is already high is not taken as
    // a rising edge.
    const std::int32_t m = ModulationOffset(GetValue(GetPlug(PN_PHASE_MOD)), GetValue(GetPlug(PN_PM_DEPTH)));
    phase_ = static_cast<std::uint32_t>(-static_cast<std::int64_t>(m));
    pm_prev_ = m;
    last_sync_ = GetValue(GetPlug(PN_SYNC));
    sync_low_ = last_sync_ <= 0.0f;
}

std::uint32_t ug_oscillator2::IncrementFor(float pitch_sample) const {
    // A Freq Scale of 1 selects the kHz conversion; any other value selects the octave table.
    return freq_scale_ == 1 ? KhzToIncrement(pitch_sample, sample_rate()) : OctaveToIncrement(pitch_sample, pitch_table_);
}

std::uint32_t ug_oscillator2::PulseOffset(float width) const {
    // A width in −0.99..0.99 maps to an offset of (1 − w) × 2^31: 0 gives 2^31, half a cycle, and
    // 0.5 gives 2^30. The clamp keeps the offset away from 0 and from a whole cycle, where the two
    // saw readings would cancel.
    const float w = std::clamp(width, -0.99f, 0.99f);
    return static_cast<std::uint32_t>((1.0f - w) * 2147483648.0f);
}

std::int32_t ug_oscillator2::ModulationOffset(float pm, float depth) const {
    // A product pm × depth of 1.0 is one whole cycle, so 0.25 gives 2^30. A NaN fails the first
    // test and takes the lower limit. Only the low 32 bits of the 64-bit value are kept, so large
    // offsets wrap.
    float m = pm * depth * 4294967296.0f;
    if (!(m > -4.0e18f)) m = -4.0e18f;  // keeps the conversion defined; the phase only needs 32 bits
    if (m > 4.0e18f) m = 4.0e18f;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(m)));
}

bool ug_oscillator2::FedByFixedValue(int pin) {
    // A value typed into the pin reaches it from a hidden output of the
    // container's IO module, which never changes while the engine runs.
    for (const UConnection* c : GetPlug(pin)->connections) {
        const UPlug* from = c->from;
        if (!(from->owner->flags & UGF_IO_MOD) || from->direction != DR_OUT || from->peer) return false;
    }
    return true;
}

void ug_oscillator2::ChooseSet() {
    switch (waveform_) {
        // Pulse and Ramp read the saw tables. The noise waveforms get no set and play through
        // their own routines.
        case Sine: set_ = &GetWaveTableSet(WaveSet::sine); break;
        case Triangle: set_ = &GetWaveTableSet(WaveSet::triangle); break;
        case Saw:
        case Ramp:
        case Pulse: set_ = &GetWaveTableSet(smooth_peaks_ ? WaveSet::saw_smoothed : WaveSet::saw_plain); break;
        default: set_ = nullptr; break;
    }
    // A new waveform starts clean: no fade from the other waveform's band,
    // and limits that make the next choice select afresh.
    band_fade_ = 0;
    old_band_ = nullptr;
    band_ = set_ ? &set_->richest() : &GetSilentWaveTable();
    reading_ = band_;
    lower_ = 0xFFFFFFFFu;
    upper_ = 0;
    fresh_choice_ = true;
}

void ug_oscillator2::ChooseBand(std::uint32_t increment) {
    // No set means noise. During a band fade the band is held, and process_band_fade chooses again
    // when the fade ends.
    if (!set_ || band_fade_ > 0) return;
    // The chosen band's lower..upper range is cached, so an increment inside it skips the search;
    // the empty range left by ChooseSet forces one.
    if (lower_ <= increment && increment <= upper_) return;
    const std::vector<Uwavetable>& bands = set_->bands;
    std::size_t b = bands.size() - 1;
    const Uwavetable* chosen;
    // An increment above the last band's upper limit plays the silent table. Otherwise the search
    // walks down from the last band while the increment is below a band's switch limit, stopping
    // at band 0 at the latest.
    if (increment > bands[b].upper) {
        chosen = &GetSilentWaveTable();
    } else {
        while (b > 0 && increment < bands[b].switch_limit) --b;
        chosen = &bands[b];
    }
    lower_ = chosen->lower;
    upper_ = chosen->upper;
    // A first choice after a waveform change has nothing audible to fade from.
    const bool fresh = fresh_choice_;
    fresh_choice_ = false;
    if (chosen == band_) return;
    // A changed band fades in from the old one over band_fade_length samples, and ChooseProcess
    // puts process_band_fade into the chain.
    if (!fresh) {
        old_band_ = band_;
        band_fade_ = band_fade_length;
    }
    band_ = chosen;
    reading_ = band_;
    ChooseProcess();
}

ug_oscillator2::Routine ug_oscillator2::SelectRoutine(Shape s, PitchMode p, bool pm) {
    // [shape][pitch mode][pm]
    static constexpr Routine table[4][3][2] = {
        {{&ug_oscillator2::render<Shape::table, PitchMode::fixed, false>,
          &ug_oscillator2::render<Shape::table, PitchMode::fixed, true>},
         {&ug_oscillator2::render<Shape::table, PitchMode::octave, false>,
          &ug_oscillator2::render<Shape::table, PitchMode::octave, true>},
         {&ug_oscillator2::render<Shape::table, PitchMode::khz, false>,
          &ug_oscillator2::render<Shape::table, PitchMode::khz, true>}},
        {{&ug_oscillator2::render<Shape::negated, PitchMode::fixed, false>,
          &ug_oscillator2::render<Shape::negated, PitchMode::fixed, true>},
         {&ug_oscillator2::render<Shape::negated, PitchMode::octave, false>,
          &ug_oscillator2::render<Shape::negated, PitchMode::octave, true>},
         {&ug_oscillator2::render<Shape::negated, PitchMode::khz, false>,
          &ug_oscillator2::render<Shape::negated, PitchMode::khz, true>}},
        {{&ug_oscillator2::render<Shape::pulse_fixed, PitchMode::fixed, false>,
          &ug_oscillator2::render<Shape::pulse_fixed, PitchMode::fixed, true>},
         {&ug_oscillator2::render<Shape::pulse_fixed, PitchMode::octave, false>,
          &ug_oscillator2::render<Shape::pulse_fixed, PitchMode::octave, true>},
         {&ug_oscillator2::render<Shape::pulse_fixed, PitchMode::khz, false>,
          &ug_oscillator2::render<Shape::pulse_fixed, PitchMode::khz, true>}},
        {{&ug_oscillator2::render<Shape::pulse_running, PitchMode::fixed, false>,
          &ug_oscillator2::render<Shape::pulse_running, PitchMode::fixed, true>},
         {&ug_oscillator2::render<Shape::pulse_running, PitchMode::octave, false>,
          &ug_oscillator2::render<Shape::pulse_running, PitchMode::octave, true>},
         {&ug_oscillator2::render<Shape::pulse_running, PitchMode::khz, false>,
          &ug_oscillator2::render<Shape::pulse_running, PitchMode::khz, true>}},
    };
    // The table is indexed by the enum values of Shape and PitchMode, so those enums must list
    // their values in the order of the rows here.
    return table[static_cast<int>(s)][static_cast<int>(p)][pm ? 1 : 0];
}

void ug_oscillator2::ChooseProcess() {
    auto runs = [this](int pin) { return GetPlug(pin)->state == ST_RUN; };
    UPlug* out = GetPlug(PN_OUT);
    // Noise ignores pitch, sync and PM and always reports RUN.
    if (waveform_ == WhiteNoise || waveform_ == PinkNoise) {
        if (waveform_ == WhiteNoise) SetProcessFunction(&ug_oscillator2::process_white);
        else SetProcessFunction(&ug_oscillator2::process_pink);
        out->TransmitState(clock, ST_RUN);
        return;
    }
    const bool pitch_runs = runs(PN_PITCH);
    const bool pm_runs = runs(PN_PHASE_MOD) || runs(PN_PM_DEPTH);
    const bool sync_active = runs(PN_SYNC) || sync_fade_ > 0;
    // A pitch that is not running needs no per-sample conversion, so the fixed mode uses the
    // cached increment.
    const PitchMode pitch = !pitch_runs ? PitchMode::fixed : freq_scale_ == 1 ? PitchMode::khz : PitchMode::octave;
    Shape shape = Shape::table;
    if (waveform_ == Ramp) shape = Shape::negated;
    // Width is read per sample only while its input runs; otherwise the cached pulse_offset_
    // serves.
    if (waveform_ == Pulse) shape = runs(PN_PULSE_WIDTH) ? Shape::pulse_running : Shape::pulse_fixed;
    basic_ = SelectRoutine(shape, pitch, pm_runs);
    inner_ = band_fade_ > 0 ? &ug_oscillator2::process_band_fade : basic_;
    // outer_ is process_sync while sync runs or a sync fade is unfinished, else inner_. inner_ is
    // process_band_fade while a band fade lasts, else basic_.
    outer_ = sync_active ? &ug_oscillator2::process_sync : inner_;

    const bool silent = band_ == &GetSilentWaveTable() && band_fade_ == 0;
    if (pitch_runs) {
        SetProcessFunction(&ug_oscillator2::process_track_pitch);
    } else if (silent && !sync_active && !pm_runs) {
        // Nothing can be heard until an input changes: announce a static
        // zero once the current stretch is done, and sleep.
        if (process_function != static_cast<ProcessFunction>(&ug_oscillator2::process_silent)) ResetSleepCountdown();
        SetProcessFunction(&ug_oscillator2::process_silent);
        return;
    } else {
        SetProcessFunction(outer_);
    }
    out->TransmitState(clock, ST_RUN);
}

void ug_oscillator2::OnPlugStateChange(std::uint32_t, UConnection* connection, int state) {
    const int pin = connection->to->index();
    const bool noise = waveform_ == WhiteNoise || waveform_ == PinkNoise;
    switch (pin) {
        case PN_PHASE_MOD:
        case PN_PM_DEPTH:
            // A PM input that stops running has its new fixed offset folded into the phase here,
            // as render does per sample, so the base phase carries on. A running input is followed
            // inside render.
            if (state != ST_RUN) {
                const std::int32_t m =
                    ModulationOffset(GetValue(GetPlug(PN_PHASE_MOD)), GetValue(GetPlug(PN_PM_DEPTH)));
                phase_ += static_cast<std::uint32_t>(pm_prev_) - static_cast<std::uint32_t>(m);
                pm_prev_ = m;
            }
            break;
        case PN_SYNC:
            // A static sync value moving from ≤ 0 to > 0 is a rising edge. The cycle restarts at
            // base phase 0, and sync_jump_ keeps how far the old phase was ahead, for the
            // crossfade.
            if (state != ST_RUN) {
                last_sync_ = GetValue(GetPlug(PN_SYNC));
                const bool low = last_sync_ <= 0.0f;
                if (low != sync_low_) {
                    sync_low_ = low;
                    if (!low) {
                        const std::uint32_t restart = static_cast<std::uint32_t>(-static_cast<std::int64_t>(pm_prev_));
                        sync_jump_ = phase_ - restart;
                        phase_ = restart;
                        if (sync_crossfade_) sync_fade_ = sync_fade_length;
                    }
                }
            }
            break;
        case PN_PITCH:
        case PN_FREQ_SCALE:
            // Only a pitch that stops running, or a Freq Scale change, needs a new increment here.
            // A running pitch is converted in render, and process_track_pitch checks its band.
            if (!noise && (pin == PN_FREQ_SCALE || state != ST_RUN)) {
                increment_ = IncrementFor(GetValue(GetPlug(PN_PITCH)));
                ChooseBand(increment_);
            }
            break;
        case PN_WAVEFORM:
        case PN_SMOOTH:
            ChooseSet();
            if (!(waveform_ == WhiteNoise || waveform_ == PinkNoise)) {
                increment_ = IncrementFor(GetValue(GetPlug(PN_PITCH)));
                ChooseBand(increment_);
            }
            break;
        case PN_PULSE_WIDTH:
            if (state != ST_RUN) pulse_offset_ = PulseOffset(GetValue(GetPlug(PN_PULSE_WIDTH)));
            break;
        default: break;
    }
    // Cleared so that process_track_pitch checks the band at its next stretch, even mid-block.
    pitch_checked_ = false;
    ChooseProcess();
}

// --- Routines ---------------------------------------------------------------

template <ug_oscillator2::Shape S, ug_oscillator2::PitchMode P, bool PM>
void ug_oscillator2::render(int offset, int count) {
    float* out = target_ + offset;
    const float* t = reading_->samples.data();
    std::uint32_t phase = phase_;
    std::uint32_t inc = increment_;
    std::uint32_t pulse = pulse_offset_;
    // One steady-reader call does the whole stretch, and the phase advances by count × inc,
    // wrapping modulo 2^32.
    if constexpr (P == PitchMode::fixed && !PM && (S == Shape::table || S == Shape::negated)) {
        // A held note: the widest block reader of this processor.
        const SteadyReadRoutine read = S == Shape::negated ? steady_reader_->read_negated : steady_reader_->read;
        read(*reading_, phase, inc, out, count);
        phase += static_cast<std::uint32_t>(count) * inc;
    } else if constexpr (P == PitchMode::fixed && !PM && S != Shape::pulse_running) {
        // Static inputs: four independent phases a step, so the reads overlap.
        int i = 0;
        for (; i + 4 <= count; i += 4) {
            out[i] = ShapeSample<S>(t, phase, pulse);
            out[i + 1] = ShapeSample<S>(t, phase + inc, pulse);
            out[i + 2] = ShapeSample<S>(t, phase + 2 * inc, pulse);
            out[i + 3] = ShapeSample<S>(t, phase + 3 * inc, pulse);
            phase += 4 * inc;
        }
        for (; i < count; ++i) {
            out[i] = ShapeSample<S>(t, phase, pulse);
            phase += inc;
        }
    } else {
        const float* pitch = pitch_ptr_ + offset;
        const float* width = width_ptr_ + offset;
        const float* pm = pm_ptr_ + offset;
        const float* depth = depth_ptr_ + offset;
        std::int32_t pm_prev = pm_prev_;
        const float fs = sample_rate();
        // Per sample, the increment follows the pitch. The phase shifts by the change in
        // modulation offset since the previous sample, keeping phase = base − m, and a running
        // pulse takes its width.
        for (int i = 0; i < count; ++i) {
            if constexpr (P == PitchMode::octave) inc = OctaveToIncrement(pitch[i], pitch_table_);
            if constexpr (P == PitchMode::khz) inc = KhzToIncrement(pitch[i], fs);
            if constexpr (PM) {
                const std::int32_t m = ModulationOffset(pm[i], depth[i]);
                phase += static_cast<std::uint32_t>(pm_prev) - static_cast<std::uint32_t>(m);
                pm_prev = m;
            }
            if constexpr (S == Shape::pulse_running) pulse = PulseOffset(width[i]);
            out[i] = ShapeSample<S>(t, phase, pulse);
            phase += inc;
        }
        pm_prev_ = pm_prev;
    }
    // The last increment used is kept, so band choices and fades that follow start from the pitch
    // of the stretch's last sample.
    phase_ = phase;
    increment_ = inc;
}

void ug_oscillator2::process_track_pitch(int offset, int count) {
    // The band follows a running pitch once a block, from its first sample
    // (an empty stretch has no sample of its own to read).
    if (count > 0 && (offset == 0 || !pitch_checked_)) {
        pitch_checked_ = true;
        ChooseBand(IncrementFor(pitch_ptr_[offset]));
    }
    (this->*outer_)(offset, count);
}

void ug_oscillator2::process_band_fade(int offset, int count) {
    // Both bands render the same n samples from the same phase, increment and PM state, restored
    // in between, so they stay in phase. The old band goes to scratch_ and the new band to the
    // output.
    const int n = std::min(band_fade_, count);
    const std::uint32_t phase = phase_;
    const std::uint32_t inc = increment_;
    const std::int32_t pm_prev = pm_prev_;
    float* out = target_;
    target_ = scratch_.data();
    reading_ = old_band_;
    (this->*basic_)(offset, n);
    phase_ = phase;
    increment_ = inc;
    pm_prev_ = pm_prev;
    target_ = out;
    reading_ = band_;
    (this->*basic_)(offset, n);
    // The old band's weight falls from 20/21 to 1/21 over the fade, taken
    // from the samples still to fade so that a fade split across stretches
    // has the same shape.
    for (int i = offset; i < offset + n; ++i) {
        // With 12 fade samples left, the stretch's first sample weighs the old band 12/21 and the
        // next sample 11/21.
        const float x = static_cast<float>(band_fade_ - (i - offset)) / 21.0f;
        out[i] = (1.0f - x) * out[i] + x * scratch_[static_cast<std::size_t>(i)];
    }
    band_fade_ -= n;
    // An empty stretch leaves the fade as it was.
    if (band_fade_ > 0 || count == 0) return;
    // The fade ends here, at the same sample however the stretches fall: the
    // next choice reads the pitch of its last sample, and the rest of the
    // stretch runs as chosen.
    old_band_ = nullptr;
    const bool pitch_runs = GetPlug(PN_PITCH)->state == ST_RUN;
    // ChooseProcess runs with band_fade_ already at 0, so the rebuilt chain holds no fade. The
    // index max(n, 1) − 1 stays in range even for n = 0. ChooseBand may start a new fade, and
    // inner_ then plays the rest of the stretch as rebuilt.
    ChooseProcess();
    ChooseBand(pitch_runs ? IncrementFor(pitch_ptr_[offset + std::max(n, 1) - 1]) : increment_);
    if (n < count) (this->*inner_)(offset + n, count - n);
}

void ug_oscillator2::render_sync_fade(int offset, int count) {
    const std::uint32_t phase = phase_;
    const std::uint32_t inc = increment_;
    const std::int32_t pm_prev = pm_prev_;
    float* out = target_;
    // The waveform that was playing before the edge, continued.
    phase_ = phase + sync_jump_;
    target_ = scratch_.data();
    (this->*basic_)(offset, count);
    // State is restored so the new waveform starts from the restarted phase. phase_ keeps only
    // that phase; the old one is rebuilt from it and sync_jump_ at each call.
    phase_ = phase;
    increment_ = inc;
    pm_prev_ = pm_prev;
    target_ = out;
    (this->*basic_)(offset, count);
    // The old waveform's weight falls from 4/5 to 1/5, taken from the samples
    // still to fade so that a fade split across stretches has the same shape.
    constexpr float steps = static_cast<float>(sync_fade_length + 1);
    for (int i = offset; i < offset + count; ++i) {
        const float x = static_cast<float>(sync_fade_ - (i - offset)) / steps;
        out[i] = (1.0f - x) * out[i] + x * scratch_[static_cast<std::size_t>(i)];
    }
    sync_fade_ -= count;
}

void ug_oscillator2::process_sync(int offset, int count) {
    const float* s = sync_ptr_;
    const int end = offset + count;
    const bool pitch_runs = GetPlug(PN_PITCH)->state == ST_RUN;
    int i = offset;
    while (i < end) {
        // j runs to the first sample on the other side of zero from sync_low_, which is the next
        // edge, or to the end.
        int j = i;
        while (j < end && (s[j] <= 0.0f) == sync_low_) ++j;
        // Render [i, j) with the current phase, fading first if an edge asked for it.
        int k = i;
        // Only the part still fading goes through render_sync_fade, in pieces no longer than the
        // fade left.
        while (k < j && sync_fade_ > 0) {
            const int n = std::min(sync_fade_, j - k);
            render_sync_fade(k, n);
            k += n;
        }
        if (k < j) RunInner(k, j - k);
        if (j < end) {
            sync_low_ = !sync_low_;
            // A falling edge only flips sync_low_.
            if (!sync_low_) {
                // The rising edge lies between the previous sample a and this one b:
                // the new cycle began b / (b - a) of a sample ago.
                const float a = j > offset ? s[j - 1] : last_sync_;
                const float b = s[j];
                const std::uint32_t inc = pitch_runs ? IncrementFor(pitch_ptr_[j]) : increment_;
                const std::int32_t m = ModulationOffset(pm_ptr_[j], depth_ptr_[j]);
                const double since = static_cast<double>(b) / (static_cast<double>(b) - a);
                const std::uint32_t restart =
                    static_cast<std::uint32_t>(static_cast<std::int64_t>(std::floor(since * inc))) -
                    static_cast<std::uint32_t>(m);
                sync_jump_ = phase_ - restart;
                phase_ = restart;
                pm_prev_ = m;
                // pm_prev_ takes m because the restart phase already has it folded in. Without
                // Sync X-Fade the jump is heard at once.
                sync_fade_ = sync_crossfade_ ? sync_fade_length : 0;
            }
        }
        i = j;
    }
    // The last sync sample is kept for an edge at the start of the next stretch.
    if (count > 0) last_sync_ = s[end - 1];
    // Once the sync input stops running and no fade is left, the chain is rebuilt without
    // process_sync.
    if (sync_fade_ == 0 && GetPlug(PN_SYNC)->state != ST_RUN) ChooseProcess();
}

void ug_oscillator2::process_silent(int offset, int count) {
    // STATIC goes out only while the output still reports RUN, so it is sent once.
    if (GetPlug(PN_OUT)->state == ST_RUN) GetPlug(PN_OUT)->TransmitState(clock, ST_STATIC);
    std::fill(out_ptr_ + offset, out_ptr_ + offset + count, 0.0f);
    // The phase keeps advancing, so an oscillator that becomes audible again is where a running
    // one would be.
    phase_ += increment_ * static_cast<std::uint32_t>(count);
    sleep_countdown -= count;
    // When the countdown runs out the module sleeps.
    if (sleep_countdown <= 0) SetProcessFunction(&ug_base::SleepCheck);
}

void ug_oscillator2::process_white(int offset, int count) {
    // The state lives in noise_state_ between calls, so the sequence does not depend on how the
    // stretches are cut.
    std::uint32_t s = noise_state_;
    float* out = out_ptr_ + offset;
    for (int i = 0; i < count; ++i) {
        s = NextNoise(s);
        out[i] = NoiseSample(s);
    }
    noise_state_ = s;
}

void ug_oscillator2::process_pink(int offset, int count) {
    std::uint32_t s = noise_state_;
    float* out = out_ptr_ + offset;
    // The white samples feed six one-pole filters with different decays, kept in pink_ across
    // calls, and their sum is the output.
    float b0 = pink_[0], b1 = pink_[1], b2 = pink_[2], b3 = pink_[3], b4 = pink_[4], b5 = pink_[5];
    for (int i = 0; i < count; ++i) {
        s = NextNoise(s);
        const float w = NoiseSample(s);
        b0 = 0.997f * b0 + 0.029591f * w;
        b1 = 0.985f * b1 + 0.032534f * w;
        b2 = 0.95f * b2 + 0.048056f * w;
        b3 = 0.85f * b3 + 0.090579f * w;
        b4 = 0.62f * b4 + 0.10899f * w;
        b5 = 0.25f * b5 + 0.255784f * w;
        out[i] = b0 + b1 + b2 + b3 + b4 + b5;
    }
    pink_[0] = b0; pink_[1] = b1; pink_[2] = b2; pink_[3] = b3; pink_[4] = b4; pink_[5] = b5;
    noise_state_ = s;
}

}  // namespace tf
