#pragma once
// What a visual object paints into: one tile of the panel. Pixels are 32-bit
// words 0x00RRGGBB that skin images are blended into directly; cairo draws
// the anti-aliased lines and the text into the same words. Coordinates are
// the painting object's own: the context carries the offset from them to the
// tile and the clip area, and nested objects move the origin.

#include <cstdint>
#include <string_view>

#include "editor/geometry.h"
#include "editor/pixel_target.h"
#include "editor/text_style.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace tf {

class PaintContext {
public:
    // `pixels` is the tile, `stride` words per row; `tile_area` is where the
    // tile lies in window pixels; `surface` is a cairo image surface over the
    // same words.
    PaintContext(std::uint32_t* pixels, int stride, const Rect& tile_area, cairo_surface_t* surface);
    ~PaintContext();
    PaintContext(const PaintContext&) = delete;
    PaintContext& operator=(const PaintContext&) = delete;

    // The clip area in the current object's coordinates.
    Rect clip() const;
    bool visible(const Rect& r) const { return r.intersects(clip()); }

    // Moves the origin to `offset` (current coordinates) and narrows the clip
    // to `clip` (current coordinates) until the matching restore().
    void save(Point offset, const Rect& clip);
    void restore();

    void fill_rect(const Rect& r, std::uint32_t rgb);
    // A one-pixel outline inside `r`.
    void frame_rect(const Rect& r, std::uint32_t rgb);
    // Anti-aliased lines.
    void line(double x0, double y0, double x1, double y1, std::uint32_t rgb, double width = 1.0);
    // A rounded rectangle; a negative colour leaves out the fill or the outline.
    void rounded_rect(const Rect& r, double radius, std::int64_t fill_rgb, std::int64_t outline_rgb = -1);
    // Text on one line inside `box`, vertically centred, aligned by the
    // style's flags; the style's background (when not negative) fills the box.
    void text(const Rect& box, std::string_view text, const TextStyle& style);

    // Direct access to the tile's pixels for image blending, with the current
    // origin and clip. Valid until the next call of another drawing function.
    PixelTarget pixels();

    cairo_t* cairo();

private:
    void use_pixels();
    void use_cairo();

    std::uint32_t* pixels_;
    int stride_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
    struct State {
        Point origin;  // of the current coordinates, in tile pixels
        Rect clip;     // in tile pixels
    };
    State state_;
    State stack_[64];
    int depth_ = 0;
    bool cairo_dirty_ = false;   // cairo drew since the last direct pixel access
    bool pixels_dirty_ = false;  // pixels were written since cairo last drew
};

// Measures text as PaintContext::text draws it.
Size text_extent(std::string_view text, const TextStyle& style);

}  // namespace tf
