/*
 * Picks what a document object shows on the panel view. It tries each kind of object in a fixed
 * order and returns the first visual made; every other view kind gets null.
 */
#include "editor/visual_factory.h"

#include "document/control.h"
#include "document/panel_box.h"
#include "document/portal.h"
#include "document/tab_box.h"
#include "editor/control_visuals.h"
#include "editor/display_visuals.h"
#include "editor/owner_drawn_visuals.h"
#include "editor/panel_box_wnd.h"
#include "editor/sequencer_grid.h"
#include "editor/sub_panel_wnd.h"
#include "editor/tab_box_wnd.h"
#include "editor/ui_visuals.h"

namespace tf {

std::unique_ptr<CVisualOb> make_visual(CDocOb& object, int view_kind) {
    if (view_kind != 128) return nullptr;
    if (auto* box = dynamic_cast<CPanelBox2*>(&object)) return std::make_unique<CPanelBoxWnd>(*box);
    if (auto* tabs = dynamic_cast<CTabBox*>(&object)) return std::make_unique<CTabBoxWnd>(*tabs, view_kind);
    if (auto* portal = dynamic_cast<CPortal*>(&object)) return make_sub_panel_visual(*portal, view_kind);
    // Display controls and owner-drawn modules.
    if (auto* display = dynamic_cast<CControl*>(&object))
        if (auto v = make_display_visual(*display)) return v;
    if (auto v = make_owner_drawn_visual(object)) return v;
    if (auto v = make_sequencer_visual(object)) return v;
    if (auto* control = dynamic_cast<CControl*>(&object)) return make_control_visual(*control);
    // Visual objects of the editor-side modules.
    if (auto visual = make_ui_visual(object, view_kind)) return visual;
    return nullptr;
}

}  // namespace tf
