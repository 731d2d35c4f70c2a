#pragma once
// WAVE and RIFF files made by the tests, byte by byte, so that a test can
// also make them wrong: a lying size, a short "fmt ", a loop past the data.

#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>
#include "tests/support/temp_folder.h"

namespace tf::test {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_id(Bytes& b, std::string_view id) { b.insert(b.end(), id.begin(), id.begin() + 4); }

// A chunk: id, size (the payload's unless `stated_size` says otherwise), payload, pad byte.
inline Bytes riff_chunk(std::string_view id, const Bytes& payload, std::int64_t stated_size = -1) {
    Bytes b;
    put_id(b, id);
    put32(b, static_cast<std::uint32_t>(stated_size >= 0 ? stated_size : static_cast<std::int64_t>(payload.size())));
    b.insert(b.end(), payload.begin(), payload.end());
    if (payload.size() % 2) b.push_back(0);
    return b;
}

// "RIFF" or "LIST" around chunks, with the form or list type first.
inline Bytes riff_list(std::string_view id, std::string_view type, const std::vector<Bytes>& chunks,
                       std::int64_t stated_size = -1) {
    Bytes payload;
    put_id(payload, type);
    for (const Bytes& c : chunks) payload.insert(payload.end(), c.begin(), c.end());
    return riff_chunk(id, payload, stated_size);
}

inline Bytes fmt_payload(int tag, int channels, std::uint32_t rate, int bits) {
    Bytes b;
    put16(b, static_cast<std::uint32_t>(tag));
    put16(b, static_cast<std::uint32_t>(channels));
    put32(b, rate);
    put32(b, rate * static_cast<std::uint32_t>(channels * bits / 8));
    put16(b, static_cast<std::uint32_t>(channels * bits / 8));
    put16(b, static_cast<std::uint32_t>(bits));
    return b;
}

// A "smpl" chunk with one loop from `start` to `end` (frames).
inline Bytes smpl_payload(std::uint32_t start, std::uint32_t end, std::uint32_t loops = 1) {
    Bytes b;
    for (int i = 0; i < 7; ++i) put32(b, 0);  // manufacturer .. SMPTE offset
    put32(b, loops);
    put32(b, 0);  // sampler data
    put32(b, 0);  // cue id
    put32(b, 0);  // type
    put32(b, start);
    put32(b, end);
    put32(b, 0);  // fraction
    put32(b, 0);  // play count
    return b;
}

inline Bytes pcm16(const std::vector<float>& interleaved) {
    Bytes b;
    for (float x : interleaved)
        put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lrint(x * 32767.0f))));
    return b;
}

inline Bytes float32(const std::vector<float>& interleaved) {
    Bytes b(interleaved.size() * 4);
    std::memcpy(b.data(), interleaved.data(), b.size());
    return b;
}

inline Bytes wave_file(const Bytes& fmt, const Bytes& data, const Bytes* smpl = nullptr) {
    std::vector<Bytes> chunks{riff_chunk("fmt ", fmt), riff_chunk("data", data)};
    if (smpl) chunks.push_back(riff_chunk("smpl", *smpl));
    return riff_list("RIFF", "WAVE", chunks);
}

inline std::vector<float> sine(double hz, double rate, std::size_t frames, double level = 0.8) {
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = static_cast<float>(level * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
    return x;
}


}  // namespace tf::test
