#pragma once
// The converters among the editor-side modules: small modules wired between
// visual objects and patch-memory modules that turn one kind of value into
// another. Each reacts only to the pins it reads. Editor thread only.

#include <functional>
#include <memory>
#include <string>

#include "document/ui_module.h"

namespace tf {

// The VU stretch of a level in dB: -20…+3 dB onto 0…1, with more room near
// 0 dB: (d + 3) x 0.1 + 0.4 from -3 dB up, (d + 7) x 0.05 + 0.2 from -8.75
// dB, below that (d + 20) x 0.01, never negative.
double vu_stretch(double db);

// "Image to Frame": "Animation Position" = frame / (count - 1) and back
// (the nearest frame), for an image of "Frame Count" frames.
class ui_bitmap_frame : public ui_stored_as<ui_bitmap_frame> {
public:
    static constexpr const char* CLASS_NAME = "ui_bitmap_frame";
    enum { POSITION, FRAME, COUNT };

protected:
    void on_pin_changed(int index, CPlugGui& pin) override;
};

// "Bool Splitter": a junction. "Input" goes to every output; an output set
// from outside sets the input and so every other output.
class ui_bool_splitter : public ui_stored_as<ui_bool_splitter> {
public:
    static constexpr const char* CLASS_NAME = "ui_bool_splitter";
    enum { INPUT, OUTPUTS };

protected:
    void on_pin_changed(int index, CPlugGui& pin) override;
};

// "Bools to List": boolean k turning on makes "Value" the k-th entry of the
// list (k itself without a list); "Value" set from outside lights exactly
// the boolean of its entry, as a radio group would.
class ui_bools_to_enum : public ui_stored_as<ui_bools_to_enum> {
public:
    static constexpr const char* CLASS_NAME = "ui_bools_to_enum";
    enum { VALUE, BOOLS };

protected:
    void on_pin_changed(int index, CPlugGui& pin) override;
};

// "List To Bools": the mirror of "Bools to List" ("List" in, booleans out).
class ui_enum_to_bools : public ui_stored_as<ui_enum_to_bools> {
public:
    static constexpr const char* CLASS_NAME = "ui_enum_to_bools";
    enum { LIST, BOOLS };

protected:
    void on_pin_changed(int index, CPlugGui& pin) override;
};

// "Float To Bool": "Out" is on while "In" is above 0.5.
class ui_float_to_bool : public ui_stored_as<ui_float_to_bool> {
public:
    static constexpr const char* CLASS_NAME = "ui_float_to_bool";
    enum { IN, OUT };

protected:
    void on_pin_changed(int index, CPlugGui& pin) override;
};

// "Increment": when "Increment" ("Decrement") goes off, "Value" moves to the
// next (previous) entry of its list, wrapping with "Wrap", else staying at
// the end. "Increment2" steps when the button goes down instead.
class ui_incrementor : public ui_stored_as<ui_incrementor> {
public:
    static constexpr const char* CLASS_NAME = "ui_incrementor";
    enum { VALUE, INCREMENT, DECREMENT, WRAP };

protected:
    void on_pin_changed(int index, CPlugGui& pin) override;
    // The button state that makes a step.
    virtual bool steps_on_press() const { return false; }

private:
    void step(int direction);
};

class ui_incrementor2 : public ui_stored_as<ui_incrementor2, ui_incrementor> {
public:
    static constexpr const char* CLASS_NAME = "ui_incrementor2";

protected:
    bool steps_on_press() const override { return true; }
};

// "Int to List": the integer "Value" and the list value "List Out", both ways.
class ui_int_to_list : public ui_stored_as<ui_int_to_list> {
public:
    static constexpr const char* CLASS_NAME = "ui_int_to_list";
    enum { VALUE, LIST_OUT };

protected:
    void on_pin_changed(int index, CPlugGui& pin) override;
};

// "Spring": when "Mouse Down" goes off, "Normalised Value" := "Reset Value".
class ui_spring : public ui_stored_as<ui_spring> {
public:
    static constexpr const char* CLASS_NAME = "ui_spring";
    enum { RESET_VALUE, MOUSE_DOWN, VALUE };

protected:
    void on_pin_changed(int index, CPlugGui& pin) override;
};

// Performs a shell verb on a file without making the editor wait.
class ShellVerbRunner {
public:
    virtual ~ShellVerbRunner() = default;
    // `verb` is one of "", "edit", "explore", "find", "open", "print",
    // "properties"; `path` a full path (or the name as given).
    virtual void run(const std::string& verb, const std::string& path) = 0;
};

// "System Command2": when "Trigger" goes back off, the "Filename" resolved to
// a full path gets the verb chosen by "Command".
class ui_system_command : public ui_stored_as<ui_system_command> {
public:
    static constexpr const char* CLASS_NAME = "ui_system_command";
    enum { FILENAME, COMMAND, TRIGGER };

    // Makes the runner a module uses (the engine's command launcher plugs
    // it in); none: nothing runs.
    static std::function<std::unique_ptr<ShellVerbRunner>()>& runner_factory();
    // The file name as the shell gets it when the module's document belongs
    // to no plug-in instance (an instance resolves it in its own folder).
    static std::function<std::string(const std::string&)>& path_resolver();

protected:
    void on_pin_changed(int index, CPlugGui& pin) override;

private:
    std::unique_ptr<ShellVerbRunner> runner_;
    bool trigger_on_ = false;
};

// "Text To Float": "Text" shows "Value" with "Decimal Places" decimals
// (-1: as many as it needs, at most six significant digits); a number typed
// into "Text" sets "Value".
class ui_text_to_float : public ui_stored_as<ui_text_to_float> {
public:
    static constexpr const char* CLASS_NAME = "ui_text_to_float";
    enum { DECIMALS, TEXT, VALUE };
    static std::string format(double value, int decimals);

protected:
    void on_pin_changed(int index, CPlugGui& pin) override;
};

// "UiAnimationScaleDb": "Animation Position" = VU stretch of "dB In".
class ui_animation_scaler_db : public ui_stored_as<ui_animation_scaler_db> {
public:
    static constexpr const char* CLASS_NAME = "ui_animation_scaler_db";
    enum { DB_IN, POSITION };

protected:
    void on_pin_changed(int index, CPlugGui& pin) override;
};

// "UiFloatScaler": "Value Out" = "Value In" x "Multiply by"; "Value Out" set
// from outside divides back into "Value In".
class ui_float_scaler : public ui_stored_as<ui_float_scaler> {
public:
    static constexpr const char* CLASS_NAME = "ui_float_scaler";
    enum { VALUE_IN, MULTIPLY, VALUE_OUT };

protected:
    void on_pin_changed(int index, CPlugGui& pin) override;
};

}  // namespace tf
