#include "editor/panel_view.h"

#include <algorithm>
#include <array>
#include <utility>

#include "document/container.h"

namespace tf {

Size panel_size(const CContainer& container) {
    const auto& r = container.panel_window_rect;
    return {std::max(1, r.right - r.left), std::max(1, r.bottom - r.top)};
}

namespace {

// First light: the panel's background only, until the visual tree draws it.
class PlainPanelView final : public WindowContent {
public:
    explicit PlainPanelView(Size size) : size_(size), dirty_(Rect::of({}, size)) {}
    Size content_size() const override { return size_; }
    void paint(const Rect& area, const TileSink& out) override {
        constexpr int TILE = 128;
        std::array<std::uint32_t, TILE * TILE> tile;
        tile.fill(0x00D4D0C8);
        const Rect clipped = area.intersection(Rect::of({}, size_));
        for (int y = clipped.top; y < clipped.bottom; y += TILE)
            for (int x = clipped.left; x < clipped.right; x += TILE)
                out(Rect{x, y, std::min(x + TILE, clipped.right), std::min(y + TILE, clipped.bottom)}, tile.data(), TILE);
    }
    Rect take_dirty() override { return std::exchange(dirty_, Rect{}); }
    void mouse(const MouseEvent&) override {}
    void key(const KeyEvent&) override {}
    void attach(WindowServices*) override { dirty_ = Rect::of({}, size_); }

private:
    Size size_;
    Rect dirty_;
};

}  // namespace

std::unique_ptr<WindowContent> make_panel_view(CContainer& container) {
    return std::make_unique<PlainPanelView>(panel_size(container));
}

}  // namespace tf
