/*
 * Converts between bytes and standard Base64 text with "=" padding. encode_base64 turns each whole
 * group of three bytes into four characters and pads the one- or two-byte tail. decode_base64
 * accepts only text that encode_base64 could have produced: whole groups of four, padding only at
 * the end, and zero bits under the padding. It returns nullopt on any other text, and an empty
 * vector for empty text.
 */
#include "base/base64.h"

namespace tf {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int value_of(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string encode_base64(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Four characters per started group of three: 4 bytes reserve (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The three bytes fill 24 bits, and the inner loop reads them as four 6-bit digits from
        // the top.
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) text += alphabet[(v >> shift) & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest != 0) {
        // A missing third byte, and a missing second byte when rest is 1, count as zero bits, so
        // one byte 0xFF encodes as "/w==".
        const std::uint32_t v = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        text += alphabet[(v >> 18) & 63];
        text += alphabet[(v >> 12) & 63];
        text += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    // Empty text passes this check, skips the loop and decodes to no bytes.
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Only the last group may hold padding. An "=" in any other group reaches value_of, which
        // returns -1 and rejects the text.
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        // One "=" must sit in the fourth place, so "xx=x" is rejected.
        if (pad == 1 && text[i + 2] == '=') return std::nullopt;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            // Padding places count as zero digits, and the zero-bit check below then inspects the
            // real digits before them.
            const int d = k >= 4 - pad ? 0 : value_of(text[i + k]);
            if (d < 0) return std::nullopt;
            v = (v << 6) | static_cast<std::uint32_t>(d);
        }
        // Bits below the last whole byte must be zero: each text has one encoding.
        if ((pad == 2 && (v & 0xFFFF) != 0) || (pad == 1 && (v & 0xFF) != 0)) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(v >> 16));
        if (pad < 2) bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        if (pad < 1) bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return bytes;
}

}  // namespace tf
