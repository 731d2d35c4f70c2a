/*
 * Turns a released press on a program-strip widget into that widget's action. set remembers the
 * last position and acts only when it falls back to 0, then dispatches on the mapper's type.
 * Commands go through the tree's container_command hook. The program list and the file menu open
 * as non-blocking menus at the widget's lower-left corner, and they act when a choice arrives.
 * Each path does nothing when no widget is set, or when its tree lacks the hook or services it
 * needs.
 */
#include "editor/menu_mapper.h"

#include <algorithm>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/container_parameter.h"
#include "editor/visual_ob.h"
#include "editor/visual_tree.h"

namespace tf {

namespace {

constexpr int PROGRAM_LAST = 127;  // "Program" takes 0…127

}  // namespace

void control_mapper_bmc_menu::set(float x) {
    // A release is the step from a nonzero position to 0. A second 0 in a row does nothing, and so
    // does any nonzero position.
    const bool released = x == 0.0f && last_ != 0.0f;
    last_ = x;
    if (!released) return;
    switch (type_) {
        case SEND_COMMAND: command(CMD_PROGRAM_COMMAND, 512); break;
        case PROGRAM_LIST: show_program_list(); break;
        case FILE_MENU: show_file_menu(); break;
        // Both arrows stay within 0…127: Previous from 0 stays at 0, and Next from 127 stays at
        // 127.
        case PREVIOUS: container_.set_program(std::max(0, container_.current_program() - 1)); break;
        case NEXT: container_.set_program(std::min(PROGRAM_LAST, container_.current_program() + 1)); break;
        case COPY: command(CMD_COPY_PATCHES, 128); break;
        default: break;
    }
}

void control_mapper_bmc_menu::command(int id, int view_kind) {
    VisualTree* tree = widget_ ? widget_->tree() : nullptr;
    if (tree && tree->container_command) tree->container_command(container_, id, view_kind);
}

void control_mapper_bmc_menu::show_program_list() {
    VisualTree* tree = widget_ ? widget_->tree() : nullptr;
    if (!tree || !tree->services) return;
    std::vector<MenuItem> items;
    const int current = container_.current_program();
    for (int p = 0; p <= PROGRAM_LAST; ++p) {
        // Menu ids start at 1: 0 is a separator.
        items.push_back({p + 1, std::to_string(p) + " " + container_.program_name(p), p == current, true});
    }
    // The callback captures the container, not this mapper. The chosen id maps back to id - 1 and
    // is clamped, so id 1 picks program 0 and a stray id lands on the nearest end.
    CContainer* c = &container_;
    tree->services->show_menu(widget_->to_window({0, widget_->rect.height()}), items,
                              [c](int id) { c->set_program(std::clamp(id - 1, 0, PROGRAM_LAST)); });
}

void control_mapper_bmc_menu::show_file_menu() {
    VisualTree* tree = widget_ ? widget_->tree() : nullptr;
    if (!tree || !tree->services) return;
    const std::vector<MenuItem> items{{CMD_MENU_LOAD_BANK, "Load Bank"},
                                      {CMD_MENU_SAVE_BANK, "Save Bank"},
                                      {CMD_MENU_LOAD_INST, "Load Inst"},
                                      {CMD_MENU_SAVE_INST, "Save Inst"}};
    // The tree outlives its menus: a menu's choice arrives while it is shown.
    CContainer* c = &container_;
    VisualTree* t = tree;
    tree->services->show_menu(widget_->to_window({0, widget_->rect.height()}), items, [c, t](int id) {
        if (t->container_command) t->container_command(*c, id, 128);
    });
}

}  // namespace tf
