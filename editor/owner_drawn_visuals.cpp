#include "editor/owner_drawn_visuals.h"

#include "document/self_drawing_controls.h"
#include "editor/curve_editor.h"
#include "editor/envelope_editor.h"
#include "editor/group.h"
#include "editor/keyboard_ctrl.h"
#include "editor/module_title.h"
#include "editor/tty_window.h"

namespace tf {

namespace {

constexpr Size KEYBOARD_SIZE{21 * CMyKeyboardCtrl::WHITE_WIDTH, 40};  // three octaves
constexpr Size ENVELOPE_SIZE{200, 100};
constexpr Size TTY_SIZE{200, 100};

// A stored rectangle's size; the fallback for a rectangle never set (a
// control's default place is 10 × 10).
Size stored_size(const DocRect& r, Size fallback) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    return w > 10 || h > 10 ? Size{w, h} : fallback;
}

// The title, then the control's drawn area below it.
std::unique_ptr<CVisualOb> titled(Ctl_SelfDrawing& c, std::unique_ptr<CVisualOb> area, Size fallback) {
    auto g = std::make_unique<CGroup>();
    g->set_document_object(&c);
    g->add(make_module_title(c), 0, 0);
    if (area) {
        area->rect = Rect::of({}, stored_size(c.panel_rect, fallback));
        g->add(std::move(area), 1, 0);
    }
    g->rect = Rect::of({c.panel_rect.left, c.panel_rect.top}, {});
    return g;
}

}  // namespace

std::unique_ptr<CVisualOb> make_owner_drawn_visual(CDocOb& object) {
    if (auto* shaper = dynamic_cast<Ctl_WaveShape*>(&object)) return make_wave_shape_visual(*shaper);
    if (auto* keys = dynamic_cast<Ctl_Keyboard2*>(&object)) {
        auto area = std::make_unique<CMyKeyboardCtrl>(*keys);
        area->rect = Rect::of({keys->draw_rect.left, keys->draw_rect.top}, stored_size(keys->draw_rect, KEYBOARD_SIZE));
        return area;
    }
    if (auto* env = dynamic_cast<Ctl_Env_Edit*>(&object))
        return titled(*env, std::make_unique<CMyEnvEditCtrl>(*env), ENVELOPE_SIZE);
    if (auto* keys = dynamic_cast<Ctl_Keyboard*>(&object))
        return titled(*keys, std::make_unique<CMyKeyboardCtrl>(*keys), KEYBOARD_SIZE);
    if (auto* tty = dynamic_cast<Ctl_tty*>(&object)) return titled(*tty, std::make_unique<CMyTtyCtrl>(*tty), TTY_SIZE);
    // The analysers, the generator and the sound-font controls draw what
    // their modules measure; until those modules run, the title shows alone.
    if (auto* other = dynamic_cast<Ctl_SelfDrawing*>(&object)) return titled(*other, nullptr, {});
    return nullptr;
}

}  // namespace tf
