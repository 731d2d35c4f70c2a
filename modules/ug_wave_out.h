#pragma once
// "Audio Out" and "Wave Recorder": write the patch's audio to a WAVE file
// named by "File Name", 16-bit or 32-bit float, mono or (when "Right" is
// connected) stereo, for "Sample Time" / "Time Limit" seconds, after which
// the engine is asked to stop. "Audio Out" in "Speaker" mode has no device
// here and does nothing; in "No Audio" mode it writes nothing but still
// stops the engine when the time is up.
//
// Threads: the file is created and the buffer made at Open (build thread).
// Samples collect in a 16384-byte buffer that is written to the file on the
// audio thread whenever it fills; the file is completed (rest of the buffer,
// header with the final sizes) on the audio thread when the time is up, or
// at Close / destruction when the engine stops first.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/ug_soundcard.h"
#include "modules/wave_writer.h"

namespace tf {

class ug_wave_out : public ug_soundcard_out_base {
public:
    enum Mode : std::int16_t { MODE_FILE = 0, MODE_SPEAKER = 1, MODE_NO_AUDIO = 2 };
    enum Format : std::int16_t { FORMAT_16_BIT = 0, FORMAT_FLOAT = 1 };
    static constexpr int buffer_bytes = 16384;

    ~ug_wave_out() override;
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_wave_out>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    void Close() override;
    void OnPlugStateChange(std::uint32_t time, UConnection* connection, int state) override;

    // Read-only views for tests.
    bool file_open() const { return writer_.is_open(); }
    const std::string& path() const { return path_; }
    int channels() const { return channels_; }

protected:
    virtual Mode CurrentMode() const { return static_cast<Mode>(mode_); }
    // The pins of both modules, "Mode" only where `with_mode`.
    void ListPins(InterfaceList& list, bool with_mode);

    std::int16_t mode_ = MODE_SPEAKER;

private:
    void ApplySettings();
    bool RightIsWired();
    void CreateFile();
    bool FlushBuffer();
    void CompleteFile(bool report);
    void StopEngine();
    void ChooseProcess();
    template <int Channels, bool Float>
    void process_record(int offset, int count);
    void process_wait(int offset, int count);

    float* left_ptr_ = nullptr;
    float* right_ptr_ = nullptr;
    std::string file_name_;
    double seconds_ = 4.0;
    bool play_when_done_ = false;
    bool report_stats_ = false;
    std::int16_t format_ = FORMAT_16_BIT;

    // What the file was made with.
    std::string applied_name_;
    Mode applied_mode_ = MODE_SPEAKER;
    std::int16_t applied_format_ = FORMAT_16_BIT;
    int channels_ = 1;

    WaveWriter writer_;
    std::string path_;
    std::vector<std::uint8_t> buffer_;
    int buffer_frames_ = 0;    // frames the buffer holds
    int buffered_frames_ = 0;
    std::uint64_t frames_left_ = 0;  // until the time is up
    bool stop_queued_ = false;
    std::chrono::steady_clock::time_point started_;
};

class ug_wave_recorder : public ug_wave_out {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_wave_recorder>(); }
    void ListInterface(InterfaceList& list) override;

protected:
    Mode CurrentMode() const override { return MODE_FILE; }
};

}  // namespace tf
