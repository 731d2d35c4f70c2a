/*
 * Turns a WAVE file into what a wave player reads: ReadWaveLayout checks the chunks and fills a
 * WaveLayout, then a WaveStream attached to the file and that layout fills its fixed float buffer
 * block by block. Allocate must run first, because Restart and Refill do nothing while the buffer
 * is empty. Both keep history frames at the buffer's front and call ReadNewFrames, which reads raw
 * bytes straight into the float buffer and converts them in place. read_position_ is the byte
 * cursor into the data, and it wraps at the loop only while the gate is held.
 */
#include "modules/wave_stream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "modules/riff_file.h"

namespace tf {

namespace {

// Little-endian reads; the caller must have checked that the bytes up to at + 3 (or at + 1) exist.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
int Le16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

// Frames that reach past the loop end or the data are no loop at all.
void ReadLoop(const riff_match& smpl, WaveLayout& layout) {
    // Defaults that make loops() false: loop_end lies 20 bytes past the data, so every early
    // return below leaves no loop.
    layout.loop_start = 0;
    layout.loop_end = std::uint64_t{layout.data_size} + 20;
    // The first loop record follows the 36-byte sampler header; a chunk that
    // says it holds no loop has none to read there.
    if (!smpl.found || smpl.contents.size() < 52 || Le32(smpl.contents, 28) == 0) return;
    // Bytes 44 and 48 of the chunk hold the first loop's start and end frames. Reading them as
    // signed turns values of 2^31 and above into refusals.
    const auto start = static_cast<std::int32_t>(Le32(smpl.contents, 44));
    const auto end = static_cast<std::int32_t>(Le32(smpl.contents, 48));
    if (start < 0 || end < 0) return;
    // Frames to bytes: stereo 16-bit has 4-byte frames, so frame 100 starts at byte 400. Playback
    // runs from start_bytes up to, but not including, end_bytes.
    const std::uint64_t start_bytes = std::uint64_t(start) * static_cast<std::uint64_t>(layout.frame_bytes());
    const std::uint64_t end_bytes = std::uint64_t(end) * static_cast<std::uint64_t>(layout.frame_bytes());
    // An empty or reversed loop would wrap without reading anything.
    if (start_bytes > layout.data_size || end_bytes > layout.data_size || end_bytes <= start_bytes) return;
    layout.loop_start = static_cast<std::uint32_t>(start_bytes);
    layout.loop_end = end_bytes;
}

}  // namespace

// Returns an empty view for none and for any value not listed.
std::string_view WaveLoadMessage(WaveLoadError error) {
    switch (error) {
        case WaveLoadError::not_valid: return "This is not a valid WAVE file format";
        case WaveLoadError::multichannel: return "Multichannel WAVE file format is not supported";
        case WaveLoadError::bit_depth:
            return "This WAVE file format is not supported.  Convert it to 16 bit uncompressed mono or stereo.";
        case WaveLoadError::compression: return "This WAVE file format is not supported.  Convert it to PCM or Float.";
        case WaveLoadError::none: break;
    }
    return {};
}

WaveLoadError ReadWaveLayout(ReadableFile& file, WaveLayout& layout) {
    constexpr std::uint32_t wave = riff_fourcc("WAVE");
    std::array<riff_match, 3> requests{
        riff_match(riff_fourcc("fmt "), wave, "Format", riff_match::take::contents, 64),
        riff_match(riff_fourcc("data"), wave, "Data", riff_match::take::position),
        riff_match(riff_fourcc("smpl"), wave, "LoopInfo", riff_match::take::contents, 64),
    };
    const riff_match& fmt = requests[0];
    const riff_match& data = requests[1];
    CRiffFile riff(file);
    layout = WaveLayout{};
    // Fails when the chunks cannot be read or the form is not WAVE.
    if (!riff.Read(requests) || riff.form_type() != wave) return WaveLoadError::not_valid;
    // The first 16 bytes of "fmt " hold every field read below.
    if (!fmt.found || fmt.contents.size() < 16 || !data.found || data.size == 0) return WaveLoadError::not_valid;
    layout.format_tag = Le16(fmt.contents, 0);
    layout.channels = Le16(fmt.contents, 2);
    layout.sample_rate = Le32(fmt.contents, 4);
    layout.bits = Le16(fmt.contents, 14);
    if (layout.channels == 0 || layout.sample_rate == 0) return WaveLoadError::not_valid;
    if (layout.channels > 2) return WaveLoadError::multichannel;
    // A float tag with any width other than 32 is read as integer PCM. A 16-bit float file plays
    // as 16-bit PCM, and a 64-bit one is refused with bit_depth.
    if (layout.format_tag == 3 && layout.bits != 32) layout.format_tag = 1;
    if (layout.format_tag == 1 && layout.bits != 8 && layout.bits != 16) return WaveLoadError::bit_depth;
    // The extensible tag and every compressed tag end up here.
    if (layout.format_tag != 1 && layout.format_tag != 3) return WaveLoadError::compression;
    layout.data_position = data.position;
    // Rounds down to whole frames: 1001 bytes of stereo 16-bit data become 1000. frame_bytes is
    // never 0 here, since bits is 8, 16 or 32 and there are 1 or 2 channels.
    layout.data_size = data.size - data.size % static_cast<std::uint32_t>(layout.frame_bytes());
    if (layout.data_size == 0) return WaveLoadError::not_valid;
    ReadLoop(requests[2], layout);
    return WaveLoadError::none;
}

// --- Stream -----------------------------------------------------------------

void WaveStream::Allocate() { buffer_.assign(buffer_samples, 0.0f); }

void WaveStream::Attach(std::unique_ptr<ReadableFile> file, const WaveLayout& layout) {
    file_ = std::move(file);
    layout_ = layout;
    // Counts the history frames as well: 4096 frames for mono, 2048 for stereo. Attach reads
    // nothing; a Restart must come before the first block.
    frames_ = buffer_samples / layout_.channels;
    read_position_ = 0;
}

void WaveStream::Detach() {
    file_.reset();
    layout_ = WaveLayout{};
    frames_ = 0;
    read_position_ = 0;
}

bool WaveStream::Restart(bool gate_high) {
    if (!file_ || buffer_.empty()) return false;
    read_position_ = 0;
    // Only the history is zeroed, so the interpolator sees silence before the first sample.
    // Returns true even when no data could be read.
    std::fill(buffer_.begin(), buffer_.begin() + history_frames * layout_.channels, 0.0f);
    ReadNewFrames(gate_high);
    return true;
}

bool WaveStream::Refill(bool gate_high) {
    if (!file_ || buffer_.empty()) return false;
    const int ch = layout_.channels;
    // The last history frames of the previous block move to the front, so interpolation across the
    // block boundary reads continuous samples.
    std::copy(buffer_.end() - history_frames * ch, buffer_.end(), buffer_.begin());
    const bool wraps = layout_.loops() && gate_high && read_position_ <= layout_.loop_end;
    // The data has been played and no loop pulls the cursor back, so everything after the history
    // is silent.
    if (read_position_ >= layout_.data_size && !wraps) {
        std::fill(buffer_.begin() + history_frames * ch, buffer_.end(), 0.0f);
        return false;
    }
    ReadNewFrames(gate_high);
    return true;
}

void WaveStream::ReadNewFrames(bool gate_high) {
    const int ch = layout_.channels;
    const int bytes_per_sample = layout_.sample_bytes();
    float* dest = buffer_.data() + history_frames * ch;
    const std::size_t room = static_cast<std::size_t>(buffer_samples - history_frames * ch);
    auto* raw = reinterpret_cast<std::uint8_t*>(dest);
    // For stereo 16-bit, room is 4080 samples and wanted is 8160 bytes, well inside the 16320
    // bytes of dest. A sample is never wider than a float, so the raw bytes always fit.
    const std::size_t wanted = room * static_cast<std::size_t>(bytes_per_sample);
    std::size_t got = 0;
    while (got < wanted) {
        // Checked again on each pass because read_position_ moves. Releasing the gate inside the
        // loop lets playback run on to the end of the data.
        const bool looping = layout_.loops() && gate_high && read_position_ <= layout_.loop_end;
        if (looping && read_position_ == layout_.loop_end) read_position_ = layout_.loop_start;
        const std::uint64_t limit = looping ? layout_.loop_end : layout_.data_size;
        if (read_position_ >= limit) break;
        // Reads no further than the loop end (or the data end), so the wrap happens at exactly
        // that byte.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(wanted - got, limit - read_position_));
        std::size_t r = 0;
        // A failed seek leaves r at 0, which is handled like a short read.
        if (file_->seek(layout_.data_position + read_position_)) r = file_->read(raw + got, n);
        got += r;
        read_position_ += r;
        if (r < n) {
            // The file shrank or cannot be read: what is left counts as played.
            read_position_ = layout_.data_size;
            break;
        }
    }
    // Whole samples only; a partial one at the end (a short read) is dropped.
    const std::size_t count = got / static_cast<std::size_t>(bytes_per_sample);
    // In place, from the last sample back: each float takes at least the
    // room of the bytes it is made from, so no unread byte is overwritten.
    if (layout_.format_tag == 3) {
        // Float bytes are already in place; NaN and infinities become 0.
        for (std::size_t i = 0; i < count; ++i)
            if (!std::isfinite(dest[i])) dest[i] = 0.0f;
    } else if (bytes_per_sample == 2) {
        for (std::size_t i = count; i-- > 0;) {
            const auto v = static_cast<std::int16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
            // -32768 maps to -1.0 and 32767 to about 0.99997.
            dest[i] = static_cast<float>(v) * (1.0f / 32768.0f);
        }
    } else {
        // Unsigned 8-bit: 0 gives -0.5, 128 gives 0 and 255 gives about 0.496, half the span of
        // the 16-bit scaling.
        for (std::size_t i = count; i-- > 0;) dest[i] = (static_cast<float>(raw[i]) - 128.0f) * (1.0f / 256.0f);
    }
    // Whatever was not read, at the data end or after a short read, is silence.
    std::fill(dest + count, dest + room, 0.0f);
}

}  // namespace tf
