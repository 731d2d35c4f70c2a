/*
 * Builds the program strip over a container's panel and stacks the two: a CGroup row of menu
 * buttons and the program name at the top, the panel view GAP pixels below it. layout runs at
 * open, lays out the strip's group and positions both from their content sizes.
 */
#include "editor/program_strip.h"

#include <algorithm>

#include "document/container.h"
#include "document/container_parameter.h"
#include "editor/bmp_ctrl.h"
#include "editor/group.h"
#include "editor/menu_mapper.h"
#include "editor/param_widget.h"
#include "editor/text_button.h"

namespace tf {

namespace {

template <class Widget, class... Args>
std::unique_ptr<Widget> menu_widget(CContainer& c, int type, Args&&... args) {
    auto mapper = std::make_unique<control_mapper_bmc_menu>(type, c);
    auto* m = mapper.get();
    auto w = std::make_unique<Widget>(std::forward<Args>(args)..., std::move(mapper));
    m->set_widget(w.get());
    return w;
}

}  // namespace

bool holds_patch_select(const CContainer& container) {
    return std::any_of(container.children.begin(), container.children.end(),
                       [](const auto& c) { return c->type_name() == "Patch Select"; });
}

CPatchSelDecorator::CPatchSelDecorator(CContainer& container, std::unique_ptr<CVisualOb> view) {
    set_document_object(&container);
    auto strip = std::make_unique<CGroup>();
    // Columns and tab order both count up with each place call, so the order of these calls sets
    // both.
    int column = 0, tab = 1;
    const auto place = [&](std::unique_ptr<CVisualOb> item) {
        item->tab_order = tab++;
        strip->add(std::move(item), 0, column++);
    };
    place(menu_widget<CMyBmpCtrl>(container, control_mapper_bmc_menu::PREVIOUS, "arrow_left"));
    place(menu_widget<CMyBmpCtrl>(container, control_mapper_bmc_menu::NEXT, "arrow_right"));
    // The program's name, 15 characters wide; typing renames the program.
    place(make_editor_widget(container.builtin_parameter(parameter_cug_xtra::PROGRAM_NAME), 15));
    place(menu_widget<CMyBmpCtrl>(container, control_mapper_bmc_menu::PROGRAM_LIST, "drop_down"));
    place(menu_widget<TextButton>(container, control_mapper_bmc_menu::FILE_MENU, "FILE"));
    place(menu_widget<TextButton>(container, control_mapper_bmc_menu::COPY, " COPY"));
    strip_ = &add_child(std::move(strip));
    view_ = &add_child(std::move(view));
}

void CPatchSelDecorator::layout() {
    // Only a CGroup strip is laid out; its content size then gives the strip's rect.
    if (auto* g = dynamic_cast<CGroup*>(strip_)) g->layout();
    const Size s = strip_->content_size();
    strip_->rect = Rect::of({0, 0}, s);
    view_->rect = Rect::of({0, s.height + GAP}, view_->content_size());
}

void CPatchSelDecorator::open() {
    CVisualOb::open();
    layout();
}

Size CPatchSelDecorator::content_size() const {
    const Size a = strip_->content_size(), b = view_->content_size();
    // A 200×20 strip over a 300×150 view gives 300×172.
    return {std::max(a.width, b.width), a.height + GAP + b.height};
}

}  // namespace tf
