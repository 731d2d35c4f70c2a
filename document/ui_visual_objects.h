#pragma once
// The document side of the visual objects: editor-side modules with a panel
// presence ("Image", "Joystick Image", "Tinted Image", "Text Entry2", "List
// Entry2", "Control Group"). They compute nothing; their widgets (editor/)
// read and write their pins.

#include "document/ui_module.h"

namespace tf {

class control_ob_base : public ui_stored_as<control_ob_base> {
public:
    static constexpr const char* CLASS_NAME = "control_ob_base";

protected:
    void on_pin_changed(int, CPlugGui&) override {}
};

class control_ob : public ui_stored_as<control_ob, control_ob_base> {
public:
    static constexpr const char* CLASS_NAME = "control_ob";
};

class control_group_ob : public ui_stored_as<control_group_ob, control_ob_base> {
public:
    static constexpr const char* CLASS_NAME = "control_group_ob";
};

class control_ob_bitmap : public ui_stored_as<control_ob_bitmap, control_ob> {
public:
    static constexpr const char* CLASS_NAME = "control_ob_bitmap";
    enum { POSITION, FILENAME, MOUSE_DOWN, FRAME_COUNT };
};

class control_ob_bitmap_joystick : public ui_stored_as<control_ob_bitmap_joystick, control_ob_bitmap> {
public:
    static constexpr const char* CLASS_NAME = "control_ob_bitmap_joystick";
    enum { POSITION, POSITION_X, POSITION_Y, FILENAME, MOUSE_DOWN };
};

class control_ob_bitmap_tinted : public ui_stored_as<control_ob_bitmap_tinted, control_ob_bitmap> {
public:
    static constexpr const char* CLASS_NAME = "control_ob_bitmap_tinted";
    enum { POSITION, FILENAME, SATURATION, BRIGHTNESS, MOUSE_DOWN };
};

class control_ob_text : public ui_stored_as<control_ob_text, control_ob> {
public:
    static constexpr const char* CLASS_NAME = "control_ob_text";
    enum { TEXT, STYLE, MODE, MULTILINE };
};

class control_ob_list : public ui_stored_as<control_ob_list, control_ob_text> {
public:
    static constexpr const char* CLASS_NAME = "control_ob_list";
    enum { VALUE = 4 };
};

}  // namespace tf
