// tessaform_skin_painter OUT_DIR: paints the built-in skin "default" (images,
// their descriptions and the text styles) into OUT_DIR.

#include <cairo.h>

#include <cstdio>
#include <exception>
#include <filesystem>

#include "tools/skin_painter/skin_images.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tessaform_skin_painter OUT_DIR\n");
    return 2;
  }
  try {
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const tf::skin_painter::SkinWriter out(folder);
    tf::skin_painter::paint_panel_images(out);
    tf::skin_painter::paint_knobs(out);
    tf::skin_painter::paint_sliders(out);
    tf::skin_painter::paint_buttons(out);
    tf::skin_painter::paint_indicators(out);
    tf::skin_painter::write_text_styles(out);
    // Frees cairo's caches, so that leak checkers see a clean exit.
    cairo_debug_reset_static_data();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tessaform_skin_painter: %s\n", error.what());
    return 1;
  }
  return 0;
}
