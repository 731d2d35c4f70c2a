/*
 * Shows a panel k times larger than its own pixels. Painting asks the panel for the matching
 * smaller area and enlarges each tile it returns, and pointer positions are divided by k. The
 * panel's window requests come to this object, which scales their positions and sizes by k before
 * passing them to the real window. attach gives the panel this object as its services, and the
 * destructor detaches it again.
 */
#include "editor/scaled_content.h"

#include <algorithm>
#include <cmath>

namespace tf {

namespace {

// Rounds towards negative infinity for positive k: floor_div(-3, 2) is -2 where -3 / 2 gives -1,
// and ceil_div(5, 2) is 3.
int floor_div(int a, int k) { return a >= 0 ? a / k : -((-a + k - 1) / k); }
int ceil_div(int a, int k) { return -floor_div(-a, k); }

}  // namespace

int ScaledContent::whole_scale(double factor) {
    // NaN, infinities and factors under 1.5 give 1; any other factor is rounded and capped at 8,
    // so 2.6 gives 3.
    if (!std::isfinite(factor) || factor < 1.5) return 1;
    return std::min(static_cast<int>(std::lround(factor)), 8);
}

ScaledContent::ScaledContent(std::unique_ptr<WindowContent> inner, int scale)
    : inner_(std::move(inner)), scale_(std::max(scale, 1)) {}

ScaledContent::~ScaledContent() {
    if (inner_) inner_->attach(nullptr);
}

Rect ScaledContent::up(const Rect& r) const {
    if (r.empty()) return {};
    return {r.left * scale_, r.top * scale_, r.right * scale_, r.bottom * scale_};
}

Size ScaledContent::content_size() const {
    const Size s = inner_->content_size();
    return {s.width * scale_, s.height * scale_};
}

void ScaledContent::paint(const Rect& area, const TileSink& out) {
    if (area.empty()) return;
    const int k = scale_;
    // Floor and ceiling take in every panel pixel the area touches: area 3..7 at k = 2 asks for
    // 1..4, whose enlargement 2..8 is cut back to 3..7 below.
    const Rect source{floor_div(area.left, k), floor_div(area.top, k), ceil_div(area.right, k), ceil_div(area.bottom, k)};
    inner_->paint(source, [&](const Rect& tile, const std::uint32_t* pixels, int stride) {
        const Rect target = up(tile).intersection(area);
        if (target.empty()) return;
        const int width = target.width();
        // One buffer is reused for every tile, so the sink can rely on each tile's pixels only
        // during its own call.
        enlarged_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(target.height()));
        for (int y = target.top; y < target.bottom; ++y) {
            // Each target pixel reads panel pixel (x / k, y / k), counted from the tile's corner.
            const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y / k - tile.top) * stride;
            std::uint32_t* to = enlarged_.data() + static_cast<std::ptrdiff_t>(y - target.top) * width;
            for (int x = target.left; x < target.right; ++x) to[x - target.left] = row[x / k - tile.left];
        }
        out(target, enlarged_.data(), width);
    });
}

Rect ScaledContent::take_dirty() { return up(inner_->take_dirty()); }

void ScaledContent::mouse(const MouseEvent& event) {
    MouseEvent e = event;
    // Floor division puts positions just left of or above the panel at -1 rather than on pixel 0.
    e.at = {floor_div(event.at.x, scale_), floor_div(event.at.y, scale_)};
    inner_->mouse(e);
}

// Key events carry no position, so they pass through unchanged.
void ScaledContent::key(const KeyEvent& event) { inner_->key(event); }

void ScaledContent::attach(WindowServices* services) {
    outer_ = services;
    inner_->attach(services ? this : nullptr);
}

void ScaledContent::show_menu(Point at, const std::vector<MenuItem>& items, std::function<void(int id)> chosen) {
    if (outer_) outer_->show_menu({at.x * scale_, at.y * scale_}, items, std::move(chosen));
}

void ScaledContent::show_tool_tip(Point at, const std::string& text) {
    if (outer_) outer_->show_tool_tip({at.x * scale_, at.y * scale_}, text);
}

void ScaledContent::request_size(Size size) {
    if (outer_) outer_->request_size({size.width * scale_, size.height * scale_});
}

void ScaledContent::choose_file(const std::string& title, bool save, const std::string& start,
                                std::function<void(const std::string& path)> chosen) {
    if (outer_) outer_->choose_file(title, save, start, std::move(chosen));
}

}  // namespace tf
