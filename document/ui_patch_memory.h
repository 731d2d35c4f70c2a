#pragma once
// The patch-memory modules: editor-side modules whose value pin is bound to
// a PatchParameter of their container's patch manager. A program switch, a
// host change or a value from the engine shows on the pin; a change of the
// pin writes the parameter (which tells the engine). A pin whose type has no
// patch parameter stays unbound with its default. Editor thread only.

#include <functional>

#include "document/patch_parameter.h"
#include "document/ui_module.h"

namespace tf {

class CPatchManager;

// The patch manager that keeps a module's values: the nearest enclosing
// container's, else the top container's (made when it has none). Null for a
// module in no container.
CPatchManager* patch_manager_for(const CUG& module);

class ui_param_module : public ui_module, public PatchParameterRelay {
public:
    static constexpr int VALUE = 0;

    // Binds the value pin after a load and when the module is made.
    void open(bool loaded) override;
    // Binds the value pin to its parameter once the module sits in a
    // container (a new module is made before it is placed: the first edit
    // binds it then).
    void bind();
    PatchParameter_base* parameter() const { return parameter_; }

    // PatchParameterRelay: the parameter's value for the pin.
    void push_value_text(const std::string& text) override;

protected:
    // The pin the parameter belongs to.
    virtual CPlug2* value_pin() const { return gui_pin(VALUE); }
    // The parameter's value arrived; the value pin already shows it.
    virtual void parameter_shown() {}
    void on_pin_changed(int index, CPlugGui& pin) override;
    // Hands the value pin's text to the parameter as an edit.
    void store_value();

private:
    PatchParameter_base* parameter_ = nullptr;
    bool storing_ = false;
};

// Float patch memory: "Value" holds a float parameter ("PatchMemFloatOut",
// "PatchMemFloatOutB" read it out, the unnamed float memory writes it; the
// value travels both ways in all three).
class ui_param_float_in2 : public ui_stored_as<ui_param_float_in2, ui_param_module> {
public:
    static constexpr const char* CLASS_NAME = "ui_param_float_in2";
};
class ui_param_float_out2 : public ui_stored_as<ui_param_float_out2, ui_param_module> {
public:
    static constexpr const char* CLASS_NAME = "ui_param_float_out2";
};
class ui_param_float_out_b : public ui_stored_as<ui_param_float_out_b, ui_param_module> {
public:
    static constexpr const char* CLASS_NAME = "ui_param_float_out_b";
};

// List patch memory: "Value" holds an enumeration parameter whose list is
// the "Item List" text; "List Out" repeats the value for list inputs.
class ui_param_enum_in2 : public ui_stored_as<ui_param_enum_in2, ui_param_module> {
public:
    static constexpr const char* CLASS_NAME = "ui_param_enum_in2";
    enum { LIST_OUT = 1, ITEM_LIST = 2 };
    std::string gui_range(const CPlugGui& pin) const override;

protected:
    void on_pin_changed(int index, CPlugGui& pin) override;
    void parameter_shown() override;
};
class ui_param_enum_in_B : public ui_stored_as<ui_param_enum_in_B, ui_param_enum_in2> {
public:
    static constexpr const char* CLASS_NAME = "ui_param_enum_in_B";
};

// "Patch Mem - Text in": its engine-side "Value" pin holds a text parameter;
// with "File Dialog" on, the parameter is a file name chosen in a dialog.
class ui_param_text_in : public ui_stored_as<ui_param_text_in, ui_param_module> {
public:
    static constexpr const char* CLASS_NAME = "ui_param_text_in";
    void open(bool loaded) override;

protected:
    CPlug2* value_pin() const override;
};

// "Patch Parameter - Level Out": shows its engine module's level L (1.0 =
// 10 V) as "Unscaled Value" in volts or dB, and "Scaled Value" between "Lo
// Value" and "Hi Value" (or by the VU stretch). The level comes from the
// float parameter on the engine's "Level" output and from refresh().
class ui_param_float_out : public ui_stored_as<ui_param_float_out, ui_param_module> {
public:
    static constexpr const char* CLASS_NAME = "ui_param_float_out";
    enum { UNSCALED, SCALED, HI, LO, SCALE, SHORT_NAME, LONG_NAME };
    enum { SCALE_VOLTS = 0, SCALE_DB = 1, SCALE_VU = 2 };

    // Reads the engine module's level (editor thread, from the idle pass).
    void refresh();
    // Shows a level.
    void show_level(double level);

    // Reads the level of a module's engine twin; the engine plugs it in.
    // False when the module has no running twin.
    static std::function<bool(const CUG&, float& level)>& engine_level_reader();

protected:
    CPlug2* value_pin() const override;
    void on_pin_changed(int index, CPlugGui& pin) override;
    void parameter_shown() override;

private:
    void rescale();
};

}  // namespace tf
