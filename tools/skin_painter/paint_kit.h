#pragma once
// Drawing helpers shared by the painters of the built-in skin: colours, frame
// strips and writing an image with its description file.

#include <cairo.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tf::skin_painter {

struct Colour {
  double r, g, b, a = 1.0;
};

// "#rrggbb" as a colour, with the given opacity.
Colour hex(std::string_view rgb, double alpha = 1.0);
Colour mix(Colour from, Colour to, double t);
void set_colour(cairo_t* cr, Colour c);
void add_stop(cairo_pattern_t* pattern, double offset, Colour c);

// A vertical gradient from `top` at y0 to `bottom` at y1, set as the source.
void set_vertical_gradient(cairo_t* cr, double y0, Colour top, double y1, Colour bottom);
void rounded_rectangle(cairo_t* cr, double x, double y, double w, double h, double radius);

// Owns a cairo image surface (transparent ARGB unless asked for opaque RGB).
class Canvas {
 public:
  Canvas(int width, int height, bool opaque = false);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_surface_t* surface() const { return surface_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Draws inside the rectangle (x, y, w, h) with the origin moved to its
  // corner and drawing clipped to it; the context is fresh for each call.
  void paint_region(int x, int y, int w, int h, const std::function<void(cairo_t*)>& draw) const;

 private:
  cairo_surface_t* surface_;
  int width_;
  int height_;
};

// A vertical strip of equal frames, frame 0 at the top: the layout that the
// skin's "frame_size" key describes.
class FrameStrip {
 public:
  FrameStrip(int frame_width, int frame_height, int frame_count, int extra_height = 0, int extra_width = 0);
  // draw(cr, index) paints frame `index` with the origin at its corner.
  void paint_frames(const std::function<void(cairo_t*, int)>& draw) const;
  const Canvas& canvas() const { return canvas_; }
  int frame_width() const { return frame_width_; }
  int frame_height() const { return frame_height_; }
  int frame_count() const { return frame_count_; }

 private:
  int frame_width_;
  int frame_height_;
  int frame_count_;
  Canvas canvas_;
};

// The first lines of a framed image's description: its type and frame size.
std::string framed_description(std::string_view type, const FrameStrip& strip);

// Writes the skin's files into one folder.
class SkinWriter {
 public:
  explicit SkinWriter(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // NAME.png from the canvas and NAME.txt holding `description`.
  void write_image(std::string_view name, const Canvas& canvas, std::string_view description) const;
  void write_text(std::string_view file_name, std::string_view text) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace tf::skin_painter
