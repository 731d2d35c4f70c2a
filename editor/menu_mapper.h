#pragma once
// control_mapper_bmc_menu: the mapper of a widget that runs an action when
// it is released (its position set back to 0) instead of holding a value:
// the program strip's arrows, program list, file menu and copy button.

#include "editor/control_mapper.h"

namespace tf {

class CContainer;
class CVisualOb;

enum : int {
    CMD_PROGRAM_COMMAND = 34921,  // sent with view kind 512 (type 0)
    CMD_COPY_PATCHES = 32788,     // "Copy patches", with view kind 128 (type 7)
    CMD_MENU_LOAD_BANK = 34909,
    CMD_MENU_SAVE_BANK = 34910,
    CMD_MENU_LOAD_INST = 34911,
    CMD_MENU_SAVE_INST = 34912,
};

class control_mapper_bmc_menu : public control_mapper {
public:
    enum Type { SEND_COMMAND = 0, PROGRAM_LIST = 1, FILE_MENU = 2, PREVIOUS = 3, NEXT = 4, COPY = 7 };

    control_mapper_bmc_menu(int type, CContainer& container) : type_(type), container_(container) {}
    // The widget the mapper serves: menus open at its corner.
    void set_widget(CVisualOb* widget) { widget_ = widget; }

    void set(float x) override;
    float get() const override { return 0.0f; }

private:
    void show_program_list();
    void show_file_menu();
    void command(int id, int view_kind);

    int type_;
    CContainer& container_;
    CVisualOb* widget_ = nullptr;
    float last_ = 0.0f;
};

}  // namespace tf
