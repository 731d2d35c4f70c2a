/*
 * Turns the text of a skin's style file into a list of styles. Each FONT_CATEGORY line starts a
 * new style with default fields, and the property lines after it adjust that style until the next
 * category. Lines before the first category, unknown keys and lines without a value are ignored. A
 * later line for a property overwrites an earlier one, and flag properties clear their bits before
 * setting.
 */
#include "document/skin_style_file.h"

#include <cctype>

#include "document/skin_text.h"

namespace tf {

std::int32_t parse_style_colour(std::string_view token) {
    // The hex form reads at most six digits after '#' and stops at the first non-hex one; e.g.
    // "#FF8000" gives 0xFF8000, "#12z" gives 0x12, and "#" alone gives 0.
    if (!token.empty() && token.front() == '#') {
        std::uint32_t value = 0;
        for (std::size_t i = 1; i < token.size() && i <= 6; ++i) {
            const auto c = static_cast<unsigned char>(token[i]);
            if (!std::isxdigit(c)) break;
            value = value * 16 + static_cast<std::uint32_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
        }
        return static_cast<std::int32_t>(value);
    }
    return skin_text_int(token);
}

namespace {

void set_weight(SkinFontInfo& style, std::string_view value) {
    style.flags &= ~(SFI_BOLD | SFI_LIGHT);
    if (!value.empty() && std::isdigit(static_cast<unsigned char>(value.front()))) {
        const std::int32_t weight = skin_text_int(value);
        // A numeric weight of 0 sets neither flag; e.g. 300 sets light, 700 sets bold and 400 sets
        // neither.
        if (weight == 0) return;
        if (weight < 301) style.flags |= SFI_LIGHT;
        else if (weight > 550) style.flags |= SFI_BOLD;
        return;
    }
    const char letter = skin_text_first_letter(value);
    if (letter == 'b') style.flags |= SFI_BOLD;
    else if (letter == 'l') style.flags |= SFI_LIGHT;
}

void set_alignment(SkinFontInfo& style, std::string_view value) {
    style.flags &= ~(SFI_RIGHT | SFI_CENTRED);
    const char letter = skin_text_first_letter(value);
    if (letter == 'r') style.flags |= SFI_RIGHT;
    else if (letter == 'c') style.flags |= SFI_CENTRED;
}

void set_flag_by_letter(SkinFontInfo& style, std::string_view value, char letter, std::int32_t flag) {
    if (skin_text_first_letter(value) == letter) style.flags |= flag;
    else style.flags &= ~flag;
}

}  // namespace

std::vector<std::unique_ptr<SkinFontInfo>> parse_style_file(std::string_view text, const FontFamilyLookup& installed) {
    std::vector<std::unique_ptr<SkinFontInfo>> styles;
    for (const std::vector<std::string>& tokens : skin_text_lines(text, true)) {
        const std::string& key = tokens[0];
        if (tokens.size() < 2) continue;
        const std::string& value = tokens[1];
        if (key == "FONT_CATEGORY") {
            styles.push_back(std::make_unique<SkinFontInfo>());
            styles.back()->category = value;
            continue;
        }
        if (styles.empty()) continue;
        SkinFontInfo& style = *styles.back();
        if (key == "font-family") {
            // Without a lookup the family stays as it was. With one, the names after the key are
            // tried in order, and the lookup's answer for the first name it accepts becomes the
            // family.
            if (!installed) continue;
            for (std::size_t i = 1; i < tokens.size(); ++i) {
                if (auto family = installed(tokens[i])) {
                    style.family = std::move(*family);
                    break;
                }
            }
        } else if (key == "font-size") {
            style.size = skin_text_int(value);
        } else if (key == "font-color") {
            style.colour = parse_style_colour(value);
        } else if (key == "background-color") {
            style.background = parse_style_colour(value);
        } else if (key == "text-align") {
            set_alignment(style, value);
        } else if (key == "text-decoration") {
            set_flag_by_letter(style, value, 'u', SFI_UNDERLINE);
        } else if (key == "font-style") {
            set_flag_by_letter(style, value, 'i', SFI_ITALIC);
        } else if (key == "font-weight") {
            set_weight(style, value);
        }
    }
    return styles;
}

}  // namespace tf
