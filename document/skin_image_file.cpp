/*
 * Loads one skin image. It picks the .png file if it exists, else the .bmp, applies the optional
 * .txt description to the target bitmap, decodes the pixels and finishes the frames. A BMP also
 * takes transparency from an optional _mask.bmp or from a pixel named by the description. It is
 * then made grey if a grey image is wanted.
 */
#include "document/skin_image_file.h"

#include "document/skin_bmp.h"
#include "document/skin_description.h"
#include "document/skin_png.h"

namespace tf {

namespace {

std::optional<DecodedImage> load_bmp(const SkinFileSource& files, const std::string& stem,
                                     const std::vector<std::uint8_t>& bytes, const ImageDescription& description,
                                     bool grey) {
    auto image = decode_bmp(bytes);
    if (!image) return std::nullopt;
    std::optional<DecodedImage> mask;
    // A mask file that is missing or fails to decode leaves mask empty, so transparency then comes
    // only from the described pixel, if there is one.
    if (auto mask_bytes = files.read(stem + "_mask.bmp")) mask = decode_bmp(*mask_bytes);
    std::optional<std::pair<int, int>> transparent;
    if (description.has_transparent_pixel) transparent = {description.transparent_x, description.transparent_y};
    apply_bmp_transparency(*image, mask ? &*mask : nullptr, transparent);
    if (grey) make_grey(*image);
    return image;
}

}  // namespace

ImageFileResult load_skin_image_file(const SkinFileSource& files, std::string_view stem_view, CAnimBitmap& image) {
    const std::string stem(stem_view);
    ImageFileResult result;
    const bool png = files.exists(stem + ".png");
    // The path is set before any reading, so a failed load still reports the file it expected,
    // e.g. "default/knob_med.bmp" when no .png exists.
    result.path = stem + (png ? ".png" : ".bmp");

    ImageDescription description;
    if (auto text = files.read(stem + ".txt")) {
        description = apply_image_description(
            std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), image);
    }

    const auto bytes = files.read(result.path);
    if (!bytes) return result;
    const bool grey = image.kind == SKIN_KIND_GREY;
    std::optional<DecodedImage> pixels = png ? decode_png(*bytes, grey ? SKIN_KIND_GREY : SKIN_KIND_COLOUR)
                                             : load_bmp(files, stem, *bytes, description, grey);
    if (!pixels) return result;
    image.set_pixels(std::move(*pixels));
    finish_image_frames(image, description.framed);
    result.ok = true;
    return result;
}

}  // namespace tf
