/*
 * Builds one static table of editor-side module types. Each row pairs a type name with a maker for
 * its document class and the features (pins) it declares. At static initialisation a lambda walks
 * the table and registers a descriptor for rows flagged `registered_here`. For other rows already
 * in the registry that have no engine factory and no declarations, it copies the features in as
 * declarations. It binds every row's name to `make_module` and binds the document classes by their
 * archive names. `make_module` looks the type up, adds engine pins when there is a DSP factory,
 * then one `CPlugGui` per feature, then opens the object; `ui_features_of` serves the feature
 * lists by name.
 */
#include "document/ui_features.h"

#include <map>
#include <memory>
#include <string>

#include "base/pin_types.h"
#include "document/module_factory.h"
#include "document/module_registry.h"
#include "document/skin_list.h"
#include "document/ui_converters.h"
#include "document/ui_patch_memory.h"
#include "document/ui_visual_objects.h"

namespace tf {

namespace {

// Every feature is built with a null first argument and an empty trailing string; only name,
// direction, type, default text, range and flags vary, with empty text, empty range and no flags
// when left out.
InterfaceObject feature(const char* name, int direction, int type, const char* default_text = "",
                        const char* range = "", int flags = 0) {
    return InterfaceObject(nullptr, name, direction, type, default_text, range, flags, "");
}

constexpr int IN = DR_IN;
constexpr int OUT = DR_OUT;
// A range of "{AUTO}" marks a list pin with no list of its own; ui_value_flow's `find_list` looks
// along its wires for the list it shows.
constexpr const char* AUTO = "{AUTO}";

using Maker = std::unique_ptr<CDocOb> (*)();

// Turns any default-constructible document class into a plain `Maker` function pointer, so each
// table row stores one pointer instead of a lambda or a per-class factory.
template <class T>
std::unique_ptr<CDocOb> make() {
    return std::make_unique<T>();
}

// A feature's position in `features` is its feature index: `make_module` gives the pin made from
// `features[i]` the pin index i, and `ui_module::gui_pin` finds it by that index.
struct ui_type {
    const char* name;
    Maker maker;
    InterfaceList features;
    // The registry has no row for the name yet: it is registered here.
    bool registered_here = false;
};

// Feature objects used by several rows are built once here and copied into each row, so one row's
// list never aliases another's.
std::vector<ui_type> build_types() {
    const InterfaceObject position = feature("Animation Position", IN, PT_FLOAT, "0");
    const InterfaceObject filename = feature("Filename", IN, PT_TEXT, "", "bmp", PF_FILENAME);
    const InterfaceObject mouse_down = feature("Mouse Down", OUT, PT_BOOL, "0");
    const InterfaceList text_entry{feature("Text", IN, PT_TEXT), feature("Style", IN, PT_ENUM, "0", SKIN_STYLE_NAMES_ENUM),
                                   feature("Mode", IN, PT_ENUM, "0", "Normal,Read-Only"),
                                   feature("Multiline", IN, PT_BOOL, "0")};
    // List Entry2 repeats Text Entry2's four features at indices 0 to 3 and adds "Value" at index
    // 4, so code written for text entries reads the same indices on both.
    InterfaceList list_entry = text_entry;
    list_entry.push_back(feature("Value", IN, PT_ENUM, "0", AUTO));
    // A memory is where a value comes from: its value pin is an output.
    const InterfaceList float_memory{feature("Value", OUT, PT_FLOAT, "0")};
    const InterfaceList list_memory{feature("Value", OUT, PT_ENUM, "0", AUTO), feature("List Out", OUT, PT_ENUM, "0", AUTO),
                                    feature("Item List", IN, PT_TEXT, "Off,On")};
    // Shared by "Increment" and "Increment2", so both classes read the same feature indices.
    const InterfaceList incrementor{feature("Value", IN, PT_ENUM, "0", AUTO), feature("Increment", IN, PT_BOOL, "0"),
                                    feature("Decrement", IN, PT_BOOL, "0"), feature("Wrap", IN, PT_BOOL, "1")};
    // The order inside each brace list fixes the feature indices. A trailing `true` sets
    // `registered_here`. Features named "Spare" grow another pin of their kind when first wired
    // (see `ui_module::wire_attached`).
    return {
        // Visual objects.
        {"Image", make<control_ob_bitmap>,
         {position, filename, mouse_down, feature("Frame Count", OUT, PT_INT32, "1")}},
        {"Joystick Image", make<control_ob_bitmap_joystick>,
         {position, feature("Position X", IN, PT_FLOAT, "0"), feature("Position Y", IN, PT_FLOAT, "0"), filename,
          mouse_down}},
        {"Tinted Image", make<control_ob_bitmap_tinted>,
         {position, filename, feature("Saturation", IN, PT_FLOAT, "0"), feature("Brightness", IN, PT_FLOAT, "1"),
          mouse_down}},
        {"Text Entry2", make<control_ob_text>, text_entry},
        {"List Entry2", make<control_ob_list>, list_entry},
        {"Control Group", make<control_group_ob>, {}},
        // Converters.
        {"Image to Frame", make<ui_bitmap_frame>,
         {feature("Animation Position", OUT, PT_FLOAT, "0"), feature("Frame Number", IN, PT_INT32, "0"),
          feature("Frame Count", IN, PT_INT32, "1")}},
        {"Bool Splitter", make<ui_bool_splitter>, {feature("Input", IN, PT_BOOL, "0"), feature("Spare", OUT, PT_BOOL, "0")}},
        {"Bools to List", make<ui_bools_to_enum>, {feature("Value", OUT, PT_ENUM, "0", AUTO), feature("Spare", IN, PT_BOOL, "0")}},
        {"List To Bools", make<ui_enum_to_bools>, {feature("List", IN, PT_ENUM, "0", AUTO), feature("Spare", OUT, PT_BOOL, "0")}},
        {"Float To Bool", make<ui_float_to_bool>, {feature("In", IN, PT_FLOAT, "0"), feature("Out", OUT, PT_BOOL, "0")}},
        {"Increment", make<ui_incrementor>, incrementor},
        {"Increment2", make<ui_incrementor2>, incrementor},
        {"Int to List", make<ui_int_to_list>, {feature("Value", IN, PT_INT32, "0"), feature("List Out", OUT, PT_ENUM, "0", AUTO)}},
        {"Spring", make<ui_spring>,
         {feature("Reset Value", IN, PT_FLOAT, "0.5"), feature("Mouse Down", IN, PT_BOOL, "0"),
          feature("Normalised Value", OUT, PT_FLOAT, "0.5")}},
        {"System Command2", make<ui_system_command>,
         {feature("Filename", IN, PT_TEXT, "", "*", PF_FILENAME),
          feature("Command", IN, PT_ENUM, "0", ",edit,explore,find,open,print,properties"),
          feature("Trigger", IN, PT_BOOL, "0")}},
        {"Text To Float", make<ui_text_to_float>,
         {feature("Decimal Places", IN, PT_ENUM, "-1", "<auto>=-1,0,1,2,3,4,5,6,7,8,9,10"), feature("Text", OUT, PT_TEXT),
          feature("Value", IN, PT_FLOAT, "0")}},
        {"UiAnimationScaleDb", make<ui_animation_scaler_db>,
         {feature("dB In", IN, PT_FLOAT, "-20"), feature("Animation Position", OUT, PT_FLOAT, "0")},
         true},
        {"UiFloatScaler", make<ui_float_scaler>,
         {feature("Value In", IN, PT_FLOAT, "0"), feature("Multiply by", IN, PT_FLOAT, "1"),
          feature("Value Out", OUT, PT_FLOAT, "0")},
         true},
        // Patch memory.
        {"Patch Parameter - Level Out", make<ui_param_float_out>,
         {feature("Unscaled Value", OUT, PT_FLOAT, "0"), feature("Scaled Value", OUT, PT_FLOAT, "0"),
          feature("Hi Value", IN, PT_FLOAT, "10"), feature("Lo Value", IN, PT_FLOAT, "0"),
          feature("Scale", IN, PT_ENUM, "0", "Volts,dB,VU Stretch (-20 to +3)"), feature("Short Name", IN, PT_TEXT),
          feature("Long Name", IN, PT_TEXT)}},
        {"Patch Mem - Text in", make<ui_param_text_in>, {}},
        {"PatchMemFloatIn", make<ui_param_float_in2>, float_memory, true},
        {"PatchMemFloatOut", make<ui_param_float_out2>, float_memory, true},
        {"PatchMemFloatOutB", make<ui_param_float_out_b>, float_memory, true},
        {"PatchMemListIn", make<ui_param_enum_in2>, list_memory, true},
        {"PatchMemListIn_B", make<ui_param_enum_in_B>, list_memory, true},
    };
}

// A function-local static is built on first call and, as C++ guarantees for such statics, only
// once even across threads, so the registration lambda and any later caller see the complete
// table.
const std::vector<ui_type>& types() {
    static const std::vector<ui_type> list = build_types();
    return list;
}

// Linear search by exact name; the names in the table are distinct, so the match is unique, and an
// unknown name gives null.
const ui_type* find_type(std::string_view name) {
    for (const ui_type& t : types())
        if (name == t.name) return &t;
    return nullptr;
}

// A new module of an editor-side type: its engine pins (for the types that
// have an engine class), then one pin per feature, then the open pass.
std::unique_ptr<CDocOb> make_module(const Module_Info& type) {
    const ui_type* t = find_type(type.name());
    // A type with no row becomes a plain `CUG` with no feature pins and is not opened here.
    if (!t) return std::make_unique<CUG>();
    std::unique_ptr<CDocOb> object = t->maker();
    // The module records its registry entry before any pin is made.
    object->set_type_entry(const_cast<Module_Info*>(&type));
    auto* module = dynamic_cast<CUG*>(object.get());
    // Engine pins come only from a type that has a DSP factory, and take their declaration's
    // position as index.
    if (type.dsp_factory)
        for (std::size_t i = 0; i < type.declarations.size(); ++i)
            create_pin(*module, static_cast<int>(i), type.declarations[i]);
    // Feature pins are numbered from 0 by feature index and start with the feature's default text;
    // for example, "Spring" gets pins 0, 1 and 2 holding "0.5", "0" and "0.5".
    for (std::size_t i = 0; i < t->features.size(); ++i)
        module->append_pin(std::make_unique<CPlugGui>(static_cast<int>(i), t->features[i].default_text));
    // Opening comes last so that overrides such as `ui_param_module::open` find every pin in
    // place; `false` marks a new module rather than a loaded one.
    object->open(false);
    return object;
}

// A namespace-scope constant whose initialiser does all the registration when the program starts;
// its value is never read, hence `[[maybe_unused]]`.
[[maybe_unused]] const bool registered = [] {
    module_registry& registry = module_registry::instance();
    bool all = true;
    for (const ui_type& t : types()) {
        // These names have no registry row yet, so a descriptor is made whose declarations are the
        // features themselves.
        if (t.registered_here) {
            module_descriptor record;
            record.name = t.name;
            record.flags = MI_STRUCTURE | MI_DECLARED_PINS;
            record.declarations = t.features;
            // The call is written before `&& all` so it still runs after an earlier failure; `all
            // && ...` would short-circuit and skip the remaining registrations.
            all = registry.register_descriptor(record) && all;
        } else if (Module_Info* entry = registry.lookup(t.name);
                   entry && !t.features.empty() && !entry->dsp_factory && entry->declarations.empty()) {
            // No engine class: the features are the type's declarations. (An
            // engine class bound later replaces them with its own pins.)
            entry->declarations = t.features;
        }
        // Every row is bound to `make_module`, including those registered just above, so each
        // table type is built the same way.
        all = registry.bind_document_factory(t.name, make_module) && all;
    }
    // The names are listed in the same order as the classes; `control_ob_base` and `control_ob`
    // are bound here though no table row makes them.
    all = bind_document_classes<control_ob_base, control_ob, control_group_ob, control_ob_bitmap,
                                control_ob_bitmap_joystick, control_ob_bitmap_tinted, control_ob_text,
                                control_ob_list>({"control_ob_base", "control_ob", "control_group_ob",
                                                  "control_ob_bitmap", "control_ob_bitmap_joystick",
                                                  "control_ob_bitmap_tinted", "control_ob_text",
                                                  "control_ob_list"}) &&
          all;
    all = bind_document_classes<ui_bitmap_frame, ui_bool_splitter, ui_bools_to_enum, ui_enum_to_bools,
                                ui_float_to_bool, ui_incrementor, ui_incrementor2, ui_int_to_list, ui_spring,
                                ui_system_command, ui_text_to_float, ui_animation_scaler_db, ui_float_scaler>(
              {"ui_bitmap_frame", "ui_bool_splitter", "ui_bools_to_enum", "ui_enum_to_bools", "ui_float_to_bool",
               "ui_incrementor", "ui_incrementor2", "ui_int_to_list", "ui_spring", "ui_system_command",
               "ui_text_to_float", "ui_animation_scaler_db", "ui_float_scaler"}) &&
          all;
    all = bind_document_classes<ui_param_float_in2, ui_param_float_out2, ui_param_float_out_b, ui_param_enum_in2,
                                ui_param_enum_in_B, ui_param_text_in, ui_param_float_out>(
              {"ui_param_float_in2", "ui_param_float_out2", "ui_param_float_out_b", "ui_param_enum_in2",
               "ui_param_enum_in_B", "ui_param_text_in", "ui_param_float_out"}) &&
          all;
    // True only if every registration and binding above reported success.
    return all;
}();

}  // namespace

// Returns a reference either into the static table or to a static empty list, so the result stays
// valid for the program's lifetime. Unknown names and types declared with no features ("Control
// Group", "Patch Mem - Text in") both give an empty list.
const InterfaceList& ui_features_of(std::string_view type_name) {
    static const InterfaceList none;
    const ui_type* t = find_type(type_name);
    return t ? t->features : none;
}

}  // namespace tf
