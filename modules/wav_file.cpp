/*
 * Reads WAVE data from bytes or a file into one float vector per channel, and writes 32-bit float
 * WAVE files. read_wav walks the RIFF chunks until it has both "fmt " and "data", checks the
 * format, then decodes each frame with decode_sample; load_wav_file reads the whole file first and
 * prefixes errors with its path. float_wav_header builds the header that encode_wav_float32
 * follows with interleaved samples, and save_wav_float32 writes the result. Failures are thrown as
 * WavFileError through fail.
 */
#include "modules/wav_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>

namespace tf {

namespace {

[[noreturn]] void fail(const std::string& text) { throw WavFileError(text); }

uint32_t le32(const uint8_t* p) { return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Packs the characters low byte first, so a tag equals le32 read from the file's bytes.
constexpr uint32_t four_cc(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) | (uint32_t(uint8_t(s[2])) << 16) |
           (uint32_t(uint8_t(s[3])) << 24);
}

float decode_sample(const uint8_t* p, const WavFormat& f) {
    if (f.format_tag == kWaveFormatIeeeFloat) {
        if (f.bits_per_sample == 32) return std::bit_cast<float>(le32(p));
        // 64-bit float joins the two little-endian halves before the double is narrowed to float.
        const uint64_t lo = le32(p), hi = le32(p + 4);
        return static_cast<float>(std::bit_cast<double>(lo | (hi << 32)));
    }
    switch (f.bits_per_sample) {
        case 8:  // unsigned, 128 is zero
            // Example: byte 0 gives -1.0, 128 gives 0 and 255 gives 127/128 = 0.9921875.
            return (int(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<int16_t>(le16(p)) / 32768.0f;
        case 24: {
            // The three bytes fill the top of a 32-bit word and the shift right by 8 carries the
            // sign down: bytes 00 00 80 give 0x80000000 >> 8 = -8388608, or -1.0.
            const int32_t v = static_cast<int32_t>((uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 24)) >> 8;
            return static_cast<float>(v / 8388608.0);
        }
        default:
            // 32-bit PCM is the only other width read_wav lets through.
            return static_cast<float>(static_cast<int32_t>(le32(p)) / 2147483648.0);
    }
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put_id(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

}  // namespace

WavAudio read_wav(std::span<const uint8_t> bytes, WavFormat* format_out) {
    if (bytes.size() < 12 || le32(bytes.data()) != four_cc("RIFF") || le32(bytes.data() + 8) != four_cc("WAVE"))
        fail("not a RIFF/WAVE file");
    // The RIFF size may overstate the file (interrupted writers) or be left
    // unset as 0 by streaming ones; walk what is there.
    const std::size_t riff_size = le32(bytes.data() + 4);
    // Example: a RIFF size of 0 walks the whole buffer; a RIFF size of 1000 in a 600-byte buffer
    // stops at byte 600.
    const std::size_t end = riff_size < 4 ? bytes.size() : std::min<std::size_t>(bytes.size(), 8 + riff_size);

    WavFormat f;
    bool have_format = false;
    const uint8_t* data = nullptr;
    std::size_t data_size = 0;
    std::size_t pos = 12;
    // Testing end >= 8 first keeps end - 8 from wrapping; each chunk's 8-byte id and size must lie
    // inside the walked range.
    while (end >= 8 && pos <= end - 8) {
        const uint32_t id = le32(bytes.data() + pos);
        const std::size_t size = le32(bytes.data() + pos + 4);
        const std::size_t body = pos + 8;
        const std::size_t available = end - body;
        if (id == four_cc("data")) {
            data = bytes.data() + body;
            // A data chunk longer than what remains is cut to the bytes present instead of
            // failing, so a truncated recording still reads.
            data_size = std::min(size, available);
            if (size >= available) break;  // nothing can follow a data chunk that reaches the end
        } else if (size > available) {
            fail("WAVE chunk runs past the end of the file");
        } else if (id == four_cc("fmt ")) {
            if (size < 16) fail("WAVE format chunk is shorter than 16 bytes");
            const uint8_t* p = bytes.data() + body;
            f.format_tag = le16(p);
            f.channels = le16(p + 2);
            f.sample_rate = le32(p + 4);
            // Offsets in the fmt body: tag 0, channels 2, rate 4, byte rate 8 (unread), block
            // align 12, bits 14.
            const int block_align = le16(p + 12);
            f.bits_per_sample = le16(p + 14);
            if (f.format_tag == kWaveFormatExtensible) {
                // The sub-format's first two bytes hold the plain format tag.
                if (size < 40) fail("WAVE extensible format chunk is shorter than 40 bytes");
                f.format_tag = le16(p + 24);
            }
            if (f.channels < 1 || f.channels > kMaxWavChannels)
                fail("WAVE file has " + std::to_string(f.channels) + " channels (1 to 64 are supported)");
            if (f.sample_rate == 0) fail("WAVE file has a sample rate of zero");
            if (f.format_tag == kWaveFormatPcm) {
                if (f.bits_per_sample != 8 && f.bits_per_sample != 16 && f.bits_per_sample != 24 && f.bits_per_sample != 32)
                    fail("WAVE PCM data of " + std::to_string(f.bits_per_sample) + " bits is not supported (8, 16, 24 or 32)");
            } else if (f.format_tag == kWaveFormatIeeeFloat) {
                if (f.bits_per_sample != 32 && f.bits_per_sample != 64)
                    fail("WAVE float data of " + std::to_string(f.bits_per_sample) + " bits is not supported (32 or 64)");
            } else {
                fail("WAVE format tag " + std::to_string(f.format_tag) + " is not supported (PCM or float only)");
            }
            // Example: 2 channels of 16 bits need a block align of 4; decoding assumes frames are
            // exactly channels times bytes per sample.
            if (block_align != f.channels * f.bits_per_sample / 8)
                fail("WAVE block alignment does not match channels and bits per sample");
            have_format = true;
        }
        // Whatever follows format and data (tags, padding, junk) is not needed.
        if (have_format && data) break;
        // Example: a 3-byte chunk whose body starts at 100 puts the next chunk at 104.
        pos = body + size + (size & 1);  // chunks are padded to an even size
    }
    if (!have_format) fail("WAVE file has no format chunk");
    if (!data) fail("WAVE file has no data chunk");

    const std::size_t frame_bytes = std::size_t(f.channels) * std::size_t(f.bits_per_sample / 8);
    // A trailing partial frame is dropped: 10 data bytes with 4-byte frames give 2 frames.
    const std::size_t frames = data_size / frame_bytes;
    WavAudio audio;
    audio.sample_rate = f.sample_rate;
    // Samples are stored per channel, not interleaved.
    audio.channels.assign(std::size_t(f.channels), std::vector<float>(frames));
    const std::size_t sample_bytes = std::size_t(f.bits_per_sample / 8);
    for (std::size_t i = 0; i < frames; ++i) {
        const uint8_t* frame = data + i * frame_bytes;
        for (int c = 0; c < f.channels; ++c) audio.channels[std::size_t(c)][i] = decode_sample(frame + std::size_t(c) * sample_bytes, f);
    }
    // The format is written out only on success, since every failure throws before this.
    if (format_out) *format_out = f;
    return audio;
}

WavAudio load_wav_file(const std::string& path, WavFormat* format) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot open WAVE file '" + path + "'");
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) fail("cannot read WAVE file '" + path + "'");
    // The size is checked before the whole file is read into memory.
    if (std::size_t(size) > kMaxWavFileBytes) fail("WAVE file '" + path + "' is larger than 1 GiB");
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    // An empty file skips the read and then fails in read_wav as not RIFF/WAVE.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) fail("cannot read WAVE file '" + path + "'");
    try {
        return read_wav(bytes, format);
    } catch (const WavFileError& e) {
        fail(path + ": " + e.what());
    }
}

std::vector<uint8_t> float_wav_header(int channels, uint32_t sample_rate, uint64_t frames) {
    if (channels < 0 || channels > 0xFFFF)
        throw WavFileError("a WAVE file cannot hold " + std::to_string(channels) + " channels");
    const auto n = static_cast<uint16_t>(channels);
    // Dividing the limit keeps frames times channels times 4 from overflowing; zero channels skip
    // the test and give zero data bytes.
    if (n > 0 && frames > kMaxFloatWavDataBytes / (4u * n))
        throw WavFileError("audio is too long for a WAVE file (4 GiB)");
    const uint64_t data_bytes = frames * n * 4;

    std::vector<uint8_t> out;
    out.reserve(kFloatWavHeaderBytes);
    put_id(out, "RIFF");
    // The RIFF size counts everything after its own 8 bytes: the rest of the header plus the data.
    put32(out, uint32_t(kFloatWavHeaderBytes - 8 + data_bytes));
    put_id(out, "WAVE");
    put_id(out, "fmt ");
    // An 18-byte fmt body: the 16 standard bytes plus the cbSize written below.
    put32(out, 18);
    put16(out, kWaveFormatIeeeFloat);
    put16(out, n);
    put32(out, sample_rate);
    // Example: 44100 Hz stereo gives 44100 × 2 × 4 = 352800 bytes per second and a block align of
    // 8.
    put32(out, sample_rate * n * 4);
    put16(out, uint16_t(n * 4));
    put16(out, 32);
    put16(out, 0);  // cbSize: no extra format bytes
    put_id(out, "fact");
    put32(out, 4);
    // The fact chunk holds the frame count.
    put32(out, uint32_t(frames));
    put_id(out, "data");
    put32(out, uint32_t(data_bytes));
    return out;
}

std::vector<uint8_t> encode_wav_float32(const std::vector<std::vector<float>>& channels, uint32_t sample_rate) {
    std::size_t frames = 0;
    // The longest channel sets the frame count; shorter channels are padded with 0.0f.
    for (const auto& c : channels) frames = std::max(frames, c.size());
    std::vector<uint8_t> out = float_wav_header(static_cast<int>(channels.size()), sample_rate, frames);
    out.reserve(out.size() + frames * channels.size() * 4);
    for (std::size_t i = 0; i < frames; ++i)
        for (const auto& c : channels) put32(out, std::bit_cast<uint32_t>(i < c.size() ? c[i] : 0.0f));
    return out;
}

void save_wav_float32(const std::string& path, const std::vector<std::vector<float>>& channels, uint32_t sample_rate) {
    const std::vector<uint8_t> bytes = encode_wav_float32(channels, sample_rate);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) fail("cannot create WAVE file '" + path + "'");
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    // Checking the stream after close also catches a write or flush that failed.
    if (!out) fail("cannot write WAVE file '" + path + "'");
}

}  // namespace tf
