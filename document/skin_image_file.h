#pragma once
// Loading one skin image from its files: the ".png" (or else ".bmp") image,
// the ".txt" description beside it and, for a ".bmp", its "_mask.bmp".
// Editor thread.

#include <string>
#include <string_view>

#include "document/skin_bitmap.h"
#include "document/skin_files.h"

namespace tf {

struct ImageFileResult {
    bool ok = false;
    std::string path;  // the image file chosen (".png" when it exists, else ".bmp")
};

// Loads `stem` ("default/knob_med") into `image`, whose kind says whether a
// colour or a grey image is made. A missing description leaves the defaults
// and one frame; a missing or undecodable image file fails.
ImageFileResult load_skin_image_file(const SkinFileSource& files, std::string_view stem, CAnimBitmap& image);

}  // namespace tf
