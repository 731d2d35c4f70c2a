#pragma once
// The big-endian fields and chunk tags of a Standard MIDI File, shared by the
// file reader and the sequence loader.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tf::midi_bytes {

constexpr std::uint32_t kMThd = 0x4D546864;
constexpr std::uint32_t kMTrk = 0x4D54726B;

// The caller has checked that four (two) bytes are there.
inline std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t pos) {
    return (std::uint32_t(b[pos]) << 24) | (std::uint32_t(b[pos + 1]) << 16) | (std::uint32_t(b[pos + 2]) << 8) |
           b[pos + 3];
}

inline std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t pos) {
    return static_cast<std::uint16_t>((b[pos] << 8) | b[pos + 1]);
}

}  // namespace tf::midi_bytes
