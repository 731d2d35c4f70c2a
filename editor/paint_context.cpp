/*
 * Draws one tile of the panel by two routes into the same 32-bit words: direct pixel writes for
 * solid fills and image blending, and cairo for anti-aliased lines, rounded rectangles and text.
 * use_pixels and use_cairo switch between them, flushing or marking the surface dirty so neither
 * route sees stale pixels. A state of origin and clip, pushed and popped by save and restore,
 * converts the painting object's coordinates to tile pixels for both routes. text_extent measures
 * on a separate per-thread surface with the same font setup, so layout matches painting.
 */
#include "editor/paint_context.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace tf {

namespace {

void set_colour(cairo_t* cr, std::uint32_t rgb) {
    // Each byte of 0x00RRGGBB becomes a 0…1 channel; the top byte is ignored.
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void select_font(cairo_t* cr, const TextStyle& style) {
    const cairo_font_slant_t slant = (style.flags & TEXT_ITALIC) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL;
    const cairo_font_weight_t weight = (style.flags & TEXT_BOLD) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL;
    cairo_select_font_face(cr, style.family.c_str(), slant, weight);
    // Font sizes below 1 are raised to 1.
    cairo_set_font_size(cr, std::max(1, style.size));
}

// One measuring surface per thread: text is measured on the editor thread
// of whichever instance asks.
cairo_t* measuring_context() {
    struct Measurer {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        cairo_t* cr = cairo_create(surface);
        ~Measurer() {
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
    };
    // thread_local gives each thread its own surface, destroyed when the thread ends.
    thread_local Measurer m;
    return m.cr;
}

}  // namespace

PaintContext::PaintContext(std::uint32_t* pixels, int stride, const Rect& tile_area, cairo_surface_t* surface)
    : pixels_(pixels), stride_(stride), surface_(surface), cr_(cairo_create(surface)) {
    // Window coordinates map onto the tile.
    state_.origin = {-tile_area.left, -tile_area.top};
    state_.clip = {0, 0, tile_area.width(), tile_area.height()};
}

PaintContext::~PaintContext() {
    // Flushes cairo's pending drawing into the words before the context goes.
    use_pixels();
    cairo_destroy(cr_);
}

Rect PaintContext::clip() const { return state_.clip.offset(-state_.origin.x, -state_.origin.y); }

void PaintContext::save(Point offset, const Rect& clip) {
    if (depth_ >= static_cast<int>(std::size(stack_))) return;  // deeper trees paint in the outer clip
    stack_[depth_++] = state_;
    // The new clip is given in current coordinates, so it is moved to tile pixels with the old
    // origin before the offset is applied.
    const Rect tile_clip = clip.offset(state_.origin.x, state_.origin.y);
    // Intersecting means a nested object can only narrow its parent's clip, never widen it.
    state_.clip = state_.clip.intersection(tile_clip);
    state_.origin = {state_.origin.x + offset.x, state_.origin.y + offset.y};
}

void PaintContext::restore() {
    if (depth_ > 0) state_ = stack_[--depth_];
}

void PaintContext::use_pixels() {
    if (cairo_dirty_) {
        // cairo may hold drawing not yet in the words; flushing makes it visible to direct writes.
        cairo_surface_flush(surface_);
        cairo_dirty_ = false;
    }
    pixels_dirty_ = true;
}

void PaintContext::use_cairo() {
    if (pixels_dirty_) {
        // Tells cairo the words changed behind its back, so it does not work from stale contents.
        cairo_surface_mark_dirty(surface_);
        pixels_dirty_ = false;
    }
    cairo_dirty_ = true;
    // Matrix and clip are rebuilt on every switch because the state may have moved since cairo
    // last drew.
    cairo_identity_matrix(cr_);
    cairo_reset_clip(cr_);
    const Rect& c = state_.clip;
    cairo_rectangle(cr_, c.left, c.top, c.width(), c.height());
    cairo_clip(cr_);
    cairo_translate(cr_, state_.origin.x, state_.origin.y);
}

cairo_t* PaintContext::cairo() {
    use_cairo();
    return cr_;
}

PixelTarget PaintContext::pixels() {
    use_pixels();
    return {pixels_, stride_, state_.clip, state_.origin};
}

void PaintContext::fill_rect(const Rect& r, std::uint32_t rgb) {
    // Solid fills need no anti-aliasing: write the words.
    const Rect area = r.offset(state_.origin.x, state_.origin.y).intersection(state_.clip);
    if (area.empty()) return;
    use_pixels();
    for (int y = area.top; y < area.bottom; ++y)
        std::fill(pixels_ + y * stride_ + area.left, pixels_ + y * stride_ + area.right, rgb & 0xFFFFFF);
}

void PaintContext::frame_rect(const Rect& r, std::uint32_t rgb) {
    if (r.empty()) return;
    // Four one-pixel strips; the corners are written twice with the same colour.
    fill_rect({r.left, r.top, r.right, r.top + 1}, rgb);
    fill_rect({r.left, r.bottom - 1, r.right, r.bottom}, rgb);
    fill_rect({r.left, r.top, r.left + 1, r.bottom}, rgb);
    fill_rect({r.right - 1, r.top, r.right, r.bottom}, rgb);
}

void PaintContext::line(double x0, double y0, double x1, double y1, std::uint32_t rgb, double width) {
    cairo_t* cr = cairo();
    set_colour(cr, rgb);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
}

// Colours come as int64 so any 24-bit value fits and a negative one can mean none.
void PaintContext::rounded_rect(const Rect& r, double radius, std::int64_t fill_rgb, std::int64_t outline_rgb) {
    if (r.empty()) return;
    cairo_t* cr = cairo();
    // Half-pixel offsets put the one-pixel outline on pixel centres, so it lies crisp inside r.
    const double x = r.left + 0.5, y = r.top + 0.5, w = r.width() - 1.0, h = r.height() - 1.0;
    // The radius is capped at half the shorter side, where the corner arcs meet.
    radius = std::min({radius, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    if (fill_rgb >= 0) {
        set_colour(cr, static_cast<std::uint32_t>(fill_rgb));
        // The _preserve calls keep the path for the outline; the final new_path drops it.
        cairo_fill_preserve(cr);
    }
    if (outline_rgb >= 0) {
        set_colour(cr, static_cast<std::uint32_t>(outline_rgb));
        cairo_set_line_width(cr, 1.0);
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
}

void PaintContext::text(const Rect& box, std::string_view text, const TextStyle& style) {
    // The background is filled even for empty or invisible text.
    if (style.background >= 0) fill_rect(box, static_cast<std::uint32_t>(style.background));
    if (text.empty() || !visible(box)) return;
    cairo_t* cr = cairo();
    // Saved so the box clip and font stay confined to this call on the shared cairo state.
    cairo_save(cr);
    cairo_rectangle(cr, box.left, box.top, box.width(), box.height());
    cairo_clip(cr);
    select_font(cr, style);
    const std::string s(text);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, s.c_str(), &ext);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    double x = box.left;
    if (style.flags & TEXT_CENTRED)
        x = box.left + (box.width() - ext.x_advance) / 2;
    else if (style.flags & TEXT_RIGHT)
        x = box.right - ext.x_advance;
    // Whole pixels keep glyphs crisp and the same in every tile.
    x = std::floor(x);
    // Centres ascent plus descent in the box: height 20 with ascent 10 and descent 3 puts the
    // baseline at top + 3.5 + 10, floored to top + 13.
    const double baseline = std::floor(box.top + (box.height() - (font.ascent + font.descent)) / 2 + font.ascent);
    set_colour(cr, style.colour);
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, s.c_str());
    if (style.flags & TEXT_UNDERLINED) {
        cairo_set_line_width(cr, 1.0);
        cairo_move_to(cr, x, baseline + 1.5);
        cairo_line_to(cr, x + ext.x_advance, baseline + 1.5);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

Size text_extent(std::string_view text, const TextStyle& style) {
    cairo_t* cr = measuring_context();
    select_font(cr, style);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    // Empty text is measured as one space, so it still has a line's height and a space's width.
    const std::string s(text.empty() ? std::string_view(" ") : text);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, s.c_str(), &ext);
    // Rounded up so the measured box is never smaller than the drawn text.
    return {static_cast<int>(std::ceil(ext.x_advance)), static_cast<int>(std::ceil(font.ascent + font.descent))};
}

}  // namespace tf
