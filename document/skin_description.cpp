/*
 * Turns a skin image's description text into settings on a CAnimBitmap. apply_image_description
 * walks the parsed lines and writes each matching key straight onto the image. It returns only
 * what the image cannot hold: whether a frame size was given, and the transparent pixel.
 * finish_image_frames combines that framed flag with the image's height.
 */
#include "document/skin_description.h"

#include <string>
#include <vector>

#include "document/skin_text.h"

namespace tf {

namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    // Lengths must match. Each position is compared as skin_text_first_letter reduces its one
    // letter, the same folding skin_mode_of_word uses.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (skin_text_first_letter(a.substr(i, 1)) != skin_text_first_letter(b.substr(i, 1))) return false;
    return true;
}

int type_of_word(std::string_view word) {
    if (equals_ignoring_case(word, "slider")) return SKIN_TYPE_SLIDER;
    if (equals_ignoring_case(word, "knob") || equals_ignoring_case(word, "animated")) return SKIN_TYPE_ANIMATED;
    if (equals_ignoring_case(word, "button")) return SKIN_TYPE_BUTTON;
    if (equals_ignoring_case(word, "bargraph")) return SKIN_TYPE_BAR_GRAPH;
    // -1 leaves the image's type unchanged.
    return -1;
}

}  // namespace

int skin_mode_of_word(std::string_view word) {
    // Only the first letter counts: "vertical" and "true" both give vertical, "false" gives
    // horizontal, and "rotary" gives rotary.
    switch (skin_text_first_letter(word)) {
        case 'v': return SKIN_MODE_VERTICAL;
        case 'h': return SKIN_MODE_HORIZONTAL;
        case 't': return SKIN_MODE_VERTICAL;    // "tiled" true: tiled
        case 'f': return SKIN_MODE_HORIZONTAL;  // "tiled" false: drawn once
        case 'c': return SKIN_MODE_CLICK;
        case 'r': return SKIN_MODE_ROTARY;
        case 's': return SKIN_MODE_STEPPED;
        default: return -1;
    }
}

ImageDescription apply_image_description(std::string_view text, CAnimBitmap& image) {
    ImageDescription result;
    for (const std::vector<std::string>& tokens : skin_text_lines(text, false)) {
        const std::string& key = tokens[0];
        const std::size_t values = tokens.size() - 1;
        auto value = [&](std::size_t i) { return skin_text_int(tokens[i + 1]); };
        // Keys match exactly, case included. A later line with the same key overrides an earlier
        // one.
        if (key == "type") {
            if (values < 1) continue;
            if (const int type = type_of_word(tokens[1]); type >= 0) image.type = type;
        } else if (key == "frame_size") {
            if (values < 2) continue;
            image.frame_width = value(0);
            image.frame_height = value(1);
            result.framed = true;
        } else if (key == "padding") {
            if (values < 4) continue;
            // Values come in the order top, bottom, left, right, which differs from the order of
            // the fields.
            image.padding_top = value(0);
            image.padding_bottom = value(1);
            image.padding_left = value(2);
            image.padding_right = value(3);
        } else if (key == "handle_rect") {
            if (values < 4) continue;
            image.handle_rect = {value(0), value(1), value(2), value(3)};
        } else if (key == "handle_range" || key == "segment") {
            if (values < 2) continue;
            image.range_start = value(0);
            image.range_end = value(1);
        } else if (key == "orientation" || key == "tiled" || key == "mouse_response") {
            if (values < 1) continue;
            if (const int mode = skin_mode_of_word(tokens[1]); mode >= 0) image.mode = mode;
        } else if (key == "line_end_length" || key == "segment_count") {
            if (values < 1) continue;
            image.count = value(0);
        } else if (key == "transparent_pixel") {
            if (values < 2) continue;
            // Kept in the result rather than on the image, which has no field for it.
            result.has_transparent_pixel = true;
            result.transparent_x = value(0);
            result.transparent_y = value(1);
        }
    }
    return result;
}

void finish_image_frames(CAnimBitmap& image, bool framed) {
    if (!framed) {
        image.use_whole_image_as_frame();
        return;
    }
    // Only whole frames count: height 320 with frame height 32 gives 9, and height 40 gives 0.
    image.last_frame = image.frame_height > 0 ? image.height / image.frame_height - 1 : 0;
}

}  // namespace tf
