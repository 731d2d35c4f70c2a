#pragma once
// A text style of a skin: which font, size and colours a category of text
// ("control_label", "heading 1" …) is drawn with. Editor thread.

#include <cstdint>
#include <string>

#include "document/archive.h"

namespace tf {

// SkinFontInfo::flags.
enum : std::int32_t {
    SFI_CENTRED = 0x08,
    SFI_RIGHT = 0x10,  // left-aligned when neither this nor SFI_CENTRED is set
    SFI_UNDERLINE = 0x40,
    SFI_BOLD = 0x80,
    SFI_LIGHT = 0x100,
    SFI_ITALIC = 0x200,
};

class SkinFontInfo : public ArchiveObject {
public:
    std::string category;
    std::string family = "Arial";
    std::int32_t size = 12;             // pixels of character height
    std::int32_t colour = 0xFFFFFF;     // 0x00RRGGBB
    std::int32_t background = -1;       // 0x00RRGGBB; negative for none
    std::int32_t flags = 0;             // SFI_*

    const ArchiveClass& archive_class() const override;
    void Serialize(CArchive& ar) override;
};

// The style of a category that a skin does not hold: family "System", size
// 12, white, empty category. Process-wide and never changed.
const SkinFontInfo& fallback_skin_style();

}  // namespace tf
