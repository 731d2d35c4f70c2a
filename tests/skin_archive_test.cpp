// Skins stored in the patch: the records of every layout, the round trip
// through the document's writer, and records that lie or end early.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "base/message_box.h"
#include "document/skin_png.h"
#include "tests/document_test_support.h"
#include "tests/skin_test_support.h"

namespace tf {
namespace {

using test::container_record;
using test::document_bytes;
using test::Record;
using Bytes = std::vector<std::uint8_t>;

// A 2 × 2 RGBA PNG: red opaque, green half transparent, blue clear, white.
Bytes small_png() {
    return skin_test::png_file(2, 2, PNG_FORMAT_RGBA,
                               {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0x80, 0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF});
}
// These are the decoded pixels of small_png: the low three bytes are RGB, and the top byte holds
// 255 minus the PNG's alpha. So the half-transparent green's 0x80 becomes 0x7F, the clear blue's 0
// becomes 0xFF, and the opaque pixels get 0x00.
const std::vector<std::uint32_t> kSmallPixels = {0x00FF0000, 0x7F00FF00, 0xFF0000FF, 0x00FFFFFF};

// The fields of one stored image record. The defaults make a valid 2 × 2 CAnimBitmap named "knob",
// and each failing case changes just one of them.
struct ImageFields {
    std::string cls = "CAnimBitmap";
    std::int32_t height = 2;
    std::int32_t width = 2;
    std::string name = "knob";
    std::int32_t kind = 0;
    Bytes png = small_png();
    std::optional<std::int32_t> png_length;    // the stored length, when it lies
    std::optional<std::int32_t> pixel_count;   // old layout: the stored count, when it lies
    std::vector<std::uint32_t> pixels = kSmallPixels;  // old layout
    bool cut_after_frames = false;             // the record ends inside the animation part
};

// Writes an image record at layout v with three gates: kind from 95163, a length-prefixed PNG from
// 94961 (before that, a count, a zero and the raw pixels), and four paddings from 95061. Only a
// CAnimBitmap goes on to the animation fields.
Record image_record(int v, const ImageFields& f) {
    return test::record(f.cls, [v, f](CArchive& ar) {
        ar.WriteInt(f.height);
        ar.WriteInt(f.width);
        ar.WriteText(f.name);
        if (v >= 95163) ar.WriteInt(f.kind);
        if (v >= 94961) {
            // When png_length is set, the stored length differs from the bytes actually written;
            // this is how the cases make a record lie about its size.
            ar.WriteInt(f.png_length.value_or(static_cast<std::int32_t>(f.png.size())));
            ar.WriteRaw(f.png.data(), f.png.size());
        } else {
            ar.WriteInt(f.pixel_count.value_or(static_cast<std::int32_t>(f.pixels.size())));
            ar.WriteInt(0);
            for (std::uint32_t p : f.pixels) ar.WriteInt(static_cast<std::int32_t>(p));
        }
        if (f.cls != "CAnimBitmap") return;
        ar.WriteInt(7);    // count
        ar.WriteInt(3);    // mode
        ar.WriteInt(90);   // range end
        ar.WriteInt(4);    // range start
        test::write_rect(ar, 1, 2, 3, 4);
        ar.WriteInt(2);    // frame width
        ar.WriteInt(1);    // frame height
        // Stopping here leaves the record without its last-frame and type fields, so the reader
        // runs out inside the animation part.
        if (f.cut_after_frames) return;
        ar.WriteInt(1);    // last frame
        ar.WriteInt(0);    // type
        if (v >= 95061) {
            // The four paddings: the tests read 11 back as padding_left, 12 as padding_right and
            // 14 as padding_bottom.
            ar.WriteInt(11);
            ar.WriteInt(12);
            ar.WriteInt(13);
            ar.WriteInt(14);
        }
    });
}

// A style record holds a category, a family, a size and a colour. Layouts after 95129 add a
// background colour and the bold flag; older ones load with background -1 and flags 0.
Record style_record(int v, const std::string& category, std::int32_t size = 17) {
    return test::record("SkinFontInfo", [=](CArchive& ar) {
        ar.WriteText(category);
        ar.WriteText("Courier");
        ar.WriteInt(size);
        ar.WriteInt(0x123456);
        if (v > 95129) {
            ar.WriteInt(0x654321);
            ar.WriteInt(SFI_BOLD);
        }
    });
}

// A skin record holds its name, then its images one object at a time, ended by a null object, then
// its styles as one object list.
Record skin_record(const std::string& name, std::vector<Record> images, std::vector<Record> styles) {
    return test::record("SkinInfo", [=](CArchive& ar) {
        ar.WriteText(name);
        for (const auto& image : images) ar.WriteObject(image.get());
        ar.WriteObject(nullptr);
        std::vector<const ArchiveObject*> raw;
        for (const auto& s : styles) raw.push_back(s.get());
        ar.WriteObjectList(raw);
    });
}

// Builds a whole document with the skin flag set and an empty root container. The skin count
// defaults to the number of records but can be given separately so that it lies.
Bytes skin_document(int v, std::vector<Record> skins, std::optional<int> count = std::nullopt) {
    test::HeaderFields h;
    h.skin_flag = 1;
    h.skin_count = count.value_or(static_cast<int>(skins.size()));
    h.skin_records = std::move(skins);
    return document_bytes(v, container_record(v, {}), h);
}

// One skin, "Metal", with an animated knob, a plain CSkinBitmap background and two styles of sizes
// 17 and 9. The round trip, truncation and fuzz-seed tests all start from it.
Bytes standard_document() {
    ImageFields plain;
    plain.cls = "CSkinBitmap";
    plain.name = "background";
    return skin_document(95610, {skin_record("Metal",
                                             {image_record(95610, ImageFields{}), image_record(95610, plain)},
                                             {style_record(95610, "control_label"), style_record(95610, "tty", 9)})});
}

TEST(SkinArchive, StoredSkinsLoadAtEveryLayout) {
    // These layouts fall on both sides of each gate the record writers use. At 58 the header's
    // skin count is written as 0, yet one skin is still expected to load.
    for (int v : {95610, 95200, 95100, 95000, 94900, 59, 58}) {
        SCOPED_TRACE(v);
        ImageFields fields;
        CTessaformDocVST doc;
        const Bytes bytes = v > 58 ? skin_document(v, {skin_record("Metal", {image_record(v, fields)},
                                                                   {style_record(v, "tty")})})
                                   : skin_document(v, {skin_record("Metal", {image_record(v, fields)}, {style_record(v, "tty")})},
                                                   0);
        const auto result = doc.load(bytes);
        ASSERT_TRUE(result.ok) << result.error;
        ASSERT_EQ(doc.skins().size(), 1u);
        SkinInfo& skin = doc.skins().at(0);
        EXPECT_EQ(skin.name, "Metal");
        auto image = doc.skins().image(skin, "knob");
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixels, kSmallPixels);
        EXPECT_EQ(image->count, 7);
        EXPECT_EQ(image->mode, 3);
        EXPECT_EQ(image->range_end, 90);
        EXPECT_EQ(image->range_start, 4);
        EXPECT_EQ(image->handle_rect, (DocRect{1, 2, 3, 4}));
        EXPECT_EQ(image->frame_width, 2);
        EXPECT_EQ(image->frame_height, 1);
        EXPECT_EQ(image->last_frame, 1);
        EXPECT_EQ(image->type, 0);
        // Layouts before 95061 store no paddings, so they read back as 0.
        EXPECT_EQ(image->padding_left, v >= 95061 ? 11 : 0);
        EXPECT_EQ(image->padding_bottom, v >= 95061 ? 14 : 0);
        const SkinFontInfo& style = doc.skins().style(skin, "tty");
        EXPECT_EQ(style.family, "Courier");
        EXPECT_EQ(style.size, 17);
        EXPECT_EQ(style.colour, 0x123456);
        EXPECT_EQ(style.background, v > 95129 ? 0x654321 : -1);
        EXPECT_EQ(style.flags, v > 95129 ? SFI_BOLD : 0);
    }
}

// The second write must match the first byte for byte, so everything that loading reads is written
// back unchanged.
TEST(SkinArchive, StoredSkinsSurviveTheRoundTrip) {
    CTessaformDocVST doc;
    const auto result = doc.load(standard_document());
    ASSERT_TRUE(result.ok) << result.error;
    const Bytes written = doc.write();
    CTessaformDocVST again;
    ASSERT_TRUE(again.load(written).ok);
    EXPECT_EQ(again.write(), written);

    ASSERT_EQ(again.skins().size(), 1u);
    SkinInfo& skin = again.skins().at(0);
    EXPECT_EQ(skin.name, "Metal");
    auto knob = again.skins().image(skin, "knob");
    ASSERT_TRUE(knob);
    EXPECT_EQ(knob->pixels, kSmallPixels);
    EXPECT_EQ(knob->archive_class().name, "CAnimBitmap");
    EXPECT_EQ(knob->padding_right, 12);
    auto background = again.skins().image(skin, "background");
    ASSERT_TRUE(background);
    EXPECT_EQ(background->archive_class().name, "CSkinBitmap");  // written back as it was stored
    EXPECT_EQ(background->pixels, kSmallPixels);
    // The plain record stored no frame fields, yet it loads as one frame of the whole image: last
    // frame 0 and frame height 2, the image's height.
    EXPECT_EQ(background->last_frame, 0);  // a plain image is one frame of its whole size
    EXPECT_EQ(background->frame_height, 2);
    EXPECT_EQ(again.skins().style(skin, "tty").size, 9);
    EXPECT_EQ(again.skins().style(skin, "control_label").size, 17);
}

// A grey-kind image fills the one-byte-per-pixel grey vector with the PNG's grey levels, and it
// comes back the same after a write and a reload.
TEST(SkinArchive, GreyImagesRoundTripAsOneBytePerPixel) {
    ImageFields grey;
    grey.kind = SKIN_KIND_GREY;
    grey.png = skin_test::png_file(2, 2, PNG_FORMAT_GRAY, {0, 64, 128, 255});
    CTessaformDocVST doc;
    ASSERT_TRUE(doc.load(skin_document(95610, {skin_record("Metal", {image_record(95610, grey)}, {})})).ok);
    auto image = doc.skins().image(doc.skins().at(0), "knob");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->grey, (std::vector<std::uint8_t>{0, 64, 128, 255}));
    CTessaformDocVST again;
    ASSERT_TRUE(again.load(doc.write()).ok);
    EXPECT_EQ(again.skins().image(again.skins().at(0), "knob")->grey, image->grey);
}

