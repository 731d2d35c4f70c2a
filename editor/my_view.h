#pragma once
// CMyView: the panel of one container. It lists the panel visuals of the
// container's objects, in the container's order, and paints the skin's
// background behind them. It holds the skin its container names.

#include <memory>
#include <string>
#include <vector>

#include "editor/visual_ob.h"

namespace tf {

class CContainer;

class CMyView : public CVisualOb {
public:
    CMyView(CContainer& container, int view_kind, std::shared_ptr<const PanelSkin> skin);
    ~CMyView() override;

    CContainer& container() const { return container_; }
    int view_kind() const { return view_kind_; }

    const PanelSkin& skin() const override;
    // Builds the visuals of every object again (after the patch changed).
    void rebuild();
    // The container's objects came, went or changed their look: the panel
    // is built again between events.
    void OnNotify(Notifier* sender, int code, int argument) override;
    void run_due_update() override;
    void open() override;
    // The panel's extent: what its visuals cover, from its corner.
    Size content_size() const override;
    void paint_self(PaintContext& dc) override;
    // "About..." when the plug-in carries an about text.
    void add_menu_items(std::vector<MenuItem>& items) override;
    void command(int id, Point at) override;
    // The plug-in's about text, empty when it has none.
    std::string about_text() const;

private:
    void populate();

    CContainer& container_;
    int view_kind_;
    std::shared_ptr<const PanelSkin> skin_;
    bool container_gone_ = false;
    bool skin_due_ = false;  // the container chose another skin
};

}  // namespace tf
