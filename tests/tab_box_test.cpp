// Tabbed pages: the page list follows its names, members keep their pages
// through the archive, a damaged record fails the load, and clicking a tab
// shows that page's objects (and only those) on the panel.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/control.h"
#include "document/module_factory.h"
#include "document/tab_box.h"
#include "document/tessaform_doc.h"
#include "editor/panel_view.h"
#include "editor/tab_box_wnd.h"
#include "editor/tessaform_view.h"

namespace tf {
namespace {

// Fixture with a "Main" container holding three sliders and a box of three pages; First is on page
// 0, Second on page 1, and Loose belongs to no page.
class TabBox : public ::testing::Test {
protected:
    void SetUp() override {
        // The casts assume that "Container" creates a `CContainer`; the document takes ownership
        // of the released root.
        doc.set_root(std::unique_ptr<CContainer>(static_cast<CContainer*>(create_document_object("Container").release())));
        // `add_object` returns a reference to the stored child, so the fixture's raw pointers are
        // only valid while `doc` lives.
        main = static_cast<CContainer*>(&doc.root()->add_object(create_document_object("Container")));
        main->title = "Main";
        // First and Second share one rectangle inside the box's {10, 10, 250, 200}; Loose, at x
        // 300, lies outside it.
        first = slider("First", {20, 40, 80, 100});
        second = slider("Second", {20, 40, 80, 100});
        loose = slider("Loose", {300, 40, 360, 100});
        box = static_cast<CTabBox*>(&main->add_object(create_document_object("Paged Group")));
        box->rect = {10, 10, 250, 200};
        // A comma-separated list gives one page per name, here three.
        box->set_page_names("Osc,Filter,Amp");
        box->assign(*first, 0);
        box->assign(*second, 1);
    }
    CControl* slider(const std::string& title, DocRect at) {
        auto* c = static_cast<CControl*>(&main->add_object(create_document_object("Slider")));
        c->title = title;
        c->panel_rect = at;
        return c;
    }
    // Every object passed in is assumed to be a `CUG`, since it is read through a static cast.
    static std::vector<std::string> titles(const std::vector<CDocOb*>& objects) {
        std::vector<std::string> out;
        for (CDocOb* o : objects) out.push_back(static_cast<CUG*>(o)->title);
        return out;
    }

    CTessaformDocVST doc;
    CContainer* main = nullptr;
    CControl *first = nullptr, *second = nullptr, *loose = nullptr;
    CTabBox* box = nullptr;
};

// Dropping the third name moves Loose, assigned to page 2, onto the last remaining page 1 beside
// Second; an empty list collapses everything onto one unnamed page that shows all three.
TEST_F(TabBox, PagesFollowTheirNamesAndEmptyNamesLeaveOneUnnamedPage) {
    EXPECT_EQ(box->pages(), (std::vector<std::string>{"Osc", "Filter", "Amp"}));
    box->page = 2;
    box->assign(*loose, 2);
    box->set_page_names("Osc,Filter");
    EXPECT_EQ(box->page, 1) << "the selected page moves to the last one left";
    box->page = 1;
    EXPECT_EQ(titles(box->shown_objects()), (std::vector<std::string>{"Second", "Loose"}));
    box->set_page_names("");
    EXPECT_EQ(box->pages(), (std::vector<std::string>{""}));
    box->page = 0;
    EXPECT_EQ(titles(box->shown_objects()), (std::vector<std::string>{"First", "Second", "Loose"}));
}

TEST_F(TabBox, MembersKeepTheirPagesThroughTheArchiveAndDamageFailsTheLoad) {
    box->page = 1;
    // The loaded objects are new instances, so the box is found again by type rather than through
    // the fixture's pointers.
    const auto bytes = doc.write();
    CTessaformDocVST again;
    ASSERT_TRUE(again.load(bytes).ok);
    CTabBox* read = nullptr;
    for (const auto& c : again.main_container()->children)
        if (auto* b = dynamic_cast<CTabBox*>(c.get())) read = b;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->pages(), box->pages());
    EXPECT_EQ(read->page, 1);
    EXPECT_EQ(read->rect, box->rect);
    EXPECT_EQ(titles(read->shown_objects()), (std::vector<std::string>{"Second"}));
    // Page -1 shows every member of the box at once.
    read->page = -1;
    EXPECT_EQ(titles(read->shown_objects()), (std::vector<std::string>{"First", "Second"}));
    // Every shorter archive fails with the archive's error, and nothing crashes.
    for (std::size_t n = 0; n < bytes.size(); n += 7) {
        CTessaformDocVST cut;
        // The cast to `long` suits iterator arithmetic on the byte vector.
        EXPECT_FALSE(cut.load(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n))).ok) << n;
    }
}

TEST_F(TabBox, ClickingATabShowsThatPagesObjects) {
    auto view = make_panel_view(*main);
    // The panel is the view's first child, and the box's window is the only `CTabBoxWnd` among the
    // panel's children.
    auto* top = dynamic_cast<CTessaformViewBase*>(view.get());
    ASSERT_NE(top, nullptr);
    view->attach(nullptr);
    CVisualOb& panel = *top->children().front();
    CTabBoxWnd* tabs = nullptr;
    int on_panel = 0;
    for (const auto& v : panel.children()) {
        if (auto* t = dynamic_cast<CTabBoxWnd*>(v.get())) tabs = t;
        else ++on_panel;
    }
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(on_panel, 1) << "only the control outside the box sits on the panel itself";
    const auto shown = [&] {
        std::vector<CDocOb*> objects;
        for (const auto& v : tabs->children()) objects.push_back(v->document_object());
        return titles(objects);
    };
    EXPECT_EQ(shown(), (std::vector<std::string>{"First"}));
    const Rect tab = tabs->tab_rects().at(1);
    // `tab_rects` are in the tab window's own coordinates, so the centre is mapped to the window
    // coordinates the mouse events use; a tab {40, 0, 80, 20} gives centre {60, 10} before
    // mapping.
    const Point at = tabs->to_window({(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
    // A down and an up at the same point, 10 apart in time, make one left click.
    view->mouse({MouseEvent::DOWN, at, MouseEvent::LEFT, 0, 100});
    view->mouse({MouseEvent::UP, at, MouseEvent::LEFT, 0, 110});
    EXPECT_EQ(box->page, 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Second"}));
    // The page change must leave a dirty area for the view to repaint.
    EXPECT_FALSE(view->take_dirty().empty());
}

}  // namespace
}  // namespace tf
