// A panel shown at a whole-number scale: every pixel becomes a k × k block,
// the pointer lands on the panel pixel under it, and what the panel asks of
// its window (menu and tool tip places, its size) is multiplied by k.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "editor/scaled_content.h"

namespace tf {
namespace {

// A 7 × 5 panel whose pixel (x, y) is x * 16 + y; it records what reaches it.
struct PatternPanel : WindowContent {
    // At scale 3 this 7 × 5 panel becomes 21 × 15, at scale 2 it becomes 14 × 10.
    static constexpr Size size{7, 5};
    std::vector<Point> mouse_at;
    // Each tile the panel was asked for, in panel pixels, so the test can check that only blocks
    // under the painted area were requested.
    std::vector<Rect> painted;
    WindowServices* services = nullptr;
    // Set by the test; take_dirty hands it out once and leaves an empty rectangle behind.
    Rect dirty;

    Size content_size() const override { return size; }
    void paint(const Rect& area, const TileSink& out) override {
        // Tiles of at most 4 × 4, as a real view cuts its panel.
        for (int ty = area.top; ty < area.bottom; ty += 4)
            for (int tx = area.left; tx < area.right; tx += 4) {
                // Clipping to the area and to the 7 × 5 bounds keeps tiles inside the panel: for
                // area {4, 0, 7, 5} the tile at (4, 4) becomes {4, 4, 7, 5}.
                const Rect tile = Rect{tx, ty, tx + 4, ty + 4}.intersection(area).intersection({0, 0, 7, 5});
                if (tile.empty()) continue;
                painted.push_back(tile);
                // Row-major, with the tile's width as its stride, as passed to the sink below.
                std::vector<std::uint32_t> px(static_cast<std::size_t>(tile.width() * tile.height()));
                for (int y = tile.top; y < tile.bottom; ++y)
                    for (int x = tile.left; x < tile.right; ++x)
                        px[static_cast<std::size_t>((y - tile.top) * tile.width() + (x - tile.left))] =
                            static_cast<std::uint32_t>(x * 16 + y);
                out(tile, px.data(), tile.width());
            }
    }
    Rect take_dirty() override { return std::exchange(dirty, Rect{}); }
    void mouse(const MouseEvent& e) override { mouse_at.push_back(e.at); }
    void key(const KeyEvent&) override {}
    void attach(WindowServices* s) override { services = s; }
};

struct WindowLog : WindowServices {
    std::vector<Point> menus, tips;
    std::vector<Size> sizes;
    void show_menu(Point at, const std::vector<MenuItem>&, std::function<void(int)>) override { menus.push_back(at); }
    void show_tool_tip(Point at, const std::string&) override { tips.push_back(at); }
    void request_size(Size s) override { sizes.push_back(s); }
};

// Rounds to the nearest whole scale with halves going up (1.49 gives 1, 1.5 gives 2), takes 1 for
// factors below 1 including zero and negatives, and stops at 8.
TEST(ScaledContent, WholeScalesOfDesktopFactors) {
    const struct {
        double factor;
        int scale;
    } cases[] = {{1.0, 1}, {1.25, 1}, {1.49, 1}, {1.5, 2}, {2.0, 2}, {2.4, 2}, {3.0, 3}, {0.5, 1}, {0.0, 1}, {-2.0, 1}, {100.0, 8}};
    for (const auto& c : cases) EXPECT_EQ(ScaledContent::whole_scale(c.factor), c.scale) << c.factor;
}

TEST(ScaledContent, EachPanelPixelBecomesABlockAndAnyAreaPaintsTheSame) {
    auto inner = std::make_unique<PatternPanel>();
    PatternPanel& panel = *inner;
    ScaledContent scaled(std::move(inner), 3);
    ASSERT_EQ(scaled.content_size(), (Size{21, 15}));
    // The whole surface, an area whose edges cut through 3 × 3 blocks (x 4 lies inside the block
    // from 3 to 6), and the single bottom-right pixel.
    for (const Rect area : {Rect{0, 0, 21, 15}, Rect{4, 2, 11, 13}, Rect{20, 14, 21, 15}}) {
        panel.painted.clear();
        // How often each scaled pixel reaches the sink: once inside the area, never outside it.
        std::vector<int> seen(21 * 15, 0);
        scaled.paint(area, [&](const Rect& a, const std::uint32_t* px, int stride) {
            EXPECT_EQ(a.intersection(area), a) << "nothing outside the area asked for";
            for (int y = a.top; y < a.bottom; ++y)
                for (int x = a.left; x < a.right; ++x) {
                    // Scaled pixel (x, y) carries panel pixel (x / 3, y / 3); for (10, 7) that is
                    // panel (3, 2), value 3 * 16 + 2 = 50.
                    EXPECT_EQ(px[(y - a.top) * stride + (x - a.left)], static_cast<std::uint32_t>((x / 3) * 16 + y / 3))
                        << x << "," << y;
                    ++seen[y * 21 + x];
                }
        });
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 21; ++x)
                EXPECT_EQ(seen[y * 21 + x], area.contains({x, y}) ? 1 : 0) << x << "," << y;
        // Only the panel pixels under the area were painted.
        for (const Rect& t : panel.painted) EXPECT_TRUE((Rect{t.left * 3, t.top * 3, t.right * 3, t.bottom * 3}.intersects(area)));
    }
}

TEST(ScaledContent, InputAndWindowRequestsAreConverted) {
    auto inner = std::make_unique<PatternPanel>();
    PatternPanel& panel = *inner;
    ScaledContent scaled(std::move(inner), 2);
    WindowLog window;
    scaled.attach(&window);
    // The panel is given services of its own to call, and what it asks of them reaches the window
    // converted.
    ASSERT_NE(panel.services, nullptr);

    scaled.mouse({MouseEvent::DOWN, {0, 0}});
    scaled.mouse({MouseEvent::MOVE, {5, 9}});
    scaled.mouse({MouseEvent::MOVE, {-1, -3}});  // outside, while dragging
    ASSERT_EQ(panel.mouse_at.size(), 3u);
    // Positions are divided by the scale: (5, 9) / 2 gives (2, 4).
    EXPECT_EQ(panel.mouse_at[1], (Point{2, 4}));
    // Division rounds down, not toward zero: (-1, -3) gives (-1, -2) rather than (0, -1), so a
    // drag past the left or top edge still lands outside the panel.
    EXPECT_EQ(panel.mouse_at[2], (Point{-1, -2}));

    panel.services->show_menu({3, 4}, {}, nullptr);
    panel.services->show_tool_tip({1, 2}, "tip");
    panel.services->request_size({100, 50});
    // The panel's requests come out multiplied by 2: the menu at (3, 4) opens at (6, 8), and the
    // size 100 × 50 asks for 200 × 100.
    EXPECT_EQ(window.menus, (std::vector<Point>{{6, 8}}));
    EXPECT_EQ(window.tips, (std::vector<Point>{{2, 4}}));
    EXPECT_EQ(window.sizes, (std::vector<Size>{{200, 100}}));

    panel.dirty = {1, 1, 3, 2};
    // Dirty area {1, 1, 3, 2} in panel pixels covers {2, 2, 6, 4} on the scaled surface.
    EXPECT_EQ(scaled.take_dirty(), (Rect{2, 2, 6, 4}));
    EXPECT_TRUE(scaled.take_dirty().empty());

    // Detaching reaches the panel too, which then holds null.
    scaled.attach(nullptr);
    EXPECT_EQ(panel.services, nullptr);
}

}  // namespace
}  // namespace tf
