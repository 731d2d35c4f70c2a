// Knobs and the rotary switch: a cap lit from above that stays still from
// frame to frame (so the strip compresses well), with only the pointer and
// the value arc moving.

#include <cmath>

#include "tools/skin_painter/palette.h"
#include "tools/skin_painter/skin_images.h"

namespace tf::skin_painter {
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degrees = pi / 180.0;

// A knob turns through 300 degrees, from seven o'clock to five o'clock
// (angles clockwise from the positive x axis, y pointing down).
constexpr double knob_first_angle = 120.0 * degrees;
constexpr double knob_sweep = 300.0 * degrees;

struct KnobShape {
  int size;              // frame width and height
  double ring_radius;    // centre line of the value arc
  double ring_width;
  double cap_radius;
  double pointer_inner;  // the pointer runs between these radii
  double pointer_outer;
  double pointer_width;
};

void paint_shadow(cairo_t* cr, double centre, double radius) {
  cairo_pattern_t* shadow = cairo_pattern_create_radial(centre, centre + 1.2, radius * 0.7, centre, centre + 1.2, radius + 2.5);
  add_stop(shadow, 0, hex("#000000", 0.55));
  add_stop(shadow, 1, hex("#000000", 0.0));
  cairo_set_source(cr, shadow);
  cairo_arc(cr, centre, centre + 1.2, radius + 2.5, 0, 2 * pi);
  cairo_fill(cr);
  cairo_pattern_destroy(shadow);
}

// The cap: a rim lit from above, a slightly dished face and a dark outline.
void paint_cap(cairo_t* cr, double centre, double radius) {
  paint_shadow(cr, centre, radius);
  cairo_arc(cr, centre, centre, radius, 0, 2 * pi);
  set_vertical_gradient(cr, centre - radius, palette::cap_top, centre + radius, palette::cap_bottom);
  cairo_fill(cr);

  const double face = radius - std::max(1.6, radius * 0.14);
  cairo_arc(cr, centre, centre, face, 0, 2 * pi);
  set_vertical_gradient(cr, centre - face, palette::cap_face_bottom, centre + face, palette::cap_face_top);
  cairo_fill(cr);

  cairo_set_line_width(cr, 1.0);
  cairo_arc(cr, centre, centre, radius - 0.5, 0, 2 * pi);
  set_colour(cr, mix(palette::outline, hex("#000000"), 0.3));
  cairo_stroke(cr);
  // A thin highlight along the upper rim.
  cairo_arc(cr, centre, centre, radius - 1.3, 200 * degrees, 340 * degrees);
  set_colour(cr, hex("#ffffff", 0.16));
  cairo_stroke(cr);
}

void paint_pointer(cairo_t* cr, double centre, double angle, double inner, double outer, double width, Colour colour) {
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, centre + inner * std::cos(angle), centre + inner * std::sin(angle));
  cairo_line_to(cr, centre + outer * std::cos(angle), centre + outer * std::sin(angle));
  set_colour(cr, colour);
  cairo_stroke(cr);
}

void paint_knob_frame(cairo_t* cr, const KnobShape& shape, double amount) {
  const double centre = shape.size / 2.0;
  const double value_angle = knob_first_angle + amount * knob_sweep;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);

  cairo_set_line_width(cr, shape.ring_width);
  cairo_arc(cr, centre, centre, shape.ring_radius, knob_first_angle, knob_first_angle + knob_sweep);
  set_colour(cr, palette::groove);
  cairo_stroke(cr);

  if (amount > 0.0) {
    // A soft glow under the lit arc, then the arc itself.
    cairo_set_line_width(cr, shape.ring_width + 2.0);
    cairo_arc(cr, centre, centre, shape.ring_radius, knob_first_angle, value_angle);
    set_colour(cr, Colour{palette::accent.r, palette::accent.g, palette::accent.b, 0.22});
    cairo_stroke(cr);
    cairo_set_line_width(cr, shape.ring_width * 0.8);
    cairo_arc(cr, centre, centre, shape.ring_radius, knob_first_angle, value_angle);
    set_colour(cr, palette::accent);
    cairo_stroke(cr);
  }

  paint_cap(cr, centre, shape.cap_radius);
  paint_pointer(cr, centre, value_angle, shape.pointer_inner, shape.pointer_outer, shape.pointer_width, palette::pointer);
}

void paint_knob(const SkinWriter& out, const char* name, const KnobShape& shape, int frame_count) {
  const FrameStrip strip(shape.size, shape.size, frame_count);
  strip.paint_frames([&](cairo_t* cr, int index) {
    paint_knob_frame(cr, shape, static_cast<double>(index) / (frame_count - 1));
  });
  out.write_image(name, strip.canvas(), framed_description("knob", strip) + "mouse_response vertical\n");
}

// The rotary switch's frames cover one whole turn: frame i points at
// 360 * i / frames degrees clockwise from the positive x axis, which is how the
// panel maps a list entry's angle to a frame.
void paint_rotary_switch(const SkinWriter& out) {
  constexpr int size = 40;
  constexpr int frame_count = 72;
  constexpr double centre = size / 2.0;
  // Leader lines start at 0.4 of the image width: the skirt stays inside.
  constexpr double skirt_radius = 14.5;
  constexpr double cap_radius = 10.5;
  const FrameStrip strip(size, size, frame_count);
  strip.paint_frames([&](cairo_t* cr, int index) {
    const double angle = 2 * pi * index / frame_count;
    paint_shadow(cr, centre, skirt_radius);
    cairo_arc(cr, centre, centre, skirt_radius, 0, 2 * pi);
    set_vertical_gradient(cr, centre - skirt_radius, hex("#3a3d42"), centre + skirt_radius, hex("#1e2023"));
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.0);
    cairo_arc(cr, centre, centre, skirt_radius - 0.5, 0, 2 * pi);
    set_colour(cr, palette::outline);
    cairo_stroke(cr);
    // The pointer's tail on the skirt, then the cap over it.
    paint_pointer(cr, centre, angle, cap_radius - 1.0, skirt_radius - 2.2, 2.4, palette::accent);
    paint_cap(cr, centre, cap_radius);
    paint_pointer(cr, centre, angle, 2.5, cap_radius - 2.5, 1.8, palette::pointer);
  });
  out.write_image("switch_rotary", strip.canvas(), framed_description("animated", strip) + "mouse_response rotary\n");
}

}  // namespace

void paint_knobs(const SkinWriter& out) {
  paint_knob(out, "knob_med", KnobShape{40, 16.5, 3.0, 12.5, 5.0, 10.5, 2.2}, 64);
  paint_knob(out, "knob_sm", KnobShape{24, 9.8, 2.2, 7.2, 2.5, 6.2, 1.7}, 64);
  paint_rotary_switch(out);
}

}  // namespace tf::skin_painter
