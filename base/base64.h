#pragma once
// Base64 (the standard alphabet, "=" padded) for binary data carried in text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tf {

std::string encode_base64(std::span<const std::uint8_t> bytes);
// Null when the text holds a character outside the alphabet, or padding
// anywhere but at the end of a group of four, or stray bits before the
// padding. Blanks are not accepted.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace tf
