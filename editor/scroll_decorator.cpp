/*
 * Keeps one child visual scrolled inside this one by setting the content's rect to minus the
 * scroll position, so the content paints and takes hits shifted. update_bars decides which bars
 * show and runs on open and whenever the content changes size. Page clicks, thumb drags and the
 * wheel all go through scroll_to, which clamps the position to the amount the content overhangs.
 * Thumb sizes and positions are worked out from the track, client and content sizes each time they
 * are needed.
 */
#include "editor/scroll_decorator.h"

#include <algorithm>

#include "editor/paint_context.h"
#include "editor/panel_skin.h"

namespace tf {

ScrollDecorator::ScrollDecorator(std::unique_ptr<CVisualOb> content, int bar_mode) : bar_mode_(bar_mode) {
    add_child(std::move(content));
}

Size ScrollDecorator::content_extent() const {
    // Negative content sizes count as zero, so the scroll range below never goes negative.
    const Size s = content().content_size();
    return {std::max(s.width, 0), std::max(s.height, 0)};
}

Rect ScrollDecorator::client_rect() const {
    return {0, 0, rect.width() - (bars_.y ? BAR : 0), rect.height() - (bars_.x ? BAR : 0)};
}

void ScrollDecorator::update_bars() {
    const Size content = content_extent();
    const int w = rect.width(), h = rect.height();
    if (bar_mode_ == BARS_NONE) {
        bars_ = {0, 0};
    } else if (bar_mode_ == BARS_ALWAYS) {
        bars_ = {1, 1};
    } else {
        // A bar takes room from the other direction, which may call for the other bar.
        bool vertical = content.height > h;
        // Deciding one bar and then the other twice settles both. With an area of 100 × 100 and
        // content of 95 × 105, the vertical bar shows and leaves 88 pixels of width, so the
        // horizontal bar shows too, and both stay.
        bool horizontal = content.width > w - (vertical ? BAR : 0);
        vertical = content.height > h - (horizontal ? BAR : 0);
        horizontal = content.width > w - (vertical ? BAR : 0);
        bars_ = {horizontal ? 1 : 0, vertical ? 1 : 0};
    }
    place_content();  // the content's size may have changed
    // Clamps the old position to the new range and moves the content there.
    scroll_to(scroll_);
    // Repaints even when the position is unchanged, since bars may have come or gone.
    invalidate();
}

Point ScrollDecorator::max_scroll() const {
    const Size content = content_extent();
    const Rect client = client_rect();
    return {std::max(0, content.width - client.width()), std::max(0, content.height - client.height())};
}

void ScrollDecorator::scroll_to(Point p) {
    const Point most = max_scroll();
    const Point clamped{std::clamp(p.x, 0, most.x), std::clamp(p.y, 0, most.y)};
    // Skips the work only when both the position and the content's placement already match.
    if (clamped == scroll_ && content().rect.top_left() == Point{-clamped.x, -clamped.y}) return;
    scroll_ = clamped;
    place_content();
    invalidate();
}

void ScrollDecorator::place_content() {
    const Size s = content_extent();
    content().rect = Rect::of({-scroll_.x, -scroll_.y}, s);
}

void ScrollDecorator::open() {
    CVisualOb::open();
    update_bars();
}

Rect ScrollDecorator::vertical_track() const {
    return bars_.y ? Rect{rect.width() - BAR, 0, rect.width(), client_rect().height()} : Rect{};
}

Rect ScrollDecorator::horizontal_track() const {
    return bars_.x ? Rect{0, rect.height() - BAR, client_rect().width(), rect.height()} : Rect{};
}

Rect ScrollDecorator::vertical_thumb() const {
    const Rect track = vertical_track();
    const int content = std::max(1, content_extent().height);
    if (track.empty()) return {};
    // The thumb's length is the visible fraction of the track, at least a bar width. Track 88,
    // client 88 and content 352 give 22. At scroll 132 of a most of 264, its top is (88 − 22) ×
    // 132 / 264 = 33.
    const int length = std::clamp(track.height() * client_rect().height() / content, BAR, track.height());
    const int most = max_scroll().y;
    const int top = most > 0 ? (track.height() - length) * scroll_.y / most : 0;
    return {track.left + 2, top, track.right - 2, top + length};
}

Rect ScrollDecorator::horizontal_thumb() const {
    const Rect track = horizontal_track();
    const int content = std::max(1, content_extent().width);
    if (track.empty()) return {};
    const int length = std::clamp(track.width() * client_rect().width() / content, BAR, track.width());
    const int most = max_scroll().x;
    const int left = most > 0 ? (track.width() - length) * scroll_.x / most : 0;
    return {left, track.top + 2, left + length, track.bottom - 2};
}

CVisualOb* ScrollDecorator::hit(Point p) {
    const Rect client = client_rect();
    // Positions outside the whole area hit nothing. Inside the client area the content gets the
    // first try, in its own coordinates, and anything it leaves falls to this visual.
    if (!Rect{0, 0, rect.width(), rect.height()}.contains(p)) return nullptr;
    if (client.contains(p)) {
        const Rect& c = content().rect;
        if (c.contains(p))
            if (CVisualOb* h = content().hit({p.x - c.left, p.y - c.top})) return h;
    }
    // The bars, and wheel turns over empty parts of the area.
    return this;
}

void ScrollDecorator::mouse_down(const MouseEvent& e) {
    const Size content = content_extent();
    if (vertical_track().contains(e.at)) {
        const Rect thumb = vertical_thumb();
        if (thumb.contains(e.at)) {
            dragging_ = 1;
        } else {
            // A click beside the thumb moves a page: a quarter of the content.
            const int page = std::max(LINE_STEP, content.height / 4);
            // A click above the thumb pages up and a click below pages down; content 352 pixels
            // high gives a page of 88.
            scroll_to({scroll_.x, scroll_.y + (e.at.y < thumb.top ? -page : page)});
        }
    } else if (horizontal_track().contains(e.at)) {
        const Rect thumb = horizontal_thumb();
        if (thumb.contains(e.at)) {
            dragging_ = 2;
        } else {
            const int page = std::max(LINE_STEP, content.width / 4);
            scroll_to({scroll_.x + (e.at.x < thumb.left ? -page : page), scroll_.y});
        }
    }
    // Only a press on a thumb starts a drag; the capture keeps moves coming when the pointer
    // leaves the bar.
    if (dragging_) {
        drag_from_ = e.at;
        scroll_from_ = scroll_;
        take_capture();
    }
}

void ScrollDecorator::mouse_move(const MouseEvent& e) {
    if (!dragging_) return;
    const Point most = max_scroll();
    if (dragging_ == 1) {
        const int travel = vertical_track().height() - vertical_thumb().height();
        // Motion is measured from where the drag began and scaled from thumb travel to scroll
        // range, so with a travel of 66 and a range of 264, 10 pixels become 40.
        if (travel > 0) scroll_to({scroll_.x, scroll_from_.y + (e.at.y - drag_from_.y) * most.y / travel});
    } else {
        const int travel = horizontal_track().width() - horizontal_thumb().width();
        if (travel > 0) scroll_to({scroll_from_.x + (e.at.x - drag_from_.x) * most.x / travel, scroll_.y});
    }
}

void ScrollDecorator::mouse_up(const MouseEvent&) {
    dragging_ = 0;
    release_capture();
}

// Positive wheel steps scroll up, LINE_STEP pixels each.
void ScrollDecorator::wheel(const MouseEvent& e) { scroll_to({scroll_.x, scroll_.y - e.wheel_steps * LINE_STEP}); }

void ScrollDecorator::paint(PaintContext& dc) {
    const Rect client = client_rect();
    // The content, shifted by the scroll position, inside the client area.
    dc.save({0, 0}, client);
    CVisualOb& c = content();
    if (dc.visible(c.rect)) {
        // The second save puts the origin at the content's corner, so the content paints in its
        // own coordinates.
        dc.save(c.rect.top_left(), c.rect);
        c.paint(dc);
        dc.restore();
    }
    dc.restore();
    const std::uint32_t track = 0x1E2024, thumb = 0x5A5F68;
    if (bars_.y) {
        dc.fill_rect(vertical_track(), track);
        dc.rounded_rect(vertical_thumb(), 4.0, thumb);
    }
    if (bars_.x) {
        dc.fill_rect(horizontal_track(), track);
        dc.rounded_rect(horizontal_thumb(), 4.0, thumb);
    }
    // The square where both bars meet is filled with the track colour.
    if (bars_.x && bars_.y) dc.fill_rect({client.right, client.bottom, rect.width(), rect.height()}, track);
}

}  // namespace tf
