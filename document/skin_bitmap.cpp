/*
 * Reads and writes skin images as archive records. serialize_bitmap handles the part both classes
 * share: size, name and kind, then the pixels as PNG bytes in newer archives or as raw colour
 * words in older ones. CAnimBitmap::Serialize follows it with frame, handle and padding fields. An
 * image read from a plain CSkinBitmap record skips those fields and reports the plain class, so it
 * is written back in the same form. The registry binding at the end makes both record names load
 * as CAnimBitmap.
 */
#include "document/skin_bitmap.h"

#include "document/doc_ob.h"
#include "document/skin_png.h"

namespace tf {

namespace {

// Versions at which the image record grew.
constexpr int kKindFromVersion = 95163;
// The record grew in this order: first the PNG bytes, then the padding, then the kind field.
constexpr int kPngFromVersion = 94961;
constexpr int kPaddingFromVersion = 95061;

[[noreturn]] void malformed(const std::string& what) {
    throw CArchiveException(ArchiveError::generic, "skin image: " + what);
}

}  // namespace

bool CSkinBitmap::has_pixels() const {
    if (width <= 0 || height <= 0) return false;
    // Counted in size_t, so width × height cannot overflow int.
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // A grey image keeps its pixels only in grey, and a colour image only in pixels.
    return kind == SKIN_KIND_GREY ? grey.size() == count : pixels.size() == count;
}

void CSkinBitmap::set_pixels(DecodedImage image) {
    width = image.width;
    height = image.height;
    pixels = std::move(image.pixels);
    // kind is not changed here, and has_pixels checks the vector that kind names.
    grey = std::move(image.grey);
}

const ArchiveClass& CSkinBitmap::archive_class() const {
    // Looked up once, then kept for later calls.
    static const ArchiveClass& cls = archive_class_named("CSkinBitmap");
    return cls;
}

void CSkinBitmap::Serialize(CArchive& ar) { serialize_bitmap(ar); }

void CSkinBitmap::serialize_bitmap(CArchive& ar) {
    if (ar.IsStoring()) {
        // An image without its full pixels is written as 0 × 0 with no PNG bytes. The reader takes
        // that as an empty image.
        ar.WriteInt(has_pixels() ? height : 0);
        ar.WriteInt(has_pixels() ? width : 0);
        ar.WriteText(name);
        ar.WriteInt(kind);
        std::vector<std::uint8_t> png;
        if (has_pixels()) {
            DecodedImage image{width, height, pixels, grey};
            png = encode_png(image, kind == SKIN_KIND_GREY ? SKIN_KIND_GREY : SKIN_KIND_COLOUR);
            if (png.empty()) malformed("cannot encode " + name);
        }
        ar.WriteInt(static_cast<std::int32_t>(png.size()));
        // The length is written first, so a reader can check it against what remains.
        ar.WriteRaw(png.data(), png.size());
        return;
    }

    const int v = ar.archive_version();
    const std::int32_t stored_height = ar.ReadInt();
    const std::int32_t stored_width = ar.ReadInt();
    name = ar.ReadText();
    // The size is checked before anything is allocated for it.
    if (!skin_image_size_ok(stored_width, stored_height)) malformed("bad size of " + name);
    if (v >= kKindFromVersion) {
        // Older records have no kind, so the image keeps the kind it already had.
        kind = ar.ReadInt();
        if (kind != SKIN_KIND_COLOUR && kind != SKIN_KIND_GREY) malformed("unknown kind of " + name);
    }
    const bool empty = stored_width == 0 || stored_height == 0;
    if (v >= kPngFromVersion) {
        const std::int32_t length = ar.ReadInt();
        // The length is checked against the bytes left before allocating. A corrupt length
        // therefore fails as end of file instead of allocating a huge buffer.
        if (length < 0 || static_cast<std::size_t>(length) > ar.bytes_left()) {
            throw CArchiveException(ArchiveError::end_of_file, "skin image " + name + ": PNG of " +
                                                                   std::to_string(length) + " bytes");
        }
        std::vector<std::uint8_t> png(static_cast<std::size_t>(length));
        ar.ReadRaw(png.data(), png.size());
        if (length == 0 && empty) return;  // an image without pixels
        auto image = decode_png(png, kind == SKIN_KIND_GREY ? SKIN_KIND_GREY : SKIN_KIND_COLOUR);
        if (!image) malformed("PNG of " + name + " does not decode");
        // The PNG must have exactly the size the record states, so the stored dimensions and the
        // pixels always agree.
        if (image->width != stored_width || image->height != stored_height) {
            malformed("PNG of " + name + " is not " + std::to_string(stored_width) + " x " +
                      std::to_string(stored_height));
        }
        set_pixels(std::move(*image));
        return;
    }
    // Older records hold the words themselves.
    const std::int32_t count = ar.ReadInt();
    ar.ReadInt();  // not used
    // Counted in 64 bits so width × height cannot overflow; the count must equal it exactly.
    if (count < 0 || static_cast<std::int64_t>(count) != std::int64_t{stored_width} * stored_height) {
        malformed(std::to_string(count) + " pixels for " + name);
    }
    // Each word is read as four bytes, so all of the pixels must fit in what is left.
    if (static_cast<std::size_t>(count) * 4 > ar.bytes_left()) {
        throw CArchiveException(ArchiveError::end_of_file, "skin image " + name + ": pixels cut short");
    }
    width = stored_width;
    height = stored_height;
    // Raw-word records are always colour.
    kind = SKIN_KIND_COLOUR;
    pixels.resize(static_cast<std::size_t>(count));
    for (auto& word : pixels) word = static_cast<std::uint32_t>(ar.ReadInt());
}

std::unique_ptr<CAnimBitmap> CAnimBitmap::stored_plain() {
    auto image = std::make_unique<CAnimBitmap>();
    // The flag decides both the record name that is written and whether the animation fields
    // follow.
    image->stored_plain_ = true;
    return image;
}

void CAnimBitmap::use_whole_image_as_frame() {
    frame_width = width;
    frame_height = height;
    last_frame = 0;
}

const ArchiveClass& CAnimBitmap::archive_class() const {
    if (stored_plain_) return CSkinBitmap::archive_class();
    static const ArchiveClass& cls = archive_class_named("CAnimBitmap");
    return cls;
}

void CAnimBitmap::Serialize(CArchive& ar) {
    serialize_bitmap(ar);
    if (stored_plain_) {
        // A plain record carries no frame fields, so the whole image becomes its single frame.
        if (ar.IsLoading()) use_whole_image_as_frame();
        return;
    }
    if (ar.IsStoring()) {
        ar.WriteInt(count);
        ar.WriteInt(mode);
        ar.WriteInt(range_end);
        ar.WriteInt(range_start);
        handle_rect.write(ar);
        ar.WriteInt(frame_width);
        ar.WriteInt(frame_height);
        ar.WriteInt(last_frame);
        ar.WriteInt(type);
        ar.WriteInt(padding_left);
        ar.WriteInt(padding_right);
        ar.WriteInt(padding_top);
        ar.WriteInt(padding_bottom);
        return;
    }
    count = ar.ReadInt();
    mode = ar.ReadInt();
    range_end = ar.ReadInt();
    range_start = ar.ReadInt();
    handle_rect.read(ar);
    frame_width = ar.ReadInt();
    frame_height = ar.ReadInt();
    last_frame = ar.ReadInt();
    type = ar.ReadInt();
    // Older records end before the padding, which keeps its defaults.
    if (ar.archive_version() >= kPaddingFromVersion) {
        padding_left = ar.ReadInt();
        padding_right = ar.ReadInt();
        padding_top = ar.ReadInt();
        padding_bottom = ar.ReadInt();
    }
}

namespace {
// Runs at static initialisation. A plain record yields a CAnimBitmap flagged as stored plain, so
// every loaded image is a CAnimBitmap.
[[maybe_unused]] const bool skin_bitmap_bound = [] {
    auto& registry = ArchiveClassRegistry::instance();
    const bool plain = registry.bind("CSkinBitmap", [] { return CAnimBitmap::stored_plain(); });
    const bool animated = registry.bind("CAnimBitmap", [] { return std::make_unique<CAnimBitmap>(); });
    return plain && animated;
}();
}  // namespace

}  // namespace tf
