/*
 * Writes and reads one text style as an archive record, and holds the style used when a skin has
 * none for a category. Fields go out in a fixed order and come back in that order; the last two
 * are read only from newer archives.
 */
#include "document/skin_font_info.h"

#include "document/doc_ob.h"

namespace tf {

namespace {
// Records from this version on carry the background colour and the flags.
constexpr int kColoursAfterVersion = 95129;
}  // namespace

const ArchiveClass& SkinFontInfo::archive_class() const {
    static const ArchiveClass& cls = archive_class_named("SkinFontInfo");
    return cls;
}

void SkinFontInfo::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteText(category);
        ar.WriteText(family);
        ar.WriteInt(size);
        ar.WriteInt(colour);
        ar.WriteInt(background);
        ar.WriteInt(flags);
        return;
    }
    category = ar.ReadText();
    family = ar.ReadText();
    size = ar.ReadInt();
    colour = ar.ReadInt();
    // Older records stop after the colour, so background and flags keep their current values,
    // which are -1 and 0 on a new object.
    if (ar.archive_version() > kColoursAfterVersion) {
        background = ar.ReadInt();
        flags = ar.ReadInt();
    }
}

const SkinFontInfo& fallback_skin_style() {
    static const SkinFontInfo style = [] {
        SkinFontInfo s;
        s.family = "System";
        return s;
    }();
    return style;
}

namespace {
[[maybe_unused]] const bool skin_font_info_bound = bind_document_classes<SkinFontInfo>({"SkinFontInfo"});
}  // namespace

}  // namespace tf
