/*
 * Parses and blends colours, wraps cairo calls for sources, gradients and rounded paths, and owns
 * the image a skin part is painted into. Canvas holds one cairo image surface; paint_region opens
 * a fresh context clipped and shifted to one rectangle, so callers draw in local coordinates.
 * FrameStrip stacks equal frames top to bottom on a single Canvas and hands each frame's index to
 * the drawing callback. SkinWriter then saves a finished canvas as NAME.png with its NAME.txt
 * description.
 */
#include "tools/skin_painter/paint_kit.h"

#include <fstream>
#include <stdexcept>

namespace tf::skin_painter {

Colour hex(std::string_view rgb, double alpha) {
  if (rgb.size() != 7 || rgb[0] != '#') throw std::invalid_argument("colour must be #rrggbb");
  // Each pair of hex digits becomes 0...1: "#ff8000" gives r 255/255 = 1.0, g 128/255 ≈ 0.502, b
  // 0.
  const auto channel = [&](size_t at) { return std::stoi(std::string(rgb.substr(at, 2)), nullptr, 16) / 255.0; };
  return {channel(1), channel(3), channel(5), alpha};
}

// Straight interpolation per channel, alpha included: t 0 gives from, t 1 gives to, 0.5 the
// midpoint; t is not clamped.
Colour mix(Colour from, Colour to, double t) {
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

void set_colour(cairo_t* cr, Colour c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void add_stop(cairo_pattern_t* pattern, double offset, Colour c) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, c.r, c.g, c.b, c.a);
}

void set_vertical_gradient(cairo_t* cr, double y0, Colour top, double y1, Colour bottom) {
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, y0, 0, y1);
  add_stop(gradient, 0, top);
  add_stop(gradient, 1, bottom);
  cairo_set_source(cr, gradient);
  // cairo_set_source keeps its own reference, so the gradient stays in use by cr after this
  // release.
  cairo_pattern_destroy(gradient);
}

void rounded_rectangle(cairo_t* cr, double x, double y, double w, double h, double radius) {
  // Half of pi: four arcs turn clockwise (y down) from the top-right corner to the bottom-right,
  // bottom-left and top-left.
  constexpr double quarter = 1.5707963267948966;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - radius, y + radius, radius, -quarter, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, quarter);
  cairo_arc(cr, x + radius, y + h - radius, radius, quarter, 2 * quarter);
  cairo_arc(cr, x + radius, y + radius, radius, 2 * quarter, 3 * quarter);
  cairo_close_path(cr);
}

Canvas::Canvas(int width, int height, bool opaque)
    : surface_(cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height)),
      width_(width),
      height_(height) {
  // A failed create returns an error surface rather than null, which still has to be destroyed
  // before throwing.
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    throw std::runtime_error("cannot create an image surface");
  }
}

Canvas::~Canvas() { cairo_surface_destroy(surface_); }

void Canvas::paint_region(int x, int y, int w, int h, const std::function<void(cairo_t*)>& draw) const {
  cairo_t* cr = cairo_create(surface_);
  cairo_rectangle(cr, x, y, w, h);
  // The clip is set before the translate, so it is in surface coordinates while draw works from
  // (0, 0) to (w, h).
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  draw(cr);
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  // The status is read before the context is destroyed; the flush lets direct pixel access and PNG
  // writing see the drawing.
  cairo_surface_flush(surface_);
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(status));
}

// Frames stack downwards: 40×40 frames, 64 of them, give a 40×2560 canvas; the extras add room,
// such as a slider handle.
FrameStrip::FrameStrip(int frame_width, int frame_height, int frame_count, int extra_height, int extra_width)
    : frame_width_(frame_width),
      frame_height_(frame_height),
      frame_count_(frame_count),
      canvas_(frame_width + extra_width, frame_height * frame_count + extra_height) {}

void FrameStrip::paint_frames(const std::function<void(cairo_t*, int)>& draw) const {
  // Frame index sits at y = index × frame_height.
  for (int index = 0; index < frame_count_; ++index)
    canvas_.paint_region(0, index * frame_height_, frame_width_, frame_height_,
                         [&](cairo_t* cr) { draw(cr, index); });
}

std::string framed_description(std::string_view type, const FrameStrip& strip) {
  // For a 40×40 knob this yields the comment line, "type knob" and "frame_size 40 40".
  return "; painted by tessaform_skin_painter\ntype " + std::string(type) + "\nframe_size " +
         std::to_string(strip.frame_width()) + " " + std::to_string(strip.frame_height()) + "\n";
}

void SkinWriter::write_image(std::string_view name, const Canvas& canvas, std::string_view description) const {
  const std::filesystem::path png = folder_ / (std::string(name) + ".png");
  const cairo_status_t status = cairo_surface_write_to_png(canvas.surface(), png.c_str());
  // The .txt is written only once the PNG has been saved.
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(png.string() + ": " + cairo_status_to_string(status));
  write_text(std::string(name) + ".txt", description);
}

void SkinWriter::write_text(std::string_view file_name, std::string_view text) const {
  const std::filesystem::path path = folder_ / std::string(file_name);
  // Any existing file is replaced; binary mode keeps "\n" untranslated.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // A file that failed to open also fails here.
  if (!out.flush()) throw std::runtime_error(path.string() + ": cannot write");
}

}  // namespace tf::skin_painter
