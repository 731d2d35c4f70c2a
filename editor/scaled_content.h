#pragma once
// ScaledContent: shows a panel at a whole-number scale on a high-density
// screen. The panel keeps painting and taking input in its own pixels; this
// wrapper enlarges each painted tile (every pixel becomes a k × k block),
// divides the pointer's position by k, and multiplies what the panel asks of
// its window (menu and tool tip places, its size) by k. Editor thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/window_content.h"

namespace tf {

class ScaledContent final : public WindowContent, private WindowServices {
public:
    // The scale a desktop factor asks for: the nearest whole number, at
    // least 1 (1.25 stays 1, 1.5 and 2 become 2).
    static int whole_scale(double factor);

    ScaledContent(std::unique_ptr<WindowContent> inner, int scale);
    ~ScaledContent() override;

    WindowContent& inner() const { return *inner_; }
    int scale() const { return scale_; }

    // WindowContent
    Size content_size() const override;
    void paint(const Rect& area, const TileSink& out) override;
    Rect take_dirty() override;
    void mouse(const MouseEvent& event) override;
    void key(const KeyEvent& event) override;
    void attach(WindowServices* services) override;
    void refresh_displays() override { inner_->refresh_displays(); }

private:
    // WindowServices, as the panel sees its window.
    void show_menu(Point at, const std::vector<MenuItem>& items, std::function<void(int id)> chosen) override;
    void show_tool_tip(Point at, const std::string& text) override;
    void request_size(Size size) override;
    void choose_file(const std::string& title, bool save, const std::string& start,
                     std::function<void(const std::string& path)> chosen) override;

    Rect up(const Rect& r) const;

    std::unique_ptr<WindowContent> inner_;
    int scale_;
    WindowServices* outer_ = nullptr;
    std::vector<std::uint32_t> enlarged_;  // one enlarged tile
};

}  // namespace tf
