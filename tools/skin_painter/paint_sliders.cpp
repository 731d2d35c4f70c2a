// Sliders: the first frame is the track; the handle sits in the same image,
// below the track (vertical) or to its right (horizontal), at the cross
// position where it is drawn, since the panel keeps the handle rectangle's
// left (vertical) or top (horizontal) as its place across the track.

#include <string>

#include "tools/skin_painter/palette.h"
#include "tools/skin_painter/skin_images.h"

namespace tf::skin_painter {
namespace {

constexpr int track_length = 80;
constexpr int track_breadth = 24;
constexpr int handle_length = 11;   // along the travel
constexpr int handle_breadth = 20;  // across it
constexpr int handle_margin = (track_breadth - handle_breadth) / 2;
// The handle's leading edge runs from 0 to track_length - handle_length.
constexpr int travel = track_length - handle_length;

struct Rect {
  int left, top, width, height;
};

// The groove and the scale, along y when `vertical`, else along x. Ticks mark
// the handle's centre at every tenth of its travel.
void paint_track(cairo_t* cr, bool vertical) {
  const double middle = track_breadth / 2.0;
  const double near = handle_length / 2.0;
  const double far = track_length - handle_length / 2.0;
  const auto point = [&](double along, double across) {
    return vertical ? std::pair{across, along} : std::pair{along, across};
  };

  // Ticks every tenth of the travel; longer at the ends and the middle.
  cairo_set_line_width(cr, 1.0);
  for (int step = 0; step <= 10; ++step) {
    const double at = static_cast<int>(near + (far - near) * step / 10.0) + 0.5;
    const double reach = (step % 5 == 0) ? 5.0 : 3.0;
    for (const double side : {-1.0, 1.0}) {
      const auto [x0, y0] = point(at, middle + side * 6.0);
      const auto [x1, y1] = point(at, middle + side * (6.0 + reach));
      cairo_move_to(cr, x0, y0);
      cairo_line_to(cr, x1, y1);
    }
  }
  set_colour(cr, palette::tick);
  cairo_stroke(cr);

  // The groove, with a faint light edge below it so that it reads as cut in.
  const double groove_width = 4.0;
  const auto [gx, gy] = point(near - 2.0, middle - groove_width / 2.0);
  const double gw = vertical ? groove_width : far - near + 4.0;
  const double gh = vertical ? far - near + 4.0 : groove_width;
  rounded_rectangle(cr, gx, gy + 1.0, gw, gh, 2.0);
  set_colour(cr, hex("#ffffff", 0.07));
  cairo_fill(cr);
  rounded_rectangle(cr, gx, gy, gw, gh, 2.0);
  set_colour(cr, palette::groove);
  cairo_fill(cr);
}

// A fader cap lit from above with an accent line across the travel.
void paint_handle(cairo_t* cr, int width, int height, bool vertical) {
  rounded_rectangle(cr, 0.5, 0.5, width - 1.0, height - 1.0, 2.5);
  set_vertical_gradient(cr, 0, palette::cap_top, height, palette::cap_bottom);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1.0);
  set_colour(cr, palette::outline);
  cairo_stroke(cr);

  cairo_set_line_width(cr, 1.0);
  rounded_rectangle(cr, 1.5, 1.5, width - 3.0, height - 3.0, 1.5);
  set_colour(cr, hex("#ffffff", 0.10));
  cairo_stroke(cr);

  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 2.0);
  if (vertical) {
    cairo_move_to(cr, 3.5, height / 2.0);
    cairo_line_to(cr, width - 3.5, height / 2.0);
  } else {
    cairo_move_to(cr, width / 2.0, 3.5);
    cairo_line_to(cr, width / 2.0, height - 3.5);
  }
  set_colour(cr, palette::accent);
  cairo_stroke(cr);
}

void paint_slider(const SkinWriter& out, const char* name, bool vertical) {
  const int frame_width = vertical ? track_breadth : track_length;
  const int frame_height = vertical ? track_length : track_breadth;
  const FrameStrip strip(frame_width, frame_height, 1, vertical ? handle_length : 0, vertical ? 0 : handle_length);
  strip.paint_frames([&](cairo_t* cr, int) { paint_track(cr, vertical); });

  const Rect handle = vertical ? Rect{handle_margin, track_length, handle_breadth, handle_length}
                               : Rect{track_length, handle_margin, handle_length, handle_breadth};
  strip.canvas().paint_region(handle.left, handle.top, handle.width, handle.height,
                              [&](cairo_t* cr) { paint_handle(cr, handle.width, handle.height, vertical); });

  const std::string description = framed_description("slider", strip) +
                                  "orientation " + (vertical ? "vertical" : "horizontal") + "\n" +
                                  "handle_rect " + std::to_string(handle.left) + " " + std::to_string(handle.top) +
                                  " " + std::to_string(handle.left + handle.width) + " " +
                                  std::to_string(handle.top + handle.height) + "\n" +
                                  "handle_range 0 " + std::to_string(travel) + "\n";
  out.write_image(name, strip.canvas(), description);
}

}  // namespace

void paint_sliders(const SkinWriter& out) {
  paint_slider(out, "vslider_med", true);
  paint_slider(out, "hslider_med", false);
}

}  // namespace tf::skin_painter
