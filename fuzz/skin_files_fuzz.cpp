// libFuzzer target: arbitrary bytes as each of the skin's file formats (the
// image description, the style file, BMP and PNG images, the PNG as a grey
// image). Only clean failures may come out: no crash, no leak, no exception.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "document/skin_bmp.h"
#include "document/skin_description.h"
#include "document/skin_png.h"
#include "document/skin_style_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    tf::CAnimBitmap image;
    const tf::ImageDescription description = tf::apply_image_description(text, image);
    tf::parse_style_file(text, [](std::string_view family) -> std::optional<std::string> {
        if (family.size() == 5) return std::string(family);
        return std::nullopt;
    });

    if (auto bmp = tf::decode_bmp(bytes)) {
        std::optional<std::pair<int, int>> pixel;
        if (description.has_transparent_pixel) pixel = {description.transparent_x, description.transparent_y};
        tf::apply_bmp_transparency(*bmp, &*bmp, pixel);
        tf::make_grey(*bmp);
    }
    for (tf::SkinImageKind kind : {tf::SKIN_KIND_COLOUR, tf::SKIN_KIND_GREY}) {
        if (auto png = tf::decode_png(bytes, kind)) {
            // What decodes must encode and decode to the same pixels.
            const auto again = tf::decode_png(tf::encode_png(*png, kind), kind);
            if (png->width > 0 && png->height > 0 &&
                (!again || again->pixels != png->pixels || again->grey != png->grey))
                __builtin_trap();
        }
    }
    return 0;
}