// With the base folder and built-in images cleared, asking for an image that is not stored returns
// null. The lookup adds nothing to the skin, so the written document still holds 2 images.
TEST(SkinArchive, ImagesAskedForAfterLoadingAreNotWrittenBack) {
    CTessaformDocVST doc;
    ASSERT_TRUE(doc.load(standard_document()).ok);
    MessageCapture quiet;
    doc.skins().files().set_base_folder({});
    doc.skins().files().set_builtin({});
    SkinInfo& skin = doc.skins().at(0);
    EXPECT_EQ(doc.skins().image(skin, "not_stored"), nullptr);
    CTessaformDocVST again;
    ASSERT_TRUE(again.load(doc.write()).ok);
    EXPECT_EQ(again.skins().at(0).images.size(), 2u);
}

// Skin names are compared without regard to case, and the first skin wins: "METAL" is dropped and
// the style size 1 from "Metal" remains.
TEST(SkinArchive, SkinOfAListedNameIsDropped) {
    CTessaformDocVST doc;
    const auto result = doc.load(skin_document(
        95610, {skin_record("Metal", {}, {style_record(95610, "a", 1)}), skin_record("METAL", {}, {style_record(95610, "a", 2)}),
                skin_record("Wood", {}, {})}));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(doc.skins().names(), (std::vector<std::string>{"Metal", "Wood"}));
    EXPECT_EQ(doc.skins().style(doc.skins().at(0), "a").size, 1);
}

