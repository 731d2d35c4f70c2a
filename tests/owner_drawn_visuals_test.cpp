// Which panel visual each display and owner-drawn module gets: the right
// widget and image for every class, including the ones derived from another
// (a peak meter is an LED underneath, a formula shaper a curve shaper).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/module_factory.h"
#include "document/self_drawing_controls.h"
#include "editor/bmp_ctrl.h"
#include "editor/curve_editor.h"
#include "editor/display_visuals.h"
#include "editor/envelope_editor.h"
#include "editor/keyboard_ctrl.h"
#include "editor/text_label.h"
#include "editor/tty_window.h"
#include "editor/visual_factory.h"

namespace tf {
namespace {

template <class T>
const T* find(const CVisualOb& v) {
    if (auto* t = dynamic_cast<const T*>(&v)) return t;
    for (const auto& c : v.children())
        if (const T* t = find<T>(*c)) return t;
    return nullptr;
}

// What a visual is: the kind of widget it holds, and its image if it is a bitmap widget.
std::string kind_of(const CVisualOb& v) {
    if (const auto* b = find<CMyBmpCtrl>(v)) return "bitmap " + b->image_name();
    if (find<CMyWaveShapeCtrl>(v)) return "curve";
    if (find<CMyEnvEditCtrl>(v)) return "envelope";
    if (find<CMyKeyboardCtrl>(v)) return "keyboard";
    if (find<CMyTtyCtrl>(v)) return "text window";
    if (const auto* l = find<CMyTextLabel>(v)) return "label " + l->text();
    return "nothing";
}

TEST(OwnerDrawnVisuals, EachModuleShowsItsOwnWidget) {
    struct Case {
        const char* type;
        const char* kind;
        bool refreshes;
    } cases[] = {
        {"LED Indicator", "bitmap led", true},
        {"Peak Meter", "bitmap bar_graph1", true},
        {"Volt Meter", "label 0.000", true},
        {"WaveShaper", "curve", false},
        {"WaveShaper2", "label x*x", false},
        {"Multistage Env", "envelope", false},
        {"KeyBoard", "keyboard", false},
        {"MIDI Monitor", "text window", false},
    };
    for (const Case& c : cases) {
        auto made = create_document_object(c.type);
        ASSERT_NE(made, nullptr) << c.type;
        if (auto* shaper = dynamic_cast<Ctl_WaveShape2*>(made.get())) shaper->shape_pin()->value_text = "x*x";
        auto visual = make_visual(*made, 128);
        ASSERT_NE(visual, nullptr) << c.type;
        // The label of the volt meter sits after the title; look past the title.
        std::string kind = kind_of(*visual);
        if (std::string(c.type) == "Volt Meter") {
            const CVisualOb* reading = visual->children().size() > 1 ? visual->children()[1].get() : nullptr;
            ASSERT_NE(reading, nullptr);
            kind = kind_of(*reading);
        }
        EXPECT_EQ(kind, c.kind) << c.type;
        EXPECT_EQ((visual->flags & VF_REFRESHABLE) != 0, c.refreshes) << c.type;
        EXPECT_EQ(make_visual(*made, 256), nullptr) << c.type << ": the panel only";
    }
}

}  // namespace
}  // namespace tf
