/*
 * Holds one skin's images and styles and writes or reads its record: the name, then the stored
 * images one by one up to a null reference, then the list of stored styles. Only images entered
 * through add_stored_image are written, in the order kept by stored_order_. Images loaded later
 * from files share the map but not that order, so they are never written. File styles are not part
 * of the record.
 */
#include "document/skin_info.h"

#include <algorithm>

#include "document/doc_ob.h"

namespace tf {

const ArchiveClass& SkinInfo::archive_class() const {
    static const ArchiveClass& cls = archive_class_named("SkinInfo");
    return cls;
}

std::vector<std::shared_ptr<CAnimBitmap>> SkinInfo::stored_images() const {
    std::vector<std::shared_ptr<CAnimBitmap>> result;
    // Names no longer present in the map are skipped rather than written as null.
    for (const std::string& image_name : stored_order_) {
        if (auto it = images.find(image_name); it != images.end()) result.push_back(it->second);
    }
    return result;
}

void SkinInfo::add_stored_image(std::shared_ptr<CAnimBitmap> image) {
    if (!image) return;
    const std::string key = image->name;
    // Re-adding a name moves it to the end of the order and replaces the map entry. So a record
    // holding the same image name twice keeps the later image, and writes it last.
    stored_order_.erase(std::remove(stored_order_.begin(), stored_order_.end(), key), stored_order_.end());
    stored_order_.push_back(key);
    images[key] = std::move(image);
}

void SkinInfo::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteText(name);
        for (const auto& image : stored_images()) ar.WriteObject(image.get());
        ar.WriteObject(nullptr);
        std::vector<const ArchiveObject*> raw;
        for (const auto& style : styles) raw.push_back(style.get());
        ar.WriteObjectList(raw);
        return;
    }
    name = ar.ReadText();
    // Images follow one after another up to a null reference; each takes at
    // least two bytes, so the file's end bounds the loop.
    while (ArchiveObject* object = ar.ReadObject("CSkinBitmap")) {
        auto* image = dynamic_cast<CAnimBitmap*>(object);
        std::unique_ptr<CAnimBitmap> owned = image ? ar.adopt_as(image) : nullptr;
        if (!owned) throw CArchiveException(ArchiveError::generic, "skin " + name + ": image listed twice");
        add_stored_image(std::shared_ptr<CAnimBitmap>(std::move(owned)));
    }
    for (ArchiveObject* object : ar.ReadObjectList("SkinFontInfo")) {
        if (!object) continue;
        auto* style = dynamic_cast<SkinFontInfo*>(object);
        std::unique_ptr<SkinFontInfo> owned = style ? ar.adopt_as(style) : nullptr;
        if (!owned) throw CArchiveException(ArchiveError::generic, "skin " + name + ": style listed twice");
        styles.push_back(std::move(owned));
    }
}

namespace {
[[maybe_unused]] const bool skin_info_bound = bind_document_classes<SkinInfo>({"SkinInfo"});
}  // namespace

}  // namespace tf
