/*
 * Chooses the panel widget for a document object by testing its type in a fixed order. Any other
 * view kind or object gives null.
 */
#include "editor/ui_visuals.h"

#include "document/cug.h"
#include "document/ui_visual_objects.h"
#include "editor/control_plugs_visual.h"
#include "editor/ui_image_visual.h"
#include "editor/ui_text_visual.h"

namespace tf {

std::unique_ptr<CVisualOb> make_ui_visual(CDocOb& object, int view_kind) {
    // 128 is the panel view kind, VIEW_KIND_PANEL.
    if (view_kind != 128) return nullptr;
    // The first matching cast wins, so an object that matches several casts gets the earliest
    // widget.
    if (auto* tinted = dynamic_cast<control_ob_bitmap_tinted*>(&object)) return std::make_unique<CMyBmpCtrlTinted>(*tinted);
    if (auto* joystick = dynamic_cast<control_ob_bitmap_joystick*>(&object))
        return std::make_unique<MyBmpCtrl_Joystick>(*joystick);
    if (auto* image = dynamic_cast<control_ob_bitmap*>(&object))
        return std::make_unique<CMyBmpCtrl2>(*image, control_ob_bitmap::POSITION, control_ob_bitmap::FILENAME,
                                             control_ob_bitmap::MOUSE_DOWN, control_ob_bitmap::FRAME_COUNT);
    if (auto* plugs = dynamic_cast<CControlPlugs*>(&object)) return std::make_unique<ControlPlugsVisual>(*plugs);
    if (auto* list = dynamic_cast<control_ob_list*>(&object)) return std::make_unique<CMyListEntry>(*list);
    if (auto* text = dynamic_cast<control_ob_text*>(&object)) return std::make_unique<CMyTextLabel2>(*text);
    return nullptr;
}

}  // namespace tf
