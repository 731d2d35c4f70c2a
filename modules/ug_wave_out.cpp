/*
 * Records the patch's audio into a WAVE file through a 16384-byte staging buffer. Open makes the
 * buffer and calls ApplySettings, which fixes the mode, format, name and channel count, counts the
 * frames the time allows, creates the file and picks a process routine through ChooseProcess.
 * OnPlugStateChange reruns ApplySettings only while the engine is starting. process_record fills
 * the buffer and FlushBuffer hands each full buffer to the writer. CompleteFile writes the rest
 * and the final header when the frame count runs out, or at Close or destruction.
 */
#include "modules/ug_wave_out.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "document/fixed_text.h"
#include "engine/audio_master.h"
#include "engine/module_registration.h"
#include "engine/ug_container.h"
#include "engine/ug_io_mod.h"

namespace tf {

namespace {

// Two module names are registered; "Wave Recorder" is the subclass whose mode is always File.
ModuleClassRegistration<ug_wave_out> audio_out_registration("Audio Out");
ModuleClassRegistration<ug_wave_recorder> recorder_registration("Wave Recorder");

constexpr const char* time_help = "Sets length of WAV file, in seconds";
constexpr const char* play_help = "Plays sound once it is written to file";
constexpr const char* stats_help = "After writing to File, shows efficiency statistics";
constexpr const char* format_help = "Sets the file format";
// The list order gives the enum values: "16 bit" is FORMAT_16_BIT (0) and "32 bit float" is
// FORMAT_FLOAT (1), so the "0" defaults below select 16 bit.
constexpr const char* format_list = "16 bit, 32 bit float";

// "16 bit": clamped just inside full scale, rounded to the nearest step.
inline std::int16_t ToPcm16(float x) {
    // A NaN compares unequal to itself, so it becomes a zero sample before reaching clamp and
    // lrint.
    if (!(x == x)) return 0;  // not a number
    // Worked values: 0.5 gives 16384; 1.5 clamps to 0.999 and gives lrint(32735.23) = 32735; -2
    // gives -32735, so the codes -32768 and 32767 are never written.
    return static_cast<std::int16_t>(std::lrint(std::clamp(x, -0.999f, 0.999f) * 32768.0f));
}

}  // namespace

// Once Close has completed the file the writer is no longer open and this does nothing; otherwise
// it writes the rest of the buffer and the header without reporting errors or stopping the engine.
ug_wave_out::~ug_wave_out() { CompleteFile(false); }

void ug_wave_out::ListPins(InterfaceList& list, bool with_mode) {
    // "Right" must stay plug 1, because RightIsWired reads GetPlug(1).
    list.emplace_back(nullptr, "Left (Mono)", DR_IN, PT_AUDIO, "0", "", PF_NON_VOICE_INPUT, "", &left_ptr_);
    list.emplace_back(nullptr, "Right", DR_IN, PT_AUDIO, "0", "", PF_NON_VOICE_INPUT, "", &right_ptr_);
    list.emplace_back(&file_name_, "File Name", DR_IN, PT_TEXT, "Wavefile", "wav", PF_FILENAME,
                      "Enter the .WAV filename.  Check the menu 'Audio - Preferences' for the default directory.");
    if (with_mode) {
        // "File,Speaker,No Audio" are 0, 1 and 2, matching the Mode enum, so the default "1" is
        // Speaker.
        list.emplace_back(&mode_, "Mode", DR_IN, PT_ENUM, "1", "File,Speaker,No Audio", 0,
                          "'File' mode directs output to a WAV file, 'Speaker' to the default DirectSound device");
        list.emplace_back(&seconds_, "Sample Time", DR_PARAMETER, PT_DOUBLE, "4", "", 0, time_help);
    } else {
        list.emplace_back(&format_, "Format", DR_PARAMETER, PT_ENUM, "0", format_list, 0, format_help);
        list.emplace_back(&seconds_, "Time Limit", DR_PARAMETER, PT_DOUBLE, "4", "", 0, time_help);
    }
    list.emplace_back(&play_when_done_, "Play Wavefile", DR_PARAMETER, PT_BOOL, "0", "", 0, play_help);
    list.emplace_back(&report_stats_, "Report Stats", DR_PARAMETER, PT_BOOL, "0", "", 0, stats_help);
    if (with_mode) list.emplace_back(&format_, "Format", DR_PARAMETER, PT_ENUM, "0", format_list, 0, format_help);
}

void ug_wave_out::ListInterface(InterfaceList& list) { ListPins(list, true); }
void ug_wave_recorder::ListInterface(InterfaceList& list) { ListPins(list, false); }

// --- Opening ------------------------------------------------------------------

void ug_wave_out::Open() {
    reserve_text(applied_name_);
    // The buffer is allocated once, here on the build thread; ApplySettings may run again in the
    // first block and only recomputes how many frames fit in it.
    buffer_.assign(buffer_bytes, 0);
    ug_base::Open();
    NoteOpenTime(clock);
    // The wall-clock start for the efficiency figure that Close reports.
    started_ = std::chrono::steady_clock::now();
    ApplySettings();
}

void ug_wave_out::ApplySettings() {
    // The applied_ values record what the file was made with, so OnPlugStateChange can tell a real
    // change from a repeated value.
    applied_mode_ = CurrentMode();
    applied_format_ = format_;
    assign_text(applied_name_, file_name_);
    channels_ = RightIsWired() ? 2 : 1;
    const int frame_bytes = channels_ * (format_ == FORMAT_FLOAT ? 4 : 2);
    // Example: stereo 16-bit frames take 4 bytes, so the buffer holds 16384 / 4 = 4096 frames;
    // stereo float frames take 8 and it holds 2048.
    buffer_frames_ = buffer_bytes / frame_bytes;
    buffered_frames_ = 0;
    stop_queued_ = false;
    // The time in frames, within what a WAVE header can state.
    const double frames = std::floor(static_cast<double>(sample_rate()) * seconds_);
    const double most = static_cast<double>(WaveWriter::max_data_bytes / static_cast<std::uint64_t>(frame_bytes));
    frames_left_ = frames > 0.0 ? static_cast<std::uint64_t>(std::min(frames, most)) : 0;
    // Speaker and No Audio modes create no file, so ChooseProcess falls through to waiting or
    // sleeping.
    if (applied_mode_ == MODE_FILE) CreateFile();
    ChooseProcess();
}

void ug_wave_out::CreateFile() {
    // A file made a moment ago with the settings of the engine's start and
    // nothing in it yet is replaced, not left behind.
    if (writer_.is_open() && writer_.data_bytes() == 0) {
        writer_.Finish();
        std::remove(path_.c_str());
    } else {
        // CompleteFile returns at once when no file is open, as on the first call from Open.
        CompleteFile(true);
    }
    // path_ is replaced only after the old file was finished or removed, so std::remove above
    // still names the earlier file.
    path_ = master->files().path_for_writing(file_name_, "wav");
    const auto format = format_ == FORMAT_FLOAT ? WaveWriter::Format::float32 : WaveWriter::Format::pcm16;
    // After a failure the writer is finished and not open, so ChooseProcess picks the sleep
    // routine instead of recording.
    if (!writer_.Create(path_, channels_, static_cast<std::uint32_t>(sample_rate()), format)) {
        writer_.Finish();
        ReportError("File open error :" + path_);
    }
}

bool ug_wave_out::RightIsWired() {
    // An input without a wire is fed its value by the container's hidden
    // module: that is no wire.
    const ug_base* hidden = ParentContainer() ? ParentContainer()->GetIoMod() : nullptr;
    for (const UConnection* c : GetPlug(1)->connections)
        if (c->from->owner != hidden) return true;
    return false;
}

void ug_wave_out::ChooseProcess() {
    // Recording needs both File mode and a file that really opened; the four instantiations fix
    // channel count and sample format at compile time.
    if (applied_mode_ == MODE_FILE && writer_.is_open()) {
        const bool float_format = applied_format_ == FORMAT_FLOAT;
        if (channels_ == 2)
            SetProcessFunction(float_format ? &ug_wave_out::process_record<2, true>
                                            : &ug_wave_out::process_record<2, false>);
        else
            SetProcessFunction(float_format ? &ug_wave_out::process_record<1, true>
                                            : &ug_wave_out::process_record<1, false>);
    } else if (applied_mode_ == MODE_NO_AUDIO && !stop_queued_) {
        // No Audio waits only until its stop is queued; after process_wait calls StopEngine the
        // next choice is the sleep routine.
        SetProcessFunction(&ug_wave_out::process_wait);
    } else {
        SetProcessFunction(&ug_base::SleepCheck);
    }
}

void ug_wave_out::OnPlugStateChange(std::uint32_t, UConnection* connection, int) {
    const void* pin = connection->to->variable;
    const bool changed = (pin == &file_name_ && file_name_ != applied_name_) ||
                         (pin == &mode_ && CurrentMode() != applied_mode_) ||
                         (pin == &format_ && format_ != applied_format_) || pin == &seconds_;
    // After the start a new time is ignored without a message, while a new name, mode or format
    // reports restart_message and leaves the file as it is.
    if (changed) {
        // Values the engine starts with may still arrive in its first block.
        if (Starting(*this)) ApplySettings();
        else if (pin != &seconds_) ReportError(restart_message);
    }
}

// --- Recording ------------------------------------------------------------------

template <int Channels, bool Float>
void ug_wave_out::process_record(int offset, int count) {
    constexpr int frame_bytes = Channels * (Float ? 4 : 2);
    const float* left = left_ptr_ + offset;
    const float* right = right_ptr_ + offset;
    while (count > 0 && writer_.is_open()) {
        // Example with 4096-frame buffer: 4000 buffered and a block of 128 give n = 96; the buffer
        // flushes and the next pass writes the other 32 from its start.
        const int n = static_cast<int>(
            std::min<std::uint64_t>(std::min(count, buffer_frames_ - buffered_frames_), frames_left_));
        std::uint8_t* out = buffer_.data() + static_cast<std::size_t>(buffered_frames_) * frame_bytes;
        for (int i = 0; i < n; ++i) {
            // Both inputs are read even in mono; only the first Channels entries are written, so a
            // stereo frame is left then right.
            const float frame[2] = {left[i], right[i]};
            for (int c = 0; c < Channels; ++c) {
                if constexpr (Float) {
                    std::memcpy(out, &frame[c], 4);
                    out += 4;
                } else {
                    // 16-bit samples are stored low byte first, whatever the machine's byte order.
                    const auto v = static_cast<std::uint16_t>(ToPcm16(frame[c]));
                    out[0] = static_cast<std::uint8_t>(v);
                    out[1] = static_cast<std::uint8_t>(v >> 8);
                    out += 2;
                }
            }
        }
        buffered_frames_ += n;
        frames_left_ -= static_cast<std::uint64_t>(n);
        left += n;
        right += n;
        count -= n;
        // A failed flush has already finished the writer and queued a stop; the rest of the block
        // is not written.
        if (buffered_frames_ == buffer_frames_ && !FlushBuffer()) break;
        if (frames_left_ == 0) {
            // The time is up: the file is complete now, whenever the engine stops.
            CompleteFile(true);
            // CompleteFile closed the writer, so the loop condition ends the pass and any rest of
            // the block is dropped.
            StopEngine();
        }
    }
    // Once the writer is closed for any reason, later blocks run the routine ChooseProcess picks
    // instead of this one.
    if (!writer_.is_open()) ChooseProcess();
}

void ug_wave_out::process_wait(int, int count) {
    const auto n = static_cast<std::uint64_t>(count);
    // Taking the smaller value keeps the unsigned count from wrapping: 100 frames left and a block
    // of 128 give 0.
    frames_left_ -= std::min(frames_left_, n);
    if (frames_left_ == 0) {
        StopEngine();
        // stop_queued_ is now set, so the sleep routine is chosen and the stop is requested only
        // once.
        ChooseProcess();
    }
}

bool ug_wave_out::FlushBuffer() {
    const std::size_t bytes = static_cast<std::size_t>(buffered_frames_) * static_cast<std::size_t>(channels_) *
                              (applied_format_ == FORMAT_FLOAT ? 4 : 2);
    // The count is cleared before writing, so after a failure CompleteFile does not offer the same
    // bytes again.
    buffered_frames_ = 0;
    if (writer_.Write({buffer_.data(), bytes})) return true;
    ReportError("Error writing file");
    writer_.Finish();
    StopEngine();
    return false;
}

void ug_wave_out::CompleteFile(bool report) {
    // Repeated calls from process_record, Close and the destructor do nothing once the writer has
    // closed.
    if (!writer_.is_open()) return;
    if (buffered_frames_ > 0) {
        if (report) {
            // A failed flush has already reported, finished the writer and queued a stop, so the
            // header step is skipped.
            if (!FlushBuffer()) return;
        } else {
            const std::size_t bytes = static_cast<std::size_t>(buffered_frames_) *
                                      static_cast<std::size_t>(channels_) * (applied_format_ == FORMAT_FLOAT ? 4 : 2);
            writer_.Write({buffer_.data(), bytes});
            buffered_frames_ = 0;
        }
    }
    // Finish writes the final sizes into the header; its failure is reported only when report is
    // set.
    if (!writer_.Finish() && report) {
        ReportError("Error writing file header");
        StopEngine();
    }
}

void ug_wave_out::StopEngine() {
    stop_queued_ = true;
    master->RequestStop();
}

void ug_wave_out::Close() {
    // A file whose time had not run out is completed here with errors reported; one already
    // completed is left alone.
    CompleteFile(true);
    // "Play Wavefile" would hand the file to the system's sound player; there is none here.
    if (report_stats_ && (applied_mode_ == MODE_FILE || applied_mode_ == MODE_NO_AUDIO)) {
        // Example: a clock of 441000 samples at 44100 Hz is 10 s of sound; rendered in 2.5 s of
        // wall time that is 400%.
        const double sound = static_cast<double>(clock) / sample_rate();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        char text[160];
        std::snprintf(text, sizeof text, "%.1f seconds of sound rendered in %.2f s.  Efficiency = %.2f%%\n", sound,
                      wall, wall > 0.0 ? 100.0 * sound / wall : 0.0);
        ReportError(text);
    }
    ug_base::Close();
}

}  // namespace tf
