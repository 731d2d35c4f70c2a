#pragma once
// The desktop's pixel density as X clients learn it: the "Xft.dpi" resource
// that desktop settings daemons put into the root window's resource list.
// 96 dots per inch is scale 1.

#include <X11/Xlib.h>

namespace tf {

// The Xft.dpi value of a resource list text ("Xft.dpi:\t144\n..."), or 0 when
// the text is null, holds no such resource or one that is not a positive number.
double xft_dpi_from_resources(const char* resources);

// The scale the display's Xft.dpi asks for (1 when it sets none).
double display_scale(Display* display);

}  // namespace tf
