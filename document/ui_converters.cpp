/*
 * Each converter is told which of its pins changed, reads its other pins and writes the results.
 * Which pin changed decides the direction of the conversion. value_at and position_of map between
 * list positions and list values, and pass plain ints through when a pin has no list.
 * ui_system_command alone keeps state: the last trigger level and a runner made on first use. Two
 * static hooks supply the runner factory and the path resolver.
 */
#include "document/ui_converters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/enum_list.h"
#include "document/container.h"
#include "document/file_library.h"
#include "document/tessaform_doc.h"

namespace tf {

double vu_stretch(double db) {
    // Worked values: 0 dB gives 0.7 and -5 dB gives 0.3. The pieces meet at -3 dB (0.4) and at
    // -8.75 dB (0.1125). +3 dB gives 1.0, and higher levels go past 1.
    if (db >= -3.0) return (db + 3.0) * 0.1 + 0.4;
    if (db >= -8.75) return (db + 7.0) * 0.05 + 0.2;
    // -25 dB would give -0.05 and is raised to 0.
    return std::max(0.0, (db + 20.0) * 0.01);
}

namespace {

// strtol reads leading digits only: "2" is on, while "0.7" and non-numeric text are off.
bool is_on(const CPlugGui& pin) { return std::strtol(pin.value_text().c_str(), nullptr, 10) != 0; }

// The list value at position k of `list`; k itself when the list has no entries.
int value_at(const std::string& list, int k) {
    int v = k;
    // A position past the end of the list falls back to k itself.
    if (enum_list_count(list) > 0 && !enum_list_value_at(list, k, v)) v = k;
    return v;
}

// The position of list value v; v itself without a list, -1 when it is not listed.
int position_of(const std::string& list, int v) {
    return enum_list_count(list) > 0 ? enum_list_position(list, v) : v;
}

}  // namespace

// ---- "Image to Frame"

void ui_bitmap_frame::on_pin_changed(int index, CPlugGui&) {
    // The count is kept at least 1, so count - 1 is never negative. With 5 frames, position 0.6
    // gives lround(2.4) = 2, and frame 3 gives position 0.75.
    const int count = std::max(read_int(COUNT), 1);
    if (index == POSITION) {
        const double p = std::clamp(read_number(POSITION), 0.0, 1.0);
        write(FRAME, std::to_string(static_cast<int>(std::lround(p * (count - 1)))));
        return;
    }
    const int frame = std::clamp(read_int(FRAME), 0, count - 1);
    // A one-frame image always reports position 0.
    write_number(POSITION, count > 1 ? static_cast<double>(frame) / (count - 1) : 0.0);
}

// ---- "Bool Splitter"

void ui_bool_splitter::on_pin_changed(int index, CPlugGui& pin) {
    const bool on = is_on(pin);
    // An output set from outside drives the input too. Then every output except the one that
    // changed copies the value.
    if (index == OUTPUTS)
        if (CPlugGui* in = gui_pin(INPUT)) write_bool(*in, on);
    for (CPlugGui* out : gui_pins(OUTPUTS))
        if (out != &pin) write_bool(*out, on);
}

// ---- "Bools to List" and "List To Bools"

namespace {

// Lights the boolean at `position` and puts the others out.
void light_only(ui_module& m, int bools, int position) {
    int k = 0;
    // A position of -1, for a value not in the list, puts every boolean out.
    for (CPlugGui* b : m.gui_pins(bools)) m.write_bool(*b, k++ == position);
}

// Boolean `pin` of the group at `bools` turned on: the list pin at `list` takes its entry.
void choose_entry(ui_module& m, int list, int bools, CPlugGui& pin) {
    // Only a boolean turning on chooses an entry; turning one off changes nothing.
    if (!is_on(pin)) return;
    const std::vector<CPlugGui*> group = m.gui_pins(bools);
    const auto k = static_cast<int>(std::find(group.begin(), group.end(), &pin) - group.begin());
    CPlugGui* value = m.gui_pin(list);
    if (!value) return;
    m.write(*value, std::to_string(value_at(value->range(), k)));
    light_only(m, bools, k);
}

void show_entry(ui_module& m, int list, int bools) {
    const CPlugGui* value = m.gui_pin(list);
    if (value) light_only(m, bools, position_of(value->range(), m.read_int(list)));
}

}  // namespace

void ui_bools_to_enum::on_pin_changed(int index, CPlugGui& pin) {
    if (index == BOOLS) choose_entry(*this, VALUE, BOOLS, pin);
    else show_entry(*this, VALUE, BOOLS);
}

void ui_enum_to_bools::on_pin_changed(int index, CPlugGui& pin) {
    if (index == BOOLS) choose_entry(*this, LIST, BOOLS, pin);
    else show_entry(*this, LIST, BOOLS);
}

// ---- "Float To Bool"

void ui_float_to_bool::on_pin_changed(int index, CPlugGui&) {
    // Exactly 0.5 gives "0". Only a change on "In" is handled.
    if (index == IN) write(OUT, read_number(IN) > 0.5 ? "1" : "0");
}

// ---- "Increment", "Increment2"

void ui_incrementor::on_pin_changed(int index, CPlugGui& pin) {
    if (index != INCREMENT && index != DECREMENT) return;
    // The base class steps when the button is released (pin off); ui_incrementor2 steps when it is
    // pressed.
    if (is_on(pin) == steps_on_press()) step(index == INCREMENT ? 1 : -1);
}

void ui_incrementor::step(int direction) {
    CPlugGui* value = gui_pin(VALUE);
    if (!value) return;
    const std::string list = value->range();
    const int n = enum_list_count(list);
    const int current = read_int(VALUE);
    if (n == 0) {
        // Without a list the value moves by one with no bounds.
        write(*value, std::to_string(current + direction));
        return;
    }
    const int at = enum_list_position(list, current);
    int next = 0;
    // With three entries at position 2, +1 goes to 0 with "Wrap" and stays at 2 without it. A
    // value not in the list goes to the first entry on +1 and the last on -1.
    if (at < 0) next = direction > 0 ? 0 : n - 1;  // a value outside the list
    else if (at + direction >= 0 && at + direction < n) next = at + direction;
    else if (read_bool(WRAP)) next = direction > 0 ? 0 : n - 1;
    else next = at;
    write(*value, std::to_string(value_at(list, next)));
}

// ---- "Int to List"

void ui_int_to_list::on_pin_changed(int index, CPlugGui& pin) {
    // strtol normalises the text ("7abc" becomes "7"), and either pin is copied to the other.
    const std::string v = std::to_string(std::strtol(pin.value_text().c_str(), nullptr, 10));
    write(index == VALUE ? LIST_OUT : VALUE, v);
}

// ---- "Spring"

void ui_spring::on_pin_changed(int index, CPlugGui& pin) {
    if (index == MOUSE_DOWN && !is_on(pin)) write(VALUE, read_text(RESET_VALUE));
}

// ---- "System Command2"

std::function<std::unique_ptr<ShellVerbRunner>()>& ui_system_command::runner_factory() {
    static std::function<std::unique_ptr<ShellVerbRunner>()> factory;
    return factory;
}

std::function<std::string(const std::string&)>& ui_system_command::path_resolver() {
    static std::function<std::string(const std::string&)> resolver;
    return resolver;
}

void ui_system_command::on_pin_changed(int index, CPlugGui& pin) {
    if (index != TRIGGER) return;
    const bool on = is_on(pin);
    // Only the on-to-off edge runs the command; trigger_on_ remembers the last level.
    const bool released = trigger_on_ && !on;
    trigger_on_ = on;
    if (!released) return;
    // The runner is made once, on the first release. With no factory nothing runs, and a later
    // release tries again.
    if (!runner_ && runner_factory()) runner_ = runner_factory()();
    if (!runner_) return;
    std::string verb;
    if (const CPlugGui* command = gui_pin(COMMAND)) {
        it_enum_list it(command->range());
        const int v = read_int(COMMAND);
        // The last entry matching the value supplies the verb; when none matches, the verb stays
        // empty.
        for (it.First(); !it.IsDone(); it.Next())
            if (it.Current().value == v) verb = it.Current().label;
    }
    const std::string name = read_text(FILENAME);
    // The plug-in instance's own folder first: files its patch carries were
    // written there.
    const CContainer* top = parent();
    while (top && top->parent()) top = top->parent();
    const CTessaformDocVST* document = top ? top->document : nullptr;
    if (document && document->files)
        runner_->run(verb, document->files->full_path(name));
    else
        runner_->run(verb, path_resolver() ? path_resolver()(name) : name);
}

// ---- "Text To Float"

std::string ui_text_to_float::format(double value, int decimals) {
    char text[64];
    // format(3.14159, 2) gives "3.14"; with -1, "%g" gives "3.14159". Decimals are capped at 10.
    if (decimals < 0) std::snprintf(text, sizeof text, "%g", value);
    else std::snprintf(text, sizeof text, "%.*f", std::min(decimals, 10), value);
    return text;
}

void ui_text_to_float::on_pin_changed(int index, CPlugGui&) {
    if (index == TEXT) {
        const std::string text = read_text(TEXT);
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // Text that does not begin with a number leaves "Value" unchanged; "12abc" sets 12.
        if (end != text.c_str()) write_number(VALUE, v);
        return;
    }
    // A change on "Value" or "Decimal Places" rewrites the text.
    write(TEXT, format(read_number(VALUE), read_int(DECIMALS)));
}

// ---- "UiAnimationScaleDb", "UiFloatScaler"

void ui_animation_scaler_db::on_pin_changed(int index, CPlugGui&) {
    if (index == DB_IN) write_number(POSITION, vu_stretch(read_number(DB_IN)));
}

void ui_float_scaler::on_pin_changed(int index, CPlugGui&) {
    const double by = read_number(MULTIPLY);
    if (index == VALUE_OUT) {
        // With "Multiply by" at 0, an outside change to "Value Out" leaves "Value In" as it was.
        if (by != 0.0) write_number(VALUE_IN, read_number(VALUE_OUT) / by);
        return;
    }
    // A change on "Value In" or "Multiply by" recomputes the output.
    write_number(VALUE_OUT, read_number(VALUE_IN) * by);
}

}  // namespace tf
