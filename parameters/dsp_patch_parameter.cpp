/*
 * Handles the messages the engine twin of a patch parameter receives, and turns its value into
 * set-pin events on the module that drives its pin and into "ppc" messages for the editor. The
 * base class reads "init", "ppc", "CCID" and "meta", while the specialisations for float, int16
 * enum and text supply reading, writing, normalising and the event word. A value from a message
 * goes through apply, which queues an event at the driver's clock and offers the value to the
 * controller sender. Values from MIDI or the host are denormalised first. When the editor queue is
 * full the parameter is marked as owing news, and resend_editor_news sends it later through the
 * manager.
 */
#include "parameters/dsp_patch_parameter.h"

#include <algorithm>
#include <bit>

#include "base/enum_list.h"
#include "base/pin_types.h"
#include "document/fixed_text.h"
#include "engine/audio_master.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "engine/uplug.h"
#include "parameters/dsp_patch_manager.h"

namespace tf {

namespace {
constexpr std::int32_t TAG_PPC = make_tag("ppc");
constexpr std::int32_t TAG_CCID = make_tag("CCID");
constexpr std::int32_t TAG_META = make_tag("meta");
constexpr std::int32_t TAG_LERN = make_tag("lern");
}  // namespace

// "ppc" carries a flag byte and then the value. The value is read before apply, so the queued
// event carries the new value.
void dsp_patch_parameter_base::OnMessage(std::int32_t tag, my_input_stream& s) {
    if (tag == TAG_PPC) {
        const std::uint8_t flag = s.read_byte();
        read_value(s);
        apply(flag);
    } else if (tag == TAG_CCID) {
        const std::int32_t code = s.read_int();
        // With a manager, the manager makes the change, and a code of -2 also makes this the
        // learning parameter; without one only the field changes.
        if (manager) manager->set_controller(*this, code);
        else midi_controller_id = code;
    } else if (tag == TAG_META) {
        read_meta(s);
    }
}

// The reads must stay in the writer's order: own handle, module handle, pin index, controller
// code, value, metadata. The own handle is returned, not stored here.
std::int32_t dsp_patch_parameter_base::init_from_stream(my_input_stream& s) {
    const std::int32_t own = s.read_int();
    module_handle = s.read_int();
    pin_index = s.read_int();
    midi_controller_id = s.read_int();
    // A parameter that arrives learning becomes the manager's learning one. Without a manager only
    // the code is kept.
    if (midi_controller_id == controller_code_learn && manager) manager->learning = this;
    read_value(s);
    read_meta(s);
    return own;
}

void dsp_patch_parameter_base::apply(std::uint8_t flag) {
    // A parameter without a pin (its module is not in the engine) only keeps its value.
    if (!pin || pin->direction == DR_OUT || pin->connections.empty()) return;
    // Only the first connection is driven. The event goes to that source's owner, at the owner's
    // own clock.
    UPlug* source = pin->connections.front()->from;
    ug_base* driver = source->owner;
    ug_event* e = driver->AddEvent(driver->clock, UET_SET_PIN_VALUE, 0, event_word(), source, true);
    if (!e) return;  // the pool is exhausted: counted there
    // A text travels by reference to this parameter's value; a later "ppc"
    // before the event is handled only makes it carry the newer text.
    e->text = event_text();
    ++pin_events;
    // The value goes out as a controller message too (a program switch only
    // with the automator's "Send All On Patch Change").
    if (ug_container* container = driver->ParentContainer(); container && container->controller_sender)
        container->controller_sender->send_for_parameter(driver->clock, get_normalised(), midi_controller_id, flag);
}

void dsp_patch_parameter_base::send_learned_code(std::int32_t code) {
    // With no manager or no editor queue nothing goes out. The result of Send is not checked here,
    // so a turned-away "lern" is not marked for a later send.
    lock_free_fifo* q = manager ? manager->master().ui_queue() : nullptr;
    if (!q) return;
    // Layout of an editor message: the parameter's handle, the tag, then the payload.
    my_msg_que_output_stream s(*q, 0);
    s.write_int(handle);
    s.write_int(TAG_LERN);
    s.write_int(code);
    s.Send();
}

void dsp_patch_parameter_base::send_to_editor(std::uint8_t flag) {
    lock_free_fifo* q = manager ? manager->master().ui_queue() : nullptr;
    if (!q) return;
    // The audio thread never waits for the editor: a full queue turns the
    // message away, and the manager sends the value again at the next block.
    my_msg_que_output_stream s(*q, 0);
    s.write_int(handle);
    s.write_int(TAG_PPC);
    s.write_byte(flag);
    write_value(s);
    // A sent message clears any news still owed from an earlier full queue.
    if (s.Send()) {
        ++messages_to_editor;
        editor_news_due_ = false;
        return;
    }
    // Only the flag is kept. The retry writes the value current at that time, so several
    // turned-away values collapse into the latest one.
    editor_news_due_ = true;
    editor_news_flag_ = flag;
    manager->retry_editor_news_later();
}

void dsp_patch_parameter_base::resend_editor_news() {
    // A retry that finds the queue full again marks the news due and asks the manager again.
    if (editor_news_due_) send_to_editor(editor_news_flag_);
}

// ---- per type

template <>
void dsp_patch_parameter<float>::read_value(my_input_stream& s) { value = s.read_float(); }
template <>
void dsp_patch_parameter<std::int16_t>::read_value(my_input_stream& s) { value = s.read_short(); }
template <>
void dsp_patch_parameter<std::string>::read_value(my_input_stream& s) { s.read_text(value); }
template <>
void dsp_patch_parameter<float>::write_value(my_output_stream& s) const { s.write_float(value); }
template <>
void dsp_patch_parameter<std::int16_t>::write_value(my_output_stream& s) const { s.write_short(value); }
template <>
void dsp_patch_parameter<std::string>::write_value(my_output_stream& s) const { s.write_text(value); }
template <>
void dsp_patch_parameter<float>::read_meta(my_input_stream& s) {
    low = s.read_float();
    high = s.read_float();
}
template <>
void dsp_patch_parameter<std::int16_t>::read_meta(my_input_stream& s) { s.read_text(enum_list); }
template <>
void dsp_patch_parameter<std::string>::read_meta(my_input_stream&) {}
template <>
std::int32_t dsp_patch_parameter<float>::event_word() const { return std::bit_cast<std::int32_t>(value); }
template <>
std::int32_t dsp_patch_parameter<std::int16_t>::event_word() const { return value; }
// A text sends word 0; the text itself travels through the pointer from event_text.
template <>
std::int32_t dsp_patch_parameter<std::string>::event_word() const { return 0; }
template <class T>
const std::string* dsp_patch_parameter<T>::event_text() const {
    if constexpr (std::is_same_v<T, std::string>) return &value;
    else return nullptr;
}

template <class T>
dsp_patch_parameter<T>::dsp_patch_parameter() {
    // The room is reserved here, on the thread that handles "init", so later reads into these
    // strings on the audio thread need not grow them.
    if constexpr (std::is_same_v<T, std::string>) reserve_text(value);
    if constexpr (std::is_same_v<T, std::int16_t>) reserve_text(enum_list);
}

template <>
float dsp_patch_parameter<float>::get_normalised() const { return (value - low) / (high - low); }
template <>
float dsp_patch_parameter<std::int16_t>::get_normalised() const {
    const int n = enum_list_count(enum_list);
    // A list with fewer than two entries has no spread to normalise over, so it gives 0.
    if (n < 2) return 0.0f;
    const int pos = enum_list_position(enum_list, value);
    // Example: with 5 entries, position 2 gives 2/4 = 0.5. A value missing from the list gives 0.
    return pos < 0 ? 0.0f : static_cast<float>(pos) / static_cast<float>(n - 1);
}
// Texts report -1, and that is also what the controller sender is offered for them.
template <>
float dsp_patch_parameter<std::string>::get_normalised() const { return -1.0f; }

template <>
float dsp_patch_parameter<float>::denormalise(float x) const { return low + (high - low) * x; }
template <>
std::int16_t dsp_patch_parameter<std::int16_t>::denormalise(float x) const {
    const int n = enum_list_count(enum_list);
    if (n == 0) return 0;
    // Example with 5 entries: x 0.5 gives 2.5, truncated to 2, and x 1.0 gives 5, clamped to 4.
    // Position 1 normalises to 0.25, which maps back to 1.25 and then to 1, so a round trip keeps
    // the position.
    const int pos = std::clamp(static_cast<int>(static_cast<float>(n) * x), 0, n - 1);
    int v = 0;
    // A position the list cannot resolve gives 0.
    return enum_list_value_at(enum_list, pos, v) ? static_cast<std::int16_t>(v) : std::int16_t{0};
}
template <>
std::string dsp_patch_parameter<std::string>::denormalise(float) const { return value; }

template <>
std::string dsp_patch_parameter<float>::value_text() const { return std::to_string(value); }
template <>
std::string dsp_patch_parameter<std::int16_t>::value_text() const { return std::to_string(value); }
template <>
std::string dsp_patch_parameter<std::string>::value_text() const { return value; }

template <class T>
void dsp_patch_parameter<T>::set_from_midi(std::uint32_t time, float x) {
    if constexpr (std::is_same_v<T, std::string>) {
        (void)time;
        (void)x;  // texts follow no controller
    } else {
        const T v = denormalise(x);
        // An unchanged enum sends nothing. A float is sent even when equal.
        if (std::is_same_v<T, std::int16_t> && v == value) return;
        value = v;
        // Unlike apply, the event is placed at the controller message's time, and the controller
        // sender is not offered the value.
        if (pin && pin->direction != DR_OUT && !pin->connections.empty()) {
            UPlug* source = pin->connections.front()->from;
            // When the event pool is exhausted the pin is not set, but the editor is still told
            // below.
            if (source->owner->AddEvent(time, UET_SET_PIN_VALUE, 0, event_word(), source, true)) ++pin_events;
        }
        send_to_editor(0);
    }
}

template <class T>
void dsp_patch_parameter<T>::set_from_host(float x) {
    if constexpr (std::is_same_v<T, std::string>) {
        (void)x;
    } else {
        const T v = denormalise(x);
        if (std::is_same_v<T, std::int16_t> && v == value) return;
        value = v;
        // The host path goes through apply, so the event is at the driver's clock and the
        // controller sender gets the value. The editor is then told with flag 1.
        apply(0);
        send_to_editor(1);
    }
}

// Explicit instantiations, so the templated members defined in this file exist for the other files
// that use these three types.
template class dsp_patch_parameter<float>;
template class dsp_patch_parameter<std::int16_t>;
template class dsp_patch_parameter<std::string>;

// Any other id gives null, which the caller must check.
std::unique_ptr<dsp_patch_parameter_base> make_dsp_patch_parameter(int engine_class_id) {
    switch (engine_class_id) {
        case 20: return std::make_unique<dsp_patch_parameter<std::string>>();
        case 21: return std::make_unique<dsp_patch_parameter<std::int16_t>>();
        case 22: return std::make_unique<dsp_patch_parameter<float>>();
        default: return nullptr;
    }
}

}  // namespace tf
