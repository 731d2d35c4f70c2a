// The panel's own images: the tiled background and the frame of panel groups.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "tools/skin_painter/palette.h"
#include "tools/skin_painter/skin_images.h"

namespace tf::skin_painter {
namespace {

// A fixed hash, so that every run paints the same texture.
double noise_at(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (h & 0xFFFFu) / 65535.0 * 2.0 - 1.0;  // -1...1
}

// Smooth noise on a lattice of `cells` per side that wraps around, so the
// texture tiles without seams.
double lattice_noise(double x, double y, int size, int cells, uint32_t seed) {
  const double scale = static_cast<double>(cells) / size;
  const double gx = x * scale, gy = y * scale;
  const int x0 = static_cast<int>(std::floor(gx)), y0 = static_cast<int>(std::floor(gy));
  const auto smooth = [](double t) { return t * t * (3 - 2 * t); };
  const double tx = smooth(gx - x0), ty = smooth(gy - y0);
  const auto at = [&](int ix, int iy) {
    return noise_at(static_cast<uint32_t>((ix % cells + cells) % cells), static_cast<uint32_t>((iy % cells + cells) % cells), seed);
  };
  const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
  const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
  return top + (bottom - top) * ty;
}

// A dark grey with faint mottling and a fine grain: enough to keep large
// panels from looking flat, too little to compete with the controls.
void paint_background(const SkinWriter& out) {
  constexpr int size = 64;
  const Canvas canvas(size, size, true);
  cairo_surface_t* surface = canvas.surface();
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double shade = 2.2 * lattice_noise(x, y, size, 4, 1) + 1.2 * lattice_noise(x, y, size, 16, 2) +
                           1.3 * noise_at(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 3);
      const auto channel = [&](double base) {
        return static_cast<uint32_t>(std::lround(std::clamp(base * 255.0 + shade, 0.0, 255.0)));
      };
      const uint32_t pixel = 0xFF000000u | channel(palette::panel.r) << 16 | channel(palette::panel.g) << 8 |
                             channel(palette::panel.b);
      *reinterpret_cast<uint32_t*>(data + y * stride + x * 4) = pixel;
    }
  }
  cairo_surface_mark_dirty(surface);
  out.write_image("background", canvas, "; painted by tessaform_skin_painter\ntiled true\n");
}

// The group frame: an etched rounded rectangle, a dark line outside a light
// one. Corners of `corner` pixels are drawn once; the middle rows and columns
// are repeated along the edges.
void paint_lines(const SkinWriter& out) {
  constexpr int size = 18;
  constexpr int corner = 7;
  const Canvas canvas(size, size);
  canvas.paint_region(0, 0, size, size, [&](cairo_t* cr) {
    cairo_set_line_width(cr, 1.0);
    rounded_rectangle(cr, 0.5, 0.5, size - 1.0, size - 1.0, 5.0);
    set_colour(cr, palette::etch_dark);
    cairo_stroke(cr);
    rounded_rectangle(cr, 1.5, 1.5, size - 3.0, size - 3.0, 4.0);
    set_colour(cr, Colour{palette::etch_light.r, palette::etch_light.g, palette::etch_light.b, 0.75});
    cairo_stroke(cr);
  });
  out.write_image("lines", canvas,
                  "; painted by tessaform_skin_painter\nline_end_length " + std::to_string(corner) + "\n");
}

}  // namespace

void paint_panel_images(const SkinWriter& out) {
  paint_background(out);
  paint_lines(out);
}

}  // namespace tf::skin_painter
