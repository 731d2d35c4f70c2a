// Display-only images: the LED and the level meter.

#include <cmath>
#include <string>

#include "tools/skin_painter/palette.h"
#include "tools/skin_painter/skin_images.h"

namespace tf::skin_painter {
namespace {

constexpr double pi = 3.14159265358979323846;

void paint_led_frame(cairo_t* cr, double size, bool lit) {
  const double c = size / 2.0;
  if (lit) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(c, c, 2.0, c, c, c);
    add_stop(glow, 0, Colour{palette::accent.r, palette::accent.g, palette::accent.b, 0.55});
    add_stop(glow, 1, Colour{palette::accent.r, palette::accent.g, palette::accent.b, 0.0});
    cairo_set_source(cr, glow);
    cairo_arc(cr, c, c, c, 0, 2 * pi);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
  }
  // Bezel: dark, with a light lower edge as if set into the panel.
  cairo_arc(cr, c, c + 0.5, 5.5, 0, 2 * pi);
  set_colour(cr, hex("#ffffff", 0.09));
  cairo_fill(cr);
  cairo_arc(cr, c, c, 5.5, 0, 2 * pi);
  set_colour(cr, palette::groove);
  cairo_fill(cr);

  cairo_pattern_t* lens = cairo_pattern_create_radial(c - 1.0, c - 1.2, 0.5, c, c, 4.2);
  if (lit) {
    add_stop(lens, 0, hex("#fff3dc"));
    add_stop(lens, 0.35, palette::accent_hot);
    add_stop(lens, 1, palette::accent);
  } else {
    add_stop(lens, 0, mix(palette::accent_unlit, hex("#ffffff"), 0.15));
    add_stop(lens, 1, mix(palette::accent_unlit, hex("#000000"), 0.35));
  }
  cairo_set_source(cr, lens);
  cairo_arc(cr, c, c, 4.2, 0, 2 * pi);
  cairo_fill(cr);
  cairo_pattern_destroy(lens);

  cairo_arc(cr, c - 1.3, c - 1.5, 1.1, 0, 2 * pi);
  set_colour(cr, hex("#ffffff", lit ? 0.7 : 0.25));
  cairo_fill(cr);
}

void paint_led(const SkinWriter& out) {
  constexpr int size = 14;
  const FrameStrip strip(size, size, 2);
  strip.paint_frames([&](cairo_t* cr, int index) { paint_led_frame(cr, size, index == 1); });
  out.write_image("led", strip.canvas(), framed_description("animated", strip) + "mouse_response click\n");
}

// The level meter. The panel lights the bottom rows of the first frame and
// shows the second frame above them; with `segments` cells of `pitch` rows and
// a range start of 1, a level lights whole cells. Full scale lights one cell
// more than the level steps, so the top cell is the clip lamp.
void paint_bar_graph(const SkinWriter& out) {
  constexpr int segments = 12;
  constexpr int pitch = 6;
  constexpr int width = 10;
  constexpr int height = (segments + 1) * pitch;
  const FrameStrip strip(width, height, 2);
  strip.paint_frames([&](cairo_t* cr, int index) {
    const bool lit = index == 0;
    rounded_rectangle(cr, 0, 0, width, height, 2.0);
    set_colour(cr, palette::groove);
    cairo_fill(cr);
    for (int cell = 0; cell <= segments; ++cell) {
      const double top = height - (cell + 1) * pitch + 1;
      const Colour on = cell == segments ? palette::clip
                        : cell >= segments - 3 ? mix(palette::accent, palette::clip, 0.45)
                                               : palette::accent;
      const Colour off = cell == segments ? palette::clip_unlit : palette::accent_unlit;
      rounded_rectangle(cr, 2, top, width - 4, pitch - 2, 1.0);
      if (lit)
        set_vertical_gradient(cr, top, mix(on, hex("#ffffff"), 0.25), top + pitch - 2, on);
      else
        set_colour(cr, off);
      cairo_fill(cr);
    }
  });
  out.write_image("bar_graph1", strip.canvas(),
                  framed_description("bargraph", strip) + "segment_count " + std::to_string(segments) +
                      "\nsegment 1 " + std::to_string(pitch) + "\n");
}

}  // namespace

void paint_indicators(const SkinWriter& out) {
  paint_led(out);
  paint_bar_graph(out);
}

}  // namespace tf::skin_painter
