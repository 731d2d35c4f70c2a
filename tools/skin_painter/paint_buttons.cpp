// Push buttons: two frames, released (position 0) then pressed or on
// (position 100). They are animated images answering clicks, so that the
// panel draws the frame of the button's state.

#include <functional>

#include "tools/skin_painter/palette.h"
#include "tools/skin_painter/skin_images.h"

namespace tf::skin_painter {
namespace {

// What a button shows on its face, lit when pressed.
using Glyph = std::function<void(cairo_t* cr, double width, double height, bool lit)>;

void paint_button_body(cairo_t* cr, double width, double height, bool pressed) {
  const double radius = height < 16 ? 2.5 : 3.5;
  // Drop shadow one pixel below the body.
  rounded_rectangle(cr, 0.5, 1.5, width - 1.0, height - 2.0, radius);
  set_colour(cr, hex("#000000", pressed ? 0.25 : 0.45));
  cairo_fill(cr);

  rounded_rectangle(cr, 0.5, 0.5, width - 1.0, height - 2.0, radius);
  if (pressed)
    set_vertical_gradient(cr, 0, hex("#2e3035"), height, hex("#3c3f45"));
  else
    set_vertical_gradient(cr, 0, palette::cap_top, height, palette::cap_bottom);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1.0);
  set_colour(cr, palette::outline);
  cairo_stroke(cr);

  // Released: a light inner edge at the top; pressed: a shadow inside it.
  rounded_rectangle(cr, 1.5, 1.5, width - 3.0, height - 4.0, radius - 1.0);
  set_colour(cr, pressed ? hex("#000000", 0.35) : hex("#ffffff", 0.13));
  cairo_stroke(cr);
}

void paint_button(const SkinWriter& out, const char* name, int width, int height, const Glyph& glyph) {
  const FrameStrip strip(width, height, 2);
  strip.paint_frames([&](cairo_t* cr, int index) {
    const bool pressed = index == 1;
    paint_button_body(cr, width, height, pressed);
    // The face moves down a little when pressed.
    if (pressed) cairo_translate(cr, 0, 0.5);
    glyph(cr, width, height - 1.0, pressed);
  });
  out.write_image(name, strip.canvas(), framed_description("animated", strip) + "mouse_response click\n");
}

// A small lamp bar across the middle of the face.
Glyph lamp(double lamp_width, double lamp_height) {
  return [=](cairo_t* cr, double width, double height, bool lit) {
    const double x = (width - lamp_width) / 2.0;
    const double y = (height - lamp_height) / 2.0;
    if (lit) {
      rounded_rectangle(cr, x - 1.5, y - 1.5, lamp_width + 3.0, lamp_height + 3.0, lamp_height / 2.0 + 1.5);
      set_colour(cr, Colour{palette::accent.r, palette::accent.g, palette::accent.b, 0.3});
      cairo_fill(cr);
    }
    rounded_rectangle(cr, x, y, lamp_width, lamp_height, lamp_height / 2.0);
    if (lit)
      set_vertical_gradient(cr, y, palette::accent_hot, y + lamp_height, palette::accent);
    else
      set_colour(cr, palette::accent_unlit);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 0.8);
    set_colour(cr, hex("#000000", lit ? 0.25 : 0.5));
    cairo_stroke(cr);
  };
}

// A triangle pointing along (dx, dy): one of left, right or down.
Glyph triangle(double dx, double dy) {
  return [=](cairo_t* cr, double width, double height, bool lit) {
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const double reach = 3.2;  // from the centre to the tip
    const double half_base = 3.6;
    // The tip, then the two corners of the base behind it.
    const double tip_x = cx + dx * reach, tip_y = cy + dy * reach;
    const double base_x = cx - dx * reach * 0.8, base_y = cy - dy * reach * 0.8;
    cairo_move_to(cr, tip_x, tip_y);
    cairo_line_to(cr, base_x - dy * half_base, base_y + dx * half_base);
    cairo_line_to(cr, base_x + dy * half_base, base_y - dx * half_base);
    cairo_close_path(cr);
    set_colour(cr, lit ? palette::accent : palette::glyph);
    cairo_fill(cr);
  };
}

}  // namespace

void paint_buttons(const SkinWriter& out) {
  paint_button(out, "button", 28, 20, lamp(14.0, 3.5));
  paint_button(out, "button_sm", 18, 14, lamp(9.0, 2.6));
  paint_button(out, "arrow_left", 16, 16, triangle(-1, 0));
  paint_button(out, "arrow_right", 16, 16, triangle(1, 0));
  paint_button(out, "drop_down", 16, 16, triangle(0, 1));
}

}  // namespace tf::skin_painter
