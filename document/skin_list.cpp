/*
 * Keeps a document's skins and answers lookups of skins, images and text styles by name. Missing
 * images and style files are loaded on the first request, and the outcome is cached in the skin.
 * Skins are matched with ASCII letters folded, and each listed skin points back at this list.
 * Reading stored records drops names already listed, and writing skips skins made on demand.
 */
#include "document/skin_list.h"

#include "base/message_box.h"
#include "document/skin_image_file.h"

namespace tf {

namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

bool skin_names_equal(std::string_view a, std::string_view b) {
    // Folding keeps one byte for one byte, so names of different lengths never match; e.g.
    // "Default" and "DEFAULT" match, but "default " does not.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

SkinList::SkinList() : files_(SkinFileSource::from_environment()) {}

SkinList::~SkinList() = default;

std::vector<std::string> SkinList::names() const {
    std::vector<std::string> result;
    for (const auto& skin : skins_) result.push_back(skin->name);
    return result;
}

bool SkinList::add(std::unique_ptr<SkinInfo> skin) {
    if (!skin) return false;
    for (const auto& listed : skins_)
        if (skin_names_equal(listed->name, skin->name)) return false;
    skin->list = this;
    skins_.push_back(std::move(skin));
    return true;
}

void SkinList::take_skins(SkinList& other) {
    skins_ = std::move(other.skins_);
    other.skins_.clear();
    // The moved skins still point at other until they are repointed here.
    for (auto& skin : skins_) skin->list = this;
    last_not_found_.clear();
}

SkinInfo& SkinList::find_skin(std::string_view name) {
    for (const auto& skin : skins_)
        if (skin_names_equal(skin->name, name)) return *skin;
    // Recorded only on a miss; a later successful lookup leaves the previous miss in place.
    last_not_found_ = std::string(name);
    for (const auto& skin : skins_)
        if (skin_names_equal(skin->name, "default")) return *skin;
    if (skins_.empty()) {
        auto made = std::make_unique<SkinInfo>();
        made->name = "default";
        made->made_on_demand = true;
        add(std::move(made));
    }
    // A non-empty list without "default" gives its first skin. The made skin cannot be refused by
    // add, because the list was empty.
    return *skins_.front();
}

std::shared_ptr<CAnimBitmap> SkinList::image(SkinInfo& skin, std::string_view name, SkinImageKind kind) {
    if (auto it = skin.images.find(name); it != skin.images.end())
        return it->second->has_pixels() ? it->second : nullptr;

    auto made = std::make_shared<CAnimBitmap>();
    std::string folder = skin.name;
    // At most two attempts. E.g. skin "Blue" and image "knob" try stem "Blue/knob", then
    // "default/knob"; a skin already named "default" tries only once.
    for (;;) {
        made->name = std::string(name);
        made->kind = kind;
        // The skin named "global" keeps its images in the base folder itself.
        const std::string stem = (skin_names_equal(folder, "global") ? std::string() : folder + "/") + made->name;
        const ImageFileResult loaded = load_skin_image_file(files_, stem, *made);
        if (loaded.ok) break;
        if (skin_names_equal(folder, "default")) {
            // The path shown is that of the last attempt, the one in the default folder.
            show_message("Error Loading Image.  Check this file exists: " + files_.display_path(loaded.path));
            break;
        }
        folder = "default";
        made = std::make_shared<CAnimBitmap>();  // nothing of the failed attempt is kept
    }
    // Entered also when loading failed, so that the next request ends here.
    skin.images.emplace(std::string(name), made);
    return made->has_pixels() ? made : nullptr;
}

void SkinList::read_style_file(SkinInfo& skin) {
    // Set before reading, so a skin with neither its own style file nor the default one does not
    // search again.
    skin.file_styles_read = true;
    const std::string own = skin.name + "/global.txt";
    auto text = files_.read(own);
    if (!text) text = files_.read("default/global.txt");
    if (text) skin.file_styles = parse_style_file(as_text(*text), font_families_);
}

const SkinFontInfo& SkinList::style(SkinInfo& skin, std::string_view category) {
    for (const auto& s : skin.styles)
        if (s->category == category) return *s;
    // Stored styles are searched before the file, so a category stored with the skin never causes
    // a file read.
    if (!skin.file_styles_read) read_style_file(skin);
    for (const auto& s : skin.file_styles)
        if (s->category == category) return *s;
    return fallback_skin_style();
}

const SkinFontInfo& SkinList::style_by_index(SkinInfo& skin, int index) {
    static constexpr const char* kCategories[] = {"normal", "heading 1", "heading 2", "heading 3",
                                                  "user 1", "user 2",    "user 3"};
    const bool listed = index >= 0 && index < static_cast<int>(std::size(kCategories));
    // Out-of-range indices, e.g. -1 or 7, fall back to "normal".
    return style(skin, kCategories[listed ? index : 0]);
}

void SkinList::read_stored(CArchive& ar) {
    // A count of zero or below reads no records.
    const std::int32_t count = ar.archive_version() > 58 ? ar.ReadInt() : 1;
    // Every reference takes at least two bytes, so a lying count ends at the
    // file's end instead of driving allocation.
    for (std::int32_t i = 0; i < count; ++i) {
        ArchiveObject* object = ar.ReadObject("SkinInfo");
        auto* skin = dynamic_cast<SkinInfo*>(object);
        // Objects of other classes are ignored.
        if (!skin) continue;
        bool listed = false;
        for (const auto& s : skins_) listed = listed || skin_names_equal(s->name, skin->name);
        if (listed) continue;  // dropped un-adopted: later references may still name it
        std::unique_ptr<SkinInfo> owned = ar.adopt_as(skin);
        if (!owned) throw CArchiveException(ArchiveError::generic, "skin " + skin->name + " listed twice");
        add(std::move(owned));
    }
}

std::vector<const SkinInfo*> SkinList::stored_skins() const {
    std::vector<const SkinInfo*> result;
    for (const auto& skin : skins_)
        if (!skin->made_on_demand) result.push_back(skin.get());
    return result;
}

void SkinList::write_stored(CArchive& ar) const {
    const auto skins = stored_skins();
    // The count covers only the stored skins, so it matches the records that follow.
    ar.WriteInt(static_cast<std::int32_t>(skins.size()));
    for (const SkinInfo* skin : skins) ar.WriteObject(skin);
}

}  // namespace tf
