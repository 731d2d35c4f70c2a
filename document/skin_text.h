#pragma once
// The line grammar shared by the skin's text files: tokens separated by
// spaces, tabs and commas; a token beginning with ";" ends the line. The
// style file also allows tokens in double or single quotes, which may hold
// blanks and commas and lose their quotes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tf {

// The tokens of each line that has any, in order.
std::vector<std::vector<std::string>> skin_text_lines(std::string_view text, bool allow_quotes);

// A decimal integer as the C library's atoi reads it: leading blanks, a sign,
// digits up to the first other character; 0 when there are none. Saturates
// instead of overflowing.
std::int32_t skin_text_int(std::string_view token);

// Lower-case first character of a token (0 for an empty one).
char skin_text_first_letter(std::string_view token);

}  // namespace tf
