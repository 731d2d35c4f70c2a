#pragma once
// The description file beside a skin image ("knob_med.txt" beside
// "knob_med.png"): how a control uses the image. Editor thread.

#include <string_view>

#include "document/skin_bitmap.h"

namespace tf {

struct ImageDescription {
    bool framed = false;  // a "frame_size" was given
    bool has_transparent_pixel = false;
    int transparent_x = 0;
    int transparent_y = 0;
};

// Applies every key of `text` to `image`. A key with too few values, an
// unknown key or an unknown word is ignored.
ImageDescription apply_image_description(std::string_view text, CAnimBitmap& image);

// Sets the frames once the pixels are known: with a frame size, the last
// frame index is height / frame height − 1 (0 when the frame height is not
// positive); without one the frame is the whole image.
void finish_image_frames(CAnimBitmap& image, bool framed);

// The mode a description word stands for, by its first letter (any case); -1
// for a letter that names no mode.
int skin_mode_of_word(std::string_view word);

}  // namespace tf