// A document loaded without skins has skin_flag 0. A skin added in memory makes the writer set the
// flag, so the reloaded document reads 1.
TEST(SkinArchive, SkinsMadeInMemoryAreWrittenWithAFlag) {
    CTessaformDocVST doc;
    ASSERT_TRUE(doc.load(document_bytes(95610, container_record(95610, {}))).ok);
    EXPECT_EQ(doc.skin_flag, 0);
    auto skin = std::make_unique<SkinInfo>();
    skin->name = "Made";
    auto image = std::make_shared<CAnimBitmap>();
    image->name = "dot";
    image->set_pixels(DecodedImage{1, 1, {0x80123456}, {}});
    skin->add_stored_image(image);
    doc.skins().add(std::move(skin));
    CTessaformDocVST again;
    ASSERT_TRUE(again.load(doc.write()).ok);
    ASSERT_EQ(again.skins().size(), 1u);
    EXPECT_EQ(again.skin_flag, 1);
    EXPECT_EQ(again.skins().image(again.skins().at(0), "dot")->pixels, (std::vector<std::uint32_t>{0x80123456}));
}

// Each case must fail with a message and leave the document without a root and without skins, so a
// failed load keeps none of what it read before the failure.
TEST(SkinArchive, RecordsThatLieFailTheLoad) {
    struct Case {
        const char* what;
        std::function<Bytes()> bytes;
    };
    auto with_image = [](ImageFields f, int v = 95610) {
        return skin_document(v, {skin_record("Metal", {image_record(v, f)}, {})});
    };
    auto corrupt_png = [] {
        Bytes png = small_png();
        // Flipping one byte in the middle of the PNG keeps its length right but stops it from
        // decoding.
        png[png.size() / 2] ^= 0x5A;
        return png;
    };
    const Case cases[] = {
        {"negative PNG length", [&] { ImageFields f; f.png_length = -1; return with_image(f); }},
        {"PNG length past the end", [&] { ImageFields f; f.png_length = 0x7FFFFFF0; return with_image(f); }},
        {"PNG length short of the data", [&] { ImageFields f; f.png_length = 20; return with_image(f); }},
        {"PNG that does not decode", [&] { ImageFields f; f.png = corrupt_png(); return with_image(f); }},
        {"PNG bytes that are no PNG", [&] { ImageFields f; f.png = Bytes(40, 0x42); return with_image(f); }},
        {"width and height not those of the PNG", [&] { ImageFields f; f.width = 3; return with_image(f); }},
        {"height swapped", [&] { ImageFields f; f.height = 1; f.width = 4; return with_image(f); }},
        {"negative width", [&] { ImageFields f; f.width = -2; return with_image(f); }},
        {"huge size", [&] { ImageFields f; f.width = 1 << 20; f.height = 1 << 20; return with_image(f); }},
        {"empty PNG for a sized image", [&] { ImageFields f; f.png.clear(); return with_image(f); }},
        {"unknown kind", [&] { ImageFields f; f.kind = 7; return with_image(f); }},
        {"old pixels: count not width × height", [&] { ImageFields f; f.pixel_count = 3; return with_image(f, 94900); }},
        {"old pixels: negative count", [&] { ImageFields f; f.pixel_count = -4; return with_image(f, 94900); }},
        {"old pixels: huge count", [&] {
             ImageFields f;
             f.width = 16384;
             f.height = 1024;
             // The count matches width × height (16384 × 1024 = 16,777,216 pixels), so only a
             // limit on image size can reject this record.
             f.pixel_count = 16384 * 1024;
             return with_image(f, 94900);
         }},
        {"image record cut inside its frames", [&] { ImageFields f; f.cut_after_frames = true; return with_image(f); }},
        {"skin count beyond the records", [&] { return skin_document(95610, {skin_record("Metal", {}, {})}, 0x7FFFFFFF); }},
        {"negative skin count before a record",
         [&] { return skin_document(95610, {skin_record("Metal", {}, {})}, -1); }},
        {"a style where an image belongs",
         [&] {
             // A SkinFontInfo is written where the first image object belongs, and the image list
             // is never ended.
             return skin_document(95610, {test::record("SkinInfo", [](CArchive& ar) {
                                      ar.WriteText("Metal");
                                      auto style = style_record(95610, "x");
                                      ar.WriteObject(style.get());
                                  })});
         }},
        {"style list count beyond the records",
         [&] {
             return skin_document(95610, {test::record("SkinInfo", [](CArchive& ar) {
                                      ar.WriteText("Metal");
                                      ar.WriteObject(nullptr);
                                      // The style list claims 0x40000000 entries, but the record
                                      // ends at once.
                                      ar.WriteCount(0x40000000);
                                  })});
         }},
        {"one image listed twice",
         [&] {
             Record image = image_record(95610, ImageFields{});
             return skin_document(95610, {test::record("SkinInfo", [image](CArchive& ar) {
                                      ar.WriteText("Metal");
                                      ar.WriteObject(image.get());
                                      // The same record object goes into one image list twice, and
                                      // that must fail the load.
                                      ar.WriteObject(image.get());
                                      ar.WriteObject(nullptr);
                                      ar.WriteCount(0);
                                  })});
         }},
        {"a skin record in place of the root",
         [&] {
             // The count says one skin but none follows: the root is read as one.
             return skin_document(95610, {}, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTessaformDocVST doc;
        const auto result = doc.load(c.bytes());
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.empty());
        EXPECT_EQ(doc.root(), nullptr);
        EXPECT_EQ(doc.skins().size(), 0u);
    }
}

// Every prefix shorter than the whole document must fail and leave no skins. The full length is
// then loaded to show that the last prefix really was short.
TEST(SkinArchive, EveryTruncationFailsCleanly) {
    const Bytes whole = standard_document();
    for (std::size_t length = 0; length < whole.size(); ++length) {
        CTessaformDocVST doc;
        const auto result = doc.load(std::span<const std::uint8_t>(whole.data(), length));
        ASSERT_FALSE(result.ok) << length;
        EXPECT_EQ(doc.skins().size(), 0u);
    }
    CTessaformDocVST doc;
    EXPECT_TRUE(doc.load(whole).ok);
}

// Encoding and decoding keep every pixel, including partly transparent ones. encode_png returns
// empty bytes when the pixels fall short of width × height, here 3 for 2 × 2.
TEST(SkinArchive, EncodedPngDecodesToTheSamePixels) {
    DecodedImage image{3, 2, {0x00000000, 0xFF123456, 0x7FABCDEF, 0x01FFFFFF, 0x80808080, 0x00010203}, {}};
    const Bytes png = encode_png(image, SKIN_KIND_COLOUR);
    ASSERT_FALSE(png.empty());
    auto back = decode_png(png, SKIN_KIND_COLOUR);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->pixels, image.pixels);
    EXPECT_TRUE(encode_png(DecodedImage{2, 2, {1, 2, 3}, {}}, SKIN_KIND_COLOUR).empty());  // pixels missing
}

// The document fuzz target's seed with a stored skin is made by the writer;
// TF_WRITE_FUZZ_SEEDS=1 rewrites it.
TEST(SkinArchive, FuzzSeedHoldsAStoredSkin) {
    CTessaformDocVST doc;
    ASSERT_TRUE(doc.load(standard_document()).ok);
    const Bytes seed = doc.write();
    const auto path = std::filesystem::path(TF_SOURCE_DIR) / "fuzz" / "seeds" / "fuzz_document" / "stored_skin.bin";
    // With TF_WRITE_FUZZ_SEEDS set, the seed is rewritten first. The comparison below always runs,
    // so a stale seed fails whenever the variable is unset.
    if (std::getenv("TF_WRITE_FUZZ_SEEDS")) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    }
    std::ifstream in(path, std::ios::binary);
    const Bytes committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(committed, seed);
    CTessaformDocVST loaded;
    ASSERT_TRUE(loaded.load(committed).ok);
    EXPECT_EQ(loaded.skins().size(), 1u);
}

}  // namespace
}  // namespace tf
