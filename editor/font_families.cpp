#include "editor/font_families.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>

namespace tf {

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetFree {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// The font configuration the lookups use: loaded on first use, shared by the
// process (the installed fonts are the same for every plug-in instance) and
// released at exit, so that nothing of it outlives the process's checks.
class FontConfiguration {
public:
    ~FontConfiguration() {
        if (config_) FcConfigDestroy(config_);
    }
    // Runs `use` with the configuration (null when it cannot be loaded), one caller at a time.
    template <class F>
    auto with(F&& use) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!loaded_) {
            loaded_ = true;
            config_ = FcInitLoadConfigAndFonts();
        }
        return use(config_);
    }

private:
    std::mutex mutex_;
    bool loaded_ = false;
    FcConfig* config_ = nullptr;
};

FontConfiguration& font_configuration() {
    static FontConfiguration configuration;
    return configuration;
}

}  // namespace

std::optional<std::string> installed_font_family(std::string_view family) {
    if (family.empty() || family.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string name(family);
    std::unique_ptr<FcPattern, PatternFree> pattern(FcPatternCreate());
    std::unique_ptr<FcObjectSet, ObjectSetFree> objects(FcObjectSetBuild(FC_FAMILY, nullptr));
    if (!pattern || !objects) return std::nullopt;
    // Family names in a pattern are matched ignoring case (and blanks), so
    // the list holds the fonts of that family however the file spells it.
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    std::unique_ptr<FcFontSet, FontSetFree> fonts(font_configuration().with([&](FcConfig* config) -> FcFontSet* {
        return config ? FcFontList(config, pattern.get(), objects.get()) : nullptr;
    }));
    if (!fonts) return std::nullopt;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* value = nullptr;
        for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &value) == FcResultMatch; ++n) {
            const std::string_view installed(reinterpret_cast<const char*>(value));
            if (equal_ignoring_case(installed, family)) return std::string(installed);
        }
    }
    return std::nullopt;
}

FontFamilyLookup system_font_families() { return installed_font_family; }

}  // namespace tf
