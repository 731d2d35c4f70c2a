/*
 * Plays a WAV file in file mode when the gate rises, at a rate set by the Pitch Shift input, until
 * the stream ends. A fixed-point position with a 24-bit fraction indexes a sine-C interpolation
 * table. ChooseProcess picks the process function from the gate, the pitch pin, playback state and
 * channel count. process_scan_gate splits a stretch at gate edges and hands each run to render_,
 * which is render_silent or a render_play instance. Files load at Open or when the name or Mode
 * changes, and each failing name is reported once, shared among clones through reports_.
 */
#include "modules/ug_wave_in.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "document/fixed_text.h"
#include "engine/audio_master.h"
#include "engine/module_registration.h"
#include "modules/sine_c_interpolation.h"

namespace tf {

namespace {

ModuleClassRegistration<ug_wave_in> audio_in_registration("Audio In");
ModuleClassRegistration<ug_wave_player> player_registration("Wave Player");

// The position accumulator: whole frames above bit 24, the fraction below;
// the interpolation row is the top 5 fraction bits, the blend the other 19.
constexpr int fraction_bits = 24;
constexpr std::uint32_t fraction_mask = (1u << fraction_bits) - 1;
constexpr int blend_bits = 19;
constexpr std::uint32_t blend_mask = (1u << blend_bits) - 1;
// keep + t is always 2^19, so dividing by 2^20 turns (a·keep + b·t) into the linear blend of a and
// b, halved.
constexpr float blend_scale = 1.0f / static_cast<float>(1u << (blend_bits + 1));  // halves the level too
// At most 127 frames a sample, so the accumulator never wraps.
constexpr double max_increment = 127.0 * (1u << fraction_bits);

// Joins texts into `out` without allocating (a text that does not fit is cut).
std::string_view JoinInto(std::span<char> out, std::initializer_list<std::string_view> parts) {
    // k never exceeds the space left, so n stays within out. An 8-byte buffer takes "Can't op"
    // from the first part and nothing after it.
    std::size_t n = 0;
    for (std::string_view p : parts) {
        const std::size_t k = std::min(p.size(), out.size() - n);
        std::copy_n(p.data(), k, out.data() + n);
        n += k;
    }
    return {out.data(), n};
}

}  // namespace

ug_wave_in::ug_wave_in() : reports_(std::make_shared<SharedReports>()) {
    reserve_text(loaded_name_);
    reserve_text(reports_->last_reported);
}

std::unique_ptr<ug_base> ug_wave_in::Clone() {
    std::unique_ptr<ug_base> clone = ug_base::Clone();
    // Clones share one report record, so a file that fails in every voice is reported once.
    static_cast<ug_wave_in&>(*clone).reports_ = reports_;
    return clone;
}

void ug_wave_in::ListCommonPins(InterfaceList& list, const char* gate_default) {
    // gate_default differs between the two registered modules.
    list.emplace_back(nullptr, "Gate", DR_IN, PT_AUDIO, gate_default, "", PF_VOICE_INPUT,
                      "Triggers wave file playback", &gate_ptr_);
    list.emplace_back(nullptr, "Pitch Shift", DR_IN, PT_AUDIO, "5", "100, 0, 10, 0", PF_VOICE_INPUT,
                      "1 Volt per Octave, 5V = Original Pitch", &pitch_ptr_);
    list.emplace_back(nullptr, "Left Out", DR_OUT, PT_AUDIO, "0", "", 0, "", &left_ptr_);
    list.emplace_back(nullptr, "Right Out", DR_OUT, PT_AUDIO, "0", "", 0, "", &right_ptr_);
    list.emplace_back(&file_name_, "File Name", DR_IN, PT_TEXT, "Wavefile", "wav", PF_FILENAME,
                      "Enter the .WAV filename.  Check the menu 'Audio - Preferences' for the default directory.");
}

void ug_wave_in::ListInterface(InterfaceList& list) {
    ListCommonPins(list, "1");
    list.emplace_back(&mode_, "Mode", DR_IN, PT_ENUM, "1", "File,Soundcard In", 0,
                      "Selects either live audio or Wave file playback");
}

void ug_wave_player::ListInterface(InterfaceList& list) { ListCommonPins(list, "10"); }

// --- Opening and loading ------------------------------------------------------

void ug_wave_in::Open() {
    table_ = GetSineCInterpolation(master->lookup_tables()).data();
    stream_.Allocate();
    ug_base::Open();
    NoteOpenTime(clock);
    playing_ = false;
    gate_high_ = false;
    gate_scan_left_ = 0;
    // The mode the module actually runs in. After Open, a Mode change is applied only while
    // Starting holds.
    file_mode_applied_ = FileMode();
    // A name fixed in the patch is loaded here, on the build thread, so the
    // audio thread opens no file for it.
    if (file_mode_applied_) LoadFile(clock);
    ChooseProcess();
}

void ug_wave_in::LoadFile(std::uint32_t time) {
    StopPlayback(time);
    stream_.Detach();
    // The name is recorded before the attempt, so a failing name is not reloaded until the File
    // Name changes.
    assign_text(loaded_name_, file_name_);
    if (file_name_.empty()) return;
    try {
        std::unique_ptr<ReadableFile> file = master->files().open_file(file_name_, "wav");
        if (!file) {
            std::array<char, ErrorQueue::slot_bytes> text;
            ReportLoadFailure(JoinInto(text, {"Can't open: ", file_name_,
                                              ". Check: filename is correct, check it's a WAVE file, check your "
                                              "directory settings (Audio/Preferences)"}));
            return;
        }
        WaveLayout layout;
        const WaveLoadError error = ReadWaveLayout(*file, layout);
        if (error != WaveLoadError::none) {
            ReportLoadFailure(WaveLoadMessage(error));
            return;
        }
        stream_.Attach(std::move(file), layout);
        // Success clears the record, so a later failure of this name is reported again.
        reports_->last_reported.clear();
    } catch (const std::exception&) {
        // Out of memory while opening: the module stays silent.
        stream_.Detach();
        ReportLoadFailure(WaveLoadMessage(WaveLoadError::not_valid));
    }
}

void ug_wave_in::ReportLoadFailure(std::string_view text) {
    // A failure for the name last reported, by this module or a clone, stays silent.
    if (reports_->last_reported == loaded_name_) return;
    assign_text(reports_->last_reported, loaded_name_);
    ReportError(text);
}

// --- Inputs -------------------------------------------------------------------

void ug_wave_in::OnPlugStateChange(std::uint32_t time, UConnection* connection, int state) {
    switch (connection->to->index()) {
        case PN_GATE:
            // A static change is looked for over one block, as a running gate always is.
            if (state != ST_RUN) gate_scan_left_ = block_size();
            break;
        case PN_PITCH:
            // A static pitch gives one increment; a running pitch is recomputed per sample in
            // render_play.
            if (state != ST_RUN) increment_ = IncrementFor(GetValue(GetPlug(PN_PITCH)));
            break;
        case PN_FILE_NAME:
            if (file_mode_applied_ && file_name_ != loaded_name_) LoadFile(time);
            break;
        case PN_MODE: {
            const bool file_mode = FileMode();
            if (file_mode == file_mode_applied_) break;
            // Outside Starting, the switch is refused and reported once, by the module that is not
            // a clone.
            if (!Starting(*this)) {
                if (!(flags & UGF_CLONE)) ReportError(restart_message);
                break;
            }
            file_mode_applied_ = file_mode;
            if (file_mode) {
                LoadFile(time);
            } else {
                StopPlayback(time);
                stream_.Detach();
                loaded_name_.clear();
            }
            break;
        }
        default: break;
    }
    ChooseProcess();
}

std::uint32_t ug_wave_in::IncrementFor(float pitch) const {
    // 5 V (0.5) plays the file at its own rate; one volt an octave.
    const double frames_per_sample =
        std::exp2((static_cast<double>(pitch) - 0.5) * 10.0) / sample_rate() * stream_.layout().sample_rate;
    const double increment = std::floor(frames_per_sample * (1u << fraction_bits));
    // A zero increment holds the position at one frame.
    if (!(increment > 0.0)) return 0;  // also a pitch that is not a number
    return static_cast<std::uint32_t>(std::min(increment, max_increment));
}

std::uint32_t ug_wave_in::SampleTime(int index) const {
    return master->block_start + static_cast<std::uint32_t>(index);
}

bool ug_wave_in::CanSleep() { return !playing_ && ug_base::CanSleep(); }

// --- Playing ------------------------------------------------------------------

void ug_wave_in::StartPlayback(int index) {
    // Without a loaded stream or a successful restart, a rising gate plays nothing.
    if (!stream_.loaded() || !stream_.Restart(gate_high_)) return;
    accumulator_ = 0;
    // Playback starts just after the buffer's history frames; the interpolation reads from
    // position_ - 3.
    position_ = WaveStream::history_frames;
    increment_ = IncrementFor(pitch_ptr_[index]);
    const std::uint32_t time = SampleTime(index);
    GetPlug(PN_LEFT)->TransmitState(time, ST_RUN);
    GetPlug(PN_RIGHT)->TransmitState(time, ST_RUN);
    playing_ = true;
    ChooseProcess();
}

void ug_wave_in::StopPlayback(std::uint32_t time) {
    if (!playing_) return;
    playing_ = false;
    GetPlug(PN_LEFT)->TransmitState(time, ST_STOP);
    GetPlug(PN_RIGHT)->TransmitState(time, ST_STOP);
    // Silence restarts the countdown that render_silent runs before the module may sleep.
    ResetSleepCountdown();
    ChooseProcess();
}

void ug_wave_in::ChooseProcess() {
    const bool pitch_runs = GetPlug(PN_PITCH)->state == ST_RUN;
    if (!playing_) render_ = &ug_wave_in::render_silent;
    else if (stream_.channels() == 2)
        render_ = pitch_runs ? &ug_wave_in::render_play<2, true> : &ug_wave_in::render_play<2, false>;
    else render_ = pitch_runs ? &ug_wave_in::render_play<1, true> : &ug_wave_in::render_play<1, false>;
    // Runs of the gate are scanned while it runs, or while a static change is still being looked
    // for.
    const bool scan = GetPlug(PN_GATE)->state == ST_RUN || gate_scan_left_ > 0;
    const ProcessFunction chosen = scan ? static_cast<ProcessFunction>(&ug_wave_in::process_scan_gate)
                                        : static_cast<ProcessFunction>(render_);
    // Entering silence from another function restarts the sleep countdown.
    if (chosen != process_function && render_ == &ug_wave_in::render_silent) ResetSleepCountdown();
    SetProcessFunction(chosen);
}

void ug_wave_in::process_scan_gate(int offset, int count) {
    const int end = offset + count;
    int i = offset;
    while (i < end) {
        int j = i;
        while (j < end && (gate_ptr_[j] > 0.0f) == gate_high_) ++j;
        if (j > i) (this->*render_)(i, j - i);
        if (j < end) {
            // A falling edge only flips gate_high_, which Restart and Refill receive; playback
            // goes on.
            gate_high_ = !gate_high_;
            if (gate_high_) StartPlayback(j);
        }
        i = j;
    }
    if (GetPlug(PN_GATE)->state != ST_RUN && gate_scan_left_ > 0) {
        // Once the scan window runs out, ChooseProcess drops to render_ alone.
        gate_scan_left_ = std::max(0, gate_scan_left_ - count);
        if (gate_scan_left_ == 0) ChooseProcess();
    }
}

void ug_wave_in::render_silent(int offset, int count) {
    std::fill(left_ptr_ + offset, left_ptr_ + offset + count, 0.0f);
    std::fill(right_ptr_ + offset, right_ptr_ + offset + count, 0.0f);
    // The countdown runs only when silence is the process function itself, not when called for a
    // run inside a gate scan.
    if (process_function != static_cast<ProcessFunction>(&ug_wave_in::render_silent)) return;
    sleep_countdown -= count;
    if (sleep_countdown <= 0) SetProcessFunction(&ug_base::SleepCheck);
}

template <int Channels, bool PitchRuns>
void ug_wave_in::render_play(int offset, int count) {
    const int frames = stream_.frames();
    const int end = offset + count;
    for (int i = offset; i < end; ++i) {
        if constexpr (PitchRuns) increment_ = IncrementFor(pitch_ptr_[i]);
        // The interpolation reads four frames ahead: refill before the end.
        while (position_ >= frames - 4) {
            // When the stream runs out, the rest of the stretch is zeroed and playback stops at
            // this sample.
            if (!stream_.Refill(gate_high_)) {
                std::fill(left_ptr_ + i, left_ptr_ + end, 0.0f);
                std::fill(right_ptr_ + i, right_ptr_ + end, 0.0f);
                StopPlayback(SampleTime(i));
                return;
            }
            position_ -= frames - WaveStream::history_frames;
        }
        // The fraction is below 2^24 after masking, so the row is 0..31. A fraction of 0xC00000
        // (0.75) gives row 24 with t = 0.
        const float* row = table_ + (accumulator_ >> blend_bits) * sine_c_taps;
        const float* next = row + sine_c_taps;
        const auto t = static_cast<float>(accumulator_ & blend_mask);
        const float keep = static_cast<float>(1u << blend_bits) - t;
        // Samples are interleaved; s starts 3 frames before position_.
        const float* s = stream_.samples() + (position_ - 3) * Channels;
        float out[Channels];
        for (int c = 0; c < Channels; ++c) {
            float a = 0.0f;
            float b = 0.0f;
            for (int k = 0; k < sine_c_taps; ++k) {
                a += row[k] * s[k * Channels + c];
                b += next[k] * s[k * Channels + c];
            }
            out[c] = (a * keep + b * t) * blend_scale;
        }
        left_ptr_[i] = out[0];
        // Mono files send the same sample to both outputs.
        right_ptr_[i] = out[Channels - 1];
        // Read, then move on: the first frame sounds at the gate's edge.
        accumulator_ += increment_;
        // From fraction 0.75, an increment of 1.5 frames gives 2.25: position_ gains 2 and the
        // fraction keeps 0.25.
        position_ += static_cast<int>(accumulator_ >> fraction_bits);
        accumulator_ &= fraction_mask;
    }
}

}  // namespace tf
