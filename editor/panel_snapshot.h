#pragma once
// The panel painted offscreen, as the editor's window would show it: for
// the command line, the tests and the benchmarks.

#include <cstdint>
#include <string>
#include <vector>

#include "editor/geometry.h"
#include "editor/window_content.h"

namespace tf {

struct PanelImage {
    Size size;
    std::vector<std::uint32_t> pixels;  // rows of 0x00RRGGBB, top row first

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * size.width + x]; }
};

// Paints all of `content` into an image of its size.
PanelImage snapshot(WindowContent& content);
// Paints `area` of `content` into `image` (which must hold the content's size).
void paint_into(WindowContent& content, const Rect& area, PanelImage& image);

// Writes the image as an 8-bit RGB PNG; on failure returns false and says why.
bool write_png(const std::string& path, const PanelImage& image, std::string& error);

}  // namespace tf
