#pragma once
// The skins of one document: the skins stored with the patch, where skin
// files come from, and the lookups of images and text styles by name.
//
// Each document owns its list. Two plug-ins with different patches may live
// in one host process; a list shared by the process would let one patch's
// stored skins hide the other's of the same name. Editor thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/archive.h"
#include "document/skin_files.h"
#include "document/skin_info.h"
#include "document/skin_style_file.h"

namespace tf {

// The style categories that style by index names, index 0 to 6.
inline constexpr const char* SKIN_STYLE_NAMES_ENUM = "Normal,Heading 1,Heading 2,Heading 3,User 1, User 2, User 3";

class SkinList {
public:
    // Files from the folder named by TESSAFORM_SKINS, then the built-in files;
    // no font family counts as installed until the editor says otherwise.
    SkinList();
    ~SkinList();
    SkinList(const SkinList&) = delete;
    SkinList& operator=(const SkinList&) = delete;

    // ---- the skins ----
    std::size_t size() const { return skins_.size(); }
    SkinInfo& at(std::size_t index) const { return *skins_.at(index); }
    std::vector<std::string> names() const;
    // Appends `skin` unless one of its name (ignoring case) is listed; false then.
    bool add(std::unique_ptr<SkinInfo> skin);
    void clear() { skins_.clear(); }
    // Takes every skin of `other`, which is left empty; this list's own
    // skins are dropped and its file source and font lookup stay.
    void take_skins(SkinList& other);

    // The skin named `name` (ignoring case); else the one named "default",
    // else the first, remembering `name` as not found. A list without skins
    // makes an empty "default" skin, whose images and styles come from files.
    SkinInfo& find_skin(std::string_view name);
    const std::string& last_not_found() const { return last_not_found_; }

    // ---- images and styles ----
    // The image `name` of `skin` with its pixels, or null. A miss loads it
    // from the skin's folder, else from the "default" folder; when both fail
    // "Error Loading Image.  Check this file exists: %s" is shown and the
    // failure is remembered, so the next request returns null at once.
    // `kind` decides what a file is loaded as; a stored image keeps its own.
    std::shared_ptr<CAnimBitmap> image(SkinInfo& skin, std::string_view name, SkinImageKind kind = SKIN_KIND_COLOUR);
    // The style of `category`: stored with the skin, else from its style
    // file, else the fallback style.
    const SkinFontInfo& style(SkinInfo& skin, std::string_view category);
    // 0 "normal", 1 "heading 1", 2 "heading 2", 3 "heading 3", 4 "user 1",
    // 5 "user 2", 6 "user 3"; any other index "normal".
    const SkinFontInfo& style_by_index(SkinInfo& skin, int index);

    // ---- configuration ----
    SkinFileSource& files() { return files_; }
    const SkinFileSource& files() const { return files_; }
    void set_font_family_lookup(FontFamilyLookup lookup) { font_families_ = std::move(lookup); }

    // ---- the stored records ----
    // Reads the records that follow a non-zero skin flag in the document
    // header: for versions above 58 an int count (nothing when below 1),
    // else one record. A skin named like one already listed is dropped.
    void read_stored(CArchive& ar);
    // The skins to write back (those not made on demand).
    std::vector<const SkinInfo*> stored_skins() const;
    // Writes the count and records that follow a non-zero skin flag.
    void write_stored(CArchive& ar) const;

private:
    void read_style_file(SkinInfo& skin);

    std::vector<std::unique_ptr<SkinInfo>> skins_;
    std::string last_not_found_;
    SkinFileSource files_;
    FontFamilyLookup font_families_;
};

// Byte-wise comparison of two names with ASCII letters folded.
bool skin_names_equal(std::string_view a, std::string_view b);

}  // namespace tf
