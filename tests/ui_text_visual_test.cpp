// The text objects on the panel: style by index, inset, background,
// alignment, preferred size, read-only mode, and the list entry's label.

#include <gtest/gtest.h>

#include <memory>

#include "document/container.h"
#include "document/module_factory.h"
#include "document/skin_font_info.h"
#include "document/skin_info.h"
#include "document/skin_list.h"
#include "document/tessaform_doc.h"
#include "document/ui_visual_objects.h"
#include "editor/paint_context.h"
#include "editor/panel_snapshot.h"
#include "editor/tessaform_view.h"
#include "editor/ui_text_visual.h"
#include "editor/ui_visuals.h"
#include "tests/ui_test_support.h"

namespace tf {
namespace {

using test::gui;

// This is the style's background, which also serves as the colour a pixel has where no text was
// drawn.
constexpr std::uint32_t kBackground = 0x203040;

// The fixture adds one font style to main's skin: size 14, white text, right-aligned, on
// kBackground.
class TextObject : public ::testing::Test {
protected:
    void SetUp() override {
        auto root = create_document_object("Container");
        doc.set_root(std::unique_ptr<CContainer>(static_cast<CContainer*>(root.release())));
        main = static_cast<CContainer*>(&doc.root()->add_object(create_document_object("Container")));
        auto style = std::make_unique<SkinFontInfo>();
        style->category = "heading 1";
        style->size = 14;
        style->colour = 0xFFFFFF;
        style->background = static_cast<std::int32_t>(kBackground);
        style->flags = TEXT_RIGHT;
        doc.skins().find_skin(main->skin_name).styles.push_back(std::move(style));
    }
    // add places each module at {10, 10, 100, 40} in main.
    ui_module& add(const char* type) {
        auto made = create_document_object(type);
        auto* m = dynamic_cast<ui_module*>(made.get());
        m->structure_rect = {10, 10, 100, 40};
        main->add_object(std::move(made));
        return *m;
    }
    // show replaces the view's content with the module's widget on a 160 × 60 panel. Each call
    // drops the previous widget.
    template <class W>
    W& show(ui_module& m) {
        auto visual = make_ui_visual(m, 128);
        auto* w = dynamic_cast<W*>(visual.get());
        EXPECT_NE(w, nullptr);
        view.rect = {0, 0, 160, 60};
        auto panel = std::make_unique<CVisualOb>();
        panel->rect = view.rect;
        panel->add_child(std::move(visual));
        view.set_content(std::move(panel));
        view.attach(nullptr);
        return *w;
    }

    CTessaformDocVST doc;
    CContainer* main = nullptr;
    CTessaformViewBase view;
};

TEST_F(TextObject, SizeStyleInsetBackgroundAndAlignment) {
    ui_module& text = add("Text Entry2");
    // Style 1 selects the heading style added in SetUp, as the size-14 check confirms.
    gui(text, "Style").set_value_text("1");  // "Heading 1"
    gui(text, "Text").set_value_text("1");
    auto& label = show<CMyTextLabel2>(text);
    const TextStyle style = label.text_style();
    EXPECT_EQ(style.size, 14);
    // The label's size is the extent of "8888.8" in its style, not the rect's size, while its
    // corner still comes from the rect.
    EXPECT_EQ(label.rect.size(), text_extent("8888.8", style));
    EXPECT_EQ(label.rect.top_left(), (Point{10, 10}));

    const PanelImage img = snapshot(view);
    // The middle row goes through the text area, so it crosses the border on the left.
    const int mid = label.rect.top + label.rect.height() / 2;
    EXPECT_EQ(img.at(label.rect.left + 3, mid), kBackground);   // inside the inset
    EXPECT_NE(img.at(label.rect.left + 1, mid), kBackground);   // the 3-pixel border
    EXPECT_NE(img.at(label.rect.left + 1, label.rect.top + 1), kBackground);
    // Right-aligned: the glyph's pixels all lie in the right half.
    int leftmost = img.size.width;
    for (int y = label.rect.top + 3; y < label.rect.bottom - 3; ++y)
        for (int x = label.rect.left + 3; x < label.rect.right - 3; ++x)
            if (img.at(x, y) != kBackground) leftmost = std::min(leftmost, x);
    EXPECT_LT(leftmost, label.rect.right - 3) << "the text is drawn";
    EXPECT_GT(leftmost, label.rect.left + label.rect.width() / 2);
}

TEST_F(TextObject, TypingEditsUnlessReadOnly) {
    ui_module& text = add("Text Entry2");
    auto& label = show<CMyTextLabel2>(text);
    // A plain character "a" is typed.
    KeyEvent typed{KeyEvent::CHARACTER, Key::OTHER, U'a', 0};
    EXPECT_TRUE(label.character(typed));
    EXPECT_EQ(gui(text, "Text").value_text(), "a");
    gui(text, "Mode").set_value_text("1");  // "Read-Only"
    EXPECT_FALSE(label.character(typed));
    EXPECT_EQ(gui(text, "Text").value_text(), "a");
}

// The list entry shows the label of its wired value. A click steps to the next item, and stepping
// past the last one wraps to the first.
TEST_F(TextObject, ListEntryShowsTheLabelOfItsValueAndStepsOnAClick) {
    ui_module& list = add("List Entry2");
    ui_module& memory = add("PatchMemListIn");
    gui(memory, "Item List").set_value_text("Low=1,High=2");
    test::wire(gui(memory, "Value"), gui(list, "Value"));
    gui(memory, "Value").set_value_text("2");
    auto& entry = show<CMyListEntry>(list);
    EXPECT_EQ(entry.shown_text(), "High");
    // The press and release are at (15, 15), inside the entry placed at (10, 10).
    view.mouse({MouseEvent::DOWN, {15, 15}, MouseEvent::LEFT, 0, 1000});
    view.mouse({MouseEvent::UP, {15, 15}, MouseEvent::LEFT, 0, 1100});
    EXPECT_EQ(gui(memory, "Value").value_text(), "1");  // wrapped to the first entry
    EXPECT_EQ(entry.shown_text(), "Low");
}

}  // namespace
}  // namespace tf
