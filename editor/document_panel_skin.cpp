/*
 * Implements the panel skin interface over one skin of a document's SkinList. Every lookup fetches
 * a named image from the list, treating an image without pixels as missing, and draws parts of it
 * with draw_skin_image. Widgets draw by image type: a slider draws its track and then the handle,
 * a bar graph is split at its lit height, a button draws nothing, and any other type draws one
 * animation frame. The background is either placed once or tiled, and group frames are drawn in
 * nine parts from the "lines" image. container_skin climbs to the top container to reach the
 * document's list.
 */
#include "editor/document_panel_skin.h"

#include <algorithm>

#include "document/container.h"
#include "document/skin_list.h"
#include "document/tessaform_doc.h"
#include "editor/font_families.h"
#include "editor/paint_context.h"
#include "editor/skin_draw.h"
#include "editor/skin_frames.h"

namespace tf {

DocumentPanelSkin::DocumentPanelSkin(SkinList& list, const std::string& skin_name)
    : list_(list), skin_(list.find_skin(skin_name)) {}

const CAnimBitmap* DocumentPanelSkin::image(std::string_view name) const {
    // The skin's map keeps the image alive for as long as the list lives.
    const auto img = list_.image(skin_, name);
    // A missing image and one without pixels both become null, so each caller's single null test
    // covers both.
    return img && img->has_pixels() ? img.get() : nullptr;
}

TextStyle text_style_of(const SkinFontInfo& f) {
    TextStyle s;
    s.family = f.family;
    s.size = f.size;
    // Only the low 24 bits are kept; for example, 0x12FF8000 becomes 0xFF8000.
    s.colour = static_cast<std::uint32_t>(f.colour) & 0xFFFFFF;
    // A negative background stays -1; any other value is masked to 24 bits.
    s.background = f.background < 0 ? -1 : (f.background & 0xFFFFFF);
    s.flags = f.flags;
    return s;
}

TextStyle DocumentPanelSkin::style(std::string_view category) const { return text_style_of(list_.style(skin_, category)); }

Size DocumentPanelSkin::image_size(std::string_view name) const {
    const CAnimBitmap* img = image(name);
    if (!img) return {};
    // The size is one frame plus the padding on both sides.
    return {img->padding_left + img->padding_right + img->frame_width,
            img->padding_top + img->padding_bottom + img->frame_height};
}

int DocumentPanelSkin::mouse_response(std::string_view name) const {
    const CAnimBitmap* img = image(name);
    // No response given: knobs and vertical sliders follow a vertical drag.
    return img && img->mode >= 0 ? img->mode : RESPONSE_VERTICAL;
}

int DocumentPanelSkin::step_count(std::string_view name) const {
    const CAnimBitmap* img = image(name);
    // A negative last_frame counts as 0 steps, and so does a missing image.
    return img ? std::max(img->last_frame, 0) : 0;
}

void DocumentPanelSkin::draw_rotary_switch(PaintContext& dc, std::string_view name, double value, double start,
                                           double range) const {
    const CAnimBitmap* img = image(name);
    if (!img) return;
    // Frames are stacked vertically, so frame k starts at source y k × frame_height.
    const int index = rotary_frame_index(value, start, range, img->last_frame);
    draw_skin_image(dc.pixels(), *img, img->padding_left, img->padding_top, img->frame_width, img->frame_height, 0,
                    index * img->frame_height);
}

void DocumentPanelSkin::draw_widget(PaintContext& dc, std::string_view name, float position) const {
    const CAnimBitmap* img = image(name);
    if (!img) return;
    const PixelTarget target = dc.pixels();
    const int x = img->padding_left, y = img->padding_top;
    const int fw = img->frame_width, fh = img->frame_height;
    switch (img->type) {
        case SKIN_TYPE_SLIDER: {
            // The first frame is the track; the handle comes from the handle rectangle.
            draw_skin_image(target, *img, x, y, fw, fh, 0, 0);
            const DocRect& h = img->handle_rect;
            const Point at = slider_handle_position(*img, position);
            // The handle's source is the handle rectangle within the image, drawn offset from the
            // padding by slider_handle_position.
            draw_skin_image(target, *img, x + at.x, y + at.y, h.right - h.left, h.bottom - h.top, h.left, h.top);
            break;
        }
        case SKIN_TYPE_BAR_GRAPH: {
            // The clamp keeps the lit height inside the frame; for example, with fh 100 a computed
            // 130 becomes 100, fully lit.
            const int lit = std::clamp(bar_graph_lit_height(*img, position), 0, fh);
            // Unlit rows from the second frame, the lit ones from the first.
            draw_skin_image(target, *img, x, y, fw, fh - lit, 0, fh);
            // Example: with fh 100 and lit 30, the top 70 rows come from the second frame (source
            // y 100), and the bottom 30 come from the first frame's rows 70…99, drawn at y + 70.
            draw_skin_image(target, *img, x, y + fh - lit, fw, lit, 0, fh - lit);
            break;
        }
        case SKIN_TYPE_BUTTON: break;  // the widget draws nothing of its own
        default: {
            // Every other image type shows the animation frame that the position selects.
            const int index = animated_frame_index(position, img->last_frame);
            draw_skin_image(target, *img, x, y, fw, fh, 0, index * fh);
            break;
        }
    }
}

bool DocumentPanelSkin::draw_background(PaintContext& dc) const {
    const CAnimBitmap* img = image("background");
    // false means nothing was drawn.
    if (!img || img->width <= 0 || img->height <= 0) return false;
    const Rect clip = dc.clip();
    const PixelTarget target = dc.pixels();
    if (img->mode == SKIN_MODE_HORIZONTAL) {
        // "tiled" false: once at the corner, the window colour elsewhere.
        dc.fill_rect(clip, window_colour());
        draw_skin_image(target, *img, 0, 0, img->width, img->height, 0, 0);
        return true;
    }
    // Rounds down to a multiple of step, negatives included: v -7 with step 5 gives -7 - 3 = -10.
    const auto floor_to = [](int v, int step) { return v >= 0 ? v - v % step : v - ((v % step) + step) % step; };
    // Only tiles that touch the clip are drawn; for example, a clip top of 130 with height 50
    // starts at 100.
    for (int ty = floor_to(clip.top, img->height); ty < clip.bottom; ty += img->height)
        for (int tx = floor_to(clip.left, img->width); tx < clip.right; tx += img->width)
            draw_skin_image(target, *img, tx, ty, img->width, img->height, 0, 0);
    return true;
}

bool DocumentPanelSkin::draw_frame(PaintContext& dc, const Rect& r) const {
    const CAnimBitmap* img = image("lines");
    if (!img || img->width <= 0 || img->height <= 0) return false;
    // Nine parts: corners of the line end length drawn once, edges repeated.
    const int c = std::clamp(img->count, 1, std::min(img->width, img->height) / 2);
    const int mid_w = img->width - 2 * c, mid_h = img->height - 2 * c;
    // false when the image has no middle to repeat, or when the rectangle cannot hold two corners
    // along a side.
    if (mid_w <= 0 || mid_h <= 0 || r.width() < 2 * c || r.height() < 2 * c) return false;
    const PixelTarget t = dc.pixels();
    const int right = r.right - c, bottom = r.bottom - c;
    draw_skin_image(t, *img, r.left, r.top, c, c, 0, 0);
    draw_skin_image(t, *img, right, r.top, c, c, img->width - c, 0);
    draw_skin_image(t, *img, r.left, bottom, c, c, 0, img->height - c);
    draw_skin_image(t, *img, right, bottom, c, c, img->width - c, img->height - c);
    for (int x = r.left + c; x < right; x += mid_w) {
        // The last edge piece is cut to the room left; for example, 5 pixels left with mid_w 8
        // draws 5.
        const int w = std::min(mid_w, right - x);
        draw_skin_image(t, *img, x, r.top, w, c, c, 0);
        draw_skin_image(t, *img, x, bottom, w, c, c, img->height - c);
    }
    for (int y = r.top + c; y < bottom; y += mid_h) {
        const int h = std::min(mid_h, bottom - y);
        draw_skin_image(t, *img, r.left, y, c, h, 0, c);
        draw_skin_image(t, *img, right, y, c, h, img->width - c, c);
    }
    return true;
}

std::shared_ptr<const PanelSkin> container_skin(const CContainer& container) {
    const CContainer* top = &container;
    while (top->parent()) top = top->parent();
    if (!top->document) return nullptr;
    SkinList& list = top->document->skins();
    // Styles name font families; the editor knows which are installed.
    list.set_font_family_lookup(system_font_families());
    // A new skin is made on each call, holding the document's list by reference.
    return std::make_shared<DocumentPanelSkin>(list, container.skin_name);
}

}  // namespace tf
