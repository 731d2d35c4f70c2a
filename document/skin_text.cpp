/*
 * Splits skin text into lines of tokens, and reads an integer or a lower-cased first letter from a
 * single token. skin_text_lines walks the text one newline-ended line at a time, skipping
 * separators, stopping at ";" and, when quotes are allowed, taking a quoted run as one token.
 * Lines left with no tokens are dropped. The helpers share no state.
 */
#include "document/skin_text.h"

#include <limits>

namespace tf {

namespace {
// A carriage return counts as a separator, so CRLF text splits like LF text and no token ends in
// "\r".
bool is_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }
}  // namespace

std::vector<std::vector<std::string>> skin_text_lines(std::string_view text, bool allow_quotes) {
    std::vector<std::vector<std::string>> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;

        std::vector<std::string> tokens;
        std::size_t i = 0;
        while (i < line.size()) {
            if (is_separator(line[i])) {
                ++i;
                continue;
            }
            // A ";" only ends the line where a token would start; inside a token, as in "a;b", it
            // stays part of that token.
            if (line[i] == ';') break;  // a comment runs to the end of the line
            if (allow_quotes && (line[i] == '"' || line[i] == '\'')) {
                const char quote = line[i];
                // An unclosed quote takes the rest of the line, and then i passes the end, which
                // ends the loop. `"a b", c` gives "a b" and "c"; `""` gives an empty token.
                std::size_t close = line.find(quote, i + 1);
                if (close == std::string_view::npos) close = line.size();
                tokens.emplace_back(line.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
            const std::size_t start = i;
            while (i < line.size() && !is_separator(line[i])) ++i;
            tokens.emplace_back(line.substr(start, i - start));
        }
        // Blank and comment-only lines add nothing, so the outer index is not the line number in
        // the text.
        if (!tokens.empty()) lines.push_back(std::move(tokens));
    }
    return lines;
}

std::int32_t skin_text_int(std::string_view token) {
    std::size_t i = 0;
    while (i < token.size() && (token[i] == ' ' || token[i] == '\t')) ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) negative = token[i++] == '-';
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        value = value * 10 + (token[i] - '0');
        if (value > limit) value = limit;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

char skin_text_first_letter(std::string_view token) {
    if (token.empty()) return 0;
    const char c = token.front();
    // Only ASCII A–Z are lowered; every other byte comes back unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace tf
