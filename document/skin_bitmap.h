#pragma once
// The images of a skin. CSkinBitmap holds the pixels; CAnimBitmap adds how a
// control uses the image (frames, handle, padding). Every image a skin makes
// is a CAnimBitmap; a record stored as a plain CSkinBitmap is read into one
// too, remembers that, and is written back as it was stored. Editor thread.

#include <cstdint>
#include <string>
#include <vector>

#include "document/archive.h"
#include "document/doc_types.h"
#include "document/skin_pixels.h"

namespace tf {

// How a control uses an image (CAnimBitmap::type).
enum : std::int32_t {
    SKIN_TYPE_SLIDER = 0,
    SKIN_TYPE_ANIMATED = 1,  // also "knob"
    SKIN_TYPE_BUTTON = 2,
    SKIN_TYPE_BAR_GRAPH = 3,
};

// CAnimBitmap::mode, set by the first letter of a description value.
enum : std::int32_t {
    SKIN_MODE_VERTICAL = 0,    // also "tiled" true
    SKIN_MODE_HORIZONTAL = 1,  // also "tiled" false
    SKIN_MODE_CLICK = 2,
    SKIN_MODE_ROTARY = 3,
    SKIN_MODE_STEPPED = 4,
};

class CSkinBitmap : public ArchiveObject {
public:
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t kind = SKIN_KIND_COLOUR;
    std::string name;
    std::vector<std::uint32_t> pixels;  // colour: 0xTTRRGGBB, rows from the top
    std::vector<std::uint8_t> grey;     // grey: one byte per pixel

    // True when the image holds every pixel of its size for its kind.
    bool has_pixels() const;
    // Takes decoded pixels with their size.
    void set_pixels(DecodedImage image);

    const ArchiveClass& archive_class() const override;
    void Serialize(CArchive& ar) override;

protected:
    // The part of the record that CAnimBitmap shares.
    void serialize_bitmap(CArchive& ar);
};

class CAnimBitmap : public CSkinBitmap {
public:
    CAnimBitmap() = default;
    // An image read from (and written as) a plain CSkinBitmap record.
    static std::unique_ptr<CAnimBitmap> stored_plain();

    std::int32_t count = 5;            // "segment_count", "line_end_length"
    std::int32_t mode = -1;            // SKIN_MODE_*
    std::int32_t range_end = 50;
    std::int32_t range_start = 0;
    DocRect handle_rect{0, 0, 10, 10};
    std::int32_t frame_width = 10;
    std::int32_t frame_height = 10;
    std::int32_t last_frame = -1;      // computed when loaded from a file
    std::int32_t type = SKIN_TYPE_ANIMATED;
    std::int32_t padding_left = 0;
    std::int32_t padding_right = 0;
    std::int32_t padding_top = 0;
    std::int32_t padding_bottom = 0;

    bool is_stored_plain() const { return stored_plain_; }
    // The frame is the whole image and there is one frame (used when no
    // "frame_size" was given, and for plain records).
    void use_whole_image_as_frame();

    const ArchiveClass& archive_class() const override;
    void Serialize(CArchive& ar) override;

private:
    bool stored_plain_ = false;
};

}  // namespace tf
