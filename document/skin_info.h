#pragma once
// A skin: a named set of images and text styles. Editor thread.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/archive.h"
#include "document/skin_bitmap.h"
#include "document/skin_font_info.h"

namespace tf {

class SkinList;

class SkinInfo : public ArchiveObject {
public:
    std::string name;
    // Images by name: those stored with the skin, and those asked for since,
    // loaded from files or not (an image without pixels stands for one that
    // failed to load, so that it is not looked for again).
    std::map<std::string, std::shared_ptr<CAnimBitmap>, std::less<>> images;
    // The styles stored with the skin; they win over the style file's.
    std::vector<std::unique_ptr<SkinFontInfo>> styles;
    // The styles of the skin's style file, read on the first style request.
    std::vector<std::unique_ptr<SkinFontInfo>> file_styles;
    bool file_styles_read = false;
    // Made by the list because it had no skin at all; never written.
    bool made_on_demand = false;
    SkinList* list = nullptr;  // set when a list takes the skin

    // The images read with the skin, in their stored order, that the skin's
    // record writes back.
    std::vector<std::shared_ptr<CAnimBitmap>> stored_images() const;
    // Enters an image as one stored with the skin (replacing one of its name).
    void add_stored_image(std::shared_ptr<CAnimBitmap> image);

    const ArchiveClass& archive_class() const override;
    void Serialize(CArchive& ar) override;

private:
    std::vector<std::string> stored_order_;
};

}  // namespace tf
