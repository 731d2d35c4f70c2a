/*
 * Reads the desktop's Xft.dpi from the root window's resource string through an Xrm database and
 * turns it into a scale. For example, "Xft.dpi: 144" gives 144 / 96 = 1.5.
 */
#include "editor/x11_dpi.h"

#include <X11/Xresource.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace tf {

double xft_dpi_from_resources(const char* resources) {
    if (!resources) return 0.0;
    // The resource manager matches the name the way every other client does
    // ("Xft.dpi", "Xft*dpi", "*dpi" all apply).
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (!database) return 0.0;
    char* type = nullptr;
    XrmValue value{};
    double dpi = 0.0;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr && value.size > 0) {
        // The value need not end in a null within its size, so the copy stops at `value.size`.
        const std::string text(value.addr, strnlen(value.addr, value.size));
        char* end = nullptr;
        const double parsed = std::strtod(text.c_str(), &end);
        // Accepts the number only when strtod read at least one character and the value is above 0
        // and below 10000; otherwise `dpi` stays 0.
        if (end != text.c_str() && parsed > 0.0 && parsed < 10000.0) dpi = parsed;
    }
    // The text was copied out first, because `value.addr` points into the database.
    XrmDestroyDatabase(database);
    return dpi;
}

double display_scale(Display* display) {
    const double dpi = xft_dpi_from_resources(XResourceManagerString(display));
    // No usable dpi (0) gives scale 1.
    return dpi > 0.0 ? dpi / 96.0 : 1.0;
}

}  // namespace tf
