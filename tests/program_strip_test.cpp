// The program strip above a sub panel whose container selects programs:
// arrows step without wrapping, the drop-down lists every program and picks
// one, FILE offers the bank and program commands to whoever shows the panel.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/module_factory.h"
#include "document/portal.h"
#include "document/tessaform_doc.h"
#include "editor/bmp_ctrl.h"
#include "editor/panel_view.h"
#include "editor/program_strip.h"
#include "editor/tessaform_view.h"
#include "editor/text_button.h"
#include "editor/visual_tree.h"

namespace tf {
namespace {

// Records the last menu shown and its callback, so a test can read the items and pick one by
// calling chosen.
struct MenuRecorder : WindowServices {
    std::vector<MenuItem> items;
    std::function<void(int)> chosen;
    void show_menu(Point, const std::vector<MenuItem>& i, std::function<void(int)> cb) override {
        items = i;
        chosen = std::move(cb);
    }
    void show_tool_tip(Point, const std::string&) override {}
    void request_size(Size) override {}
};

template <class T>
T* find_visual(CVisualOb& v, const std::function<bool(T&)>& match) {
    // Depth-first search that tests v itself before its children and returns the first match, or
    // null.
    if (auto* t = dynamic_cast<T*>(&v); t && match(*t)) return t;
    for (const auto& c : v.children())
        if (T* found = find_visual<T>(*c, match)) return found;
    return nullptr;
}

class ProgramStrip : public ::testing::Test {
protected:
    void SetUp() override {
        // In a document, so that the panel has the built-in skin's images.
        doc.set_root(std::unique_ptr<CContainer>(static_cast<CContainer*>(create_document_object("Container").release())));
        CContainer* root = doc.root();
        main = static_cast<CContainer*>(&root->add_object(create_document_object("Container")));
        programs = static_cast<CContainer*>(&root->add_object(create_document_object("Container")));
        programs->title = "Programs";
        programs->add_object(create_document_object("Patch Select"));
        // Names all 128 programs so the drop-down has text for each.
        for (int p = 0; p < 128; ++p) programs->set_program_name(p, "Prog " + std::to_string(p));
        auto* portal = static_cast<CPortal*>(&main->add_object(create_document_object("Sub Panel")));
        // The sub panel targets the container by its title, "Programs".
        portal->target = "Programs";
        portal->rect = {0, 0, 400, 200};
        view = make_panel_view(*main);
        top = dynamic_cast<CTessaformViewBase*>(view.get());
        ASSERT_NE(top, nullptr);
        // Records each container command id and checks that it targets the programs container with
        // kind 128.
        top->tree()->container_command = [this](CContainer& c, int id, int kind) {
            commands.push_back(id);
            EXPECT_EQ(&c, programs);
            EXPECT_EQ(kind, 128);
        };
        view->attach(&menus);
    }
    void click_on(CVisualOb* v) {
        ASSERT_NE(v, nullptr);
        // Clicks the centre of the visual, converted to window coordinates.
        const Point at = v->to_window({v->rect.width() / 2, v->rect.height() / 2});
        // Time rises by 500 before each press and by 10 to its release, so every event carries a
        // later timestamp than the one before.
        view->mouse({MouseEvent::DOWN, at, MouseEvent::LEFT, 0, time += 500});
        view->mouse({MouseEvent::UP, at, MouseEvent::LEFT, 0, time += 10});
    }
    CMyBmpCtrl* image(const char* name) {
        return find_visual<CMyBmpCtrl>(*top, [&](CMyBmpCtrl& b) { return b.image_name() == name; });
    }
    TextButton* button(const char* caption) {
        return find_visual<TextButton>(*top, [&](TextButton& b) { return b.caption() == caption; });
    }

    CTessaformDocVST doc;
    CContainer* main = nullptr;
    CContainer* programs = nullptr;
    std::unique_ptr<WindowContent> view;
    CTessaformViewBase* top = nullptr;
    MenuRecorder menus;
    std::vector<int> commands;
    std::uint32_t time = 0;
};

TEST_F(ProgramStrip, ShowsOnlyAboveAContainerThatSelectsPrograms) {
    EXPECT_TRUE(holds_patch_select(*programs));
    EXPECT_FALSE(holds_patch_select(*main));
    // The strip must exist somewhere below the top view.
    EXPECT_NE(find_visual<CPatchSelDecorator>(*top, [](auto&) { return true; }), nullptr);
    // The top view never has one: the host's window shows the main panel bare.
    EXPECT_EQ(top->children().size(), 1u);
    EXPECT_EQ(dynamic_cast<CPatchSelDecorator*>(top->children().front().get()), nullptr);
}

TEST_F(ProgramStrip, ArrowsStepThroughProgramsAndStopAtTheEnds) {
    // From program 0, left must stay at 0.
    click_on(image("arrow_left"));
    EXPECT_EQ(programs->current_program(), 0) << "no wrap below the first";
    click_on(image("arrow_right"));
    click_on(image("arrow_right"));
    EXPECT_EQ(programs->current_program(), 2);
    click_on(image("arrow_left"));
    EXPECT_EQ(programs->current_program(), 1);
    programs->set_program(127);
    // From 127, right must stay at 127.
    click_on(image("arrow_right"));
    EXPECT_EQ(programs->current_program(), 127) << "no wrap past the last";
}

TEST_F(ProgramStrip, TheDropDownListsEveryProgramAndPicksOne) {
    programs->set_program(3);
    click_on(image("drop_down"));
    ASSERT_EQ(menus.items.size(), 128u);
    // Each item text is the program number, a space, then its name.
    EXPECT_EQ(menus.items[5].text, "5 Prog 5");
    // Only the current program, 3, is checked.
    EXPECT_TRUE(menus.items[3].checked);
    EXPECT_FALSE(menus.items[4].checked);
    // Picking item 42 through the recorded callback selects program 42.
    menus.chosen(menus.items[42].id);
    EXPECT_EQ(programs->current_program(), 42);
}

TEST_F(ProgramStrip, FileAndCopyHandTheirCommandsOn) {
    click_on(button("FILE"));
    ASSERT_EQ(menus.items.size(), 4u);
    const std::vector<std::string> texts{menus.items[0].text, menus.items[1].text, menus.items[2].text,
                                         menus.items[3].text};
    EXPECT_EQ(texts, (std::vector<std::string>{"Load Bank", "Save Bank", "Load Inst", "Save Inst"}));
    // Item 2 is "Load Inst"; then the COPY button is clicked.
    menus.chosen(menus.items[2].id);
    click_on(button(" COPY"));
    // Both commands reach container_command, in order: the id for Load Inst first, then the one
    // for COPY.
    EXPECT_EQ(commands, (std::vector<int>{34911, 32788}));
}

TEST_F(ProgramStrip, TabVisitsTheStripInOrder) {
    std::vector<CVisualOb*> visited;
    for (int i = 0; i < 5; ++i) {
        // Five Tab presses; the focused object is read after each one.
        view->key({KeyEvent::DOWN, Key::TAB, 0, 0});
        visited.push_back(top->tree()->focused_object);
    }
    EXPECT_EQ(visited[0], image("arrow_left"));
    EXPECT_EQ(visited[1], image("arrow_right"));
    // The focus at index 2 is not checked.
    EXPECT_EQ(visited[3], image("drop_down"));
    EXPECT_EQ(visited[4], button("FILE"));
}

}  // namespace
}  // namespace tf
