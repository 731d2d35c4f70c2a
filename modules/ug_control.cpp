#include "modules/ug_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/enum_list.h"
#include "base/pin_types.h"
#include "engine/audio_master.h"
#include "engine/module_registration.h"
#include "engine/ug_container.h"
#include "modules/midi_controller_names.h"
#include "engine/uplug.h"

namespace tf {

namespace {
ModuleClassRegistration<ug_slider> slider_registration("Slider");
ModuleClassRegistration<ug_combobox> combobox_registration("List Entry");
ModuleClassRegistration<ug_text_entry> text_entry_registration("Text Entry");

// A control's change reaches every voice clone of its engine module through
// the notify ring (directly while the engine is stopped, before it has run).
[[maybe_unused]] const bool sender_installed = [] {
    CControl::engine_sender() = [](CControl& control, int code) {
        for (ug_base* m = control.dsp_unit; m; m = m->next_clone) m->PostUiNotify(code, 0);
    };
    return true;
}();
}  // namespace

void ug_control::ListInterface(InterfaceList& list) {
    list.emplace_back(&channel, "Channel", DR_IN, PT_ENUM, "-1", "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
                      PF_FLAG_100 | PF_FLAG_002 | PF_VOICE_INPUT, "MIDI Channel");
    list.emplace_back(&midi_in, "MIDI In", DR_IN, PT_MIDI, "0", "", PF_FLAG_100, "");
    list.emplace_back(&midi_out, "MIDI Out", DR_OUT, PT_MIDI, "", "", PF_FLAG_100, "");
    list.emplace_back(&controller_id_setting, "MIDI Controller ID", DR_PARAMETER, PT_ENUM, "-1", kMidiControllerList,
                      PF_VOICE_INPUT, "Sets which MIDI controller this sends/responds to");
    list.emplace_back(&ignore_program_change, "Ignore Program Change", DR_PARAMETER, PT_BOOL, "0", "", 0,
                      "Prevents this control responding to patch changes from 'Patch Select' module");
    list.emplace_back(&nrpn, "MIDI NRPN", DR_PARAMETER, PT_ENUM, "0", "range 0,16255", 0,
                      "Used with Controller 99 and 101 to provide user definable controllers");
}

void ug_control::Open() {
    ug_base::Open();
    if (parent) parent->controller_lists.enter(*this);
    if (CControl* c = document_control()) engine_value_handle_ = c->engine_value_handle();
}

void ug_control::OnUiNotify(int code, std::int32_t value) {
    if (code == code_changed) {
        reload(-1, true);
        // An edit on the panel or by the host goes out as a controller message.
        send_own_controller();
    } else if (code == code_opened) {
        reload(-1, false);
    } else {
        ug_base::OnUiNotify(code, value);
    }
}

void ug_control::HandleEvent(ug_event* e) {
    if (e->type == UET_PROG_CHANGE) {
        if (!ignore_program_change) reload(e->value1, false);
        return;
    }
    if (e->type == UET_CONTROLLER) {
        float x = 0.0f;
        std::memcpy(&x, &e->value2, sizeof x);
        if (set_normalised(x) && !announce_queued_ && engine_value_handle_ != 0 && master) {
            announce_queued_ = true;
            const std::uint32_t block_end = master->block_start + static_cast<std::uint32_t>(master->block_size) - 1;
            QueueCall(std::max(block_end, e->time), &ug_control::announce_value);
        }
        return;
    }
    ug_base::HandleEvent(e);
}

void ug_control::OnPlugStateChange(std::uint32_t time, UConnection* connection, int state) {
    // "MIDI Controller ID" may have changed: the control moves to its new list.
    if (parent) parent->controller_lists.enter(*this);
    ug_base::OnPlugStateChange(time, connection, state);
}

void ug_control::set_from_host(float x) {
    if (set_normalised(x)) send_own_controller();
}

void ug_control::send_own_controller() {
    if (parent && parent->controller_sender)
        parent->controller_sender->send_controller(clock, controller_id_setting, nrpn, normalised());
}

void ug_control::take_controller(std::uint32_t time, int number, float x) {
    std::int32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    AddEvent(std::max(time, clock), UET_CONTROLLER, number, bits, nullptr, true);
}

double ug_control::document_value() const { return std::numeric_limits<double>::quiet_NaN(); }

void ug_control::announce_value() {
    announce_queued_ = false;
    const double value = document_value();
    lock_free_fifo* queue = master ? master->ui_queue() : nullptr;
    if (!queue || std::isnan(value)) return;
    // The audio thread never waits: a full queue drops the news, and the
    // control's next change (or the next refresh) carries the value.
    my_msg_que_output_stream s(*queue, 0);
    s.write_int(engine_value_handle_);
    s.write_int(CControl::tag_engine_value);
    s.Write(&value, sizeof value);
    s.Send();
}

// ---- Slider

ug_slider::ug_slider() { flags |= UGF_NEVER_SUSPEND; }

void ug_slider::ListInterface(InterfaceList& list) {
    ug_control::ListInterface(list);
    list.emplace_back(nullptr, "Signal Out", DR_OUT, PT_AUDIO, "", "", 0, "", &out_);
    list.emplace_back(&lo_value, "Lo Value", DR_PARAMETER, PT_DOUBLE, "0", "", 0, "Minimum output value");
    list.emplace_back(&hi_value, "Hi Value", DR_PARAMETER, PT_DOUBLE, "10", "", 0, "Maximum output value");
    list.emplace_back(&appearance, "Appearance", DR_PARAMETER, PT_ENUM, "1",
                      "None=-1,Plain Slider, Vert Slider, Horiz Slider, Knob, Button, Button (toggle),Plain Button, "
                      "Small Knob, Small Button, Small Button (Toggle)",
                      0, "Sets the appearance of the control");
    list.emplace_back(&show_readout, "Show Readout", DR_PARAMETER, PT_BOOL, "1", "", 0, "Adds text readout of value");
    list.emplace_back(&show_title, "Show Title On Panel", DR_PARAMETER, PT_BOOL, "1", "", 0,
                      "Leaves control's title blank on Control Panel");
}

void ug_slider::Open() {
    ug_control::Open();
    if (CControl* c = document_control()) value = static_cast<float>(c->double_value(-1) * 0.1);
    current_ = value;
    ramp_left_ = 0;
    Settle();
    GetPlugByName("Signal Out")->TransmitState(clock, ST_STATIC);
}

void ug_slider::move_to(float target, bool smooth) {
    value = target;
    if (!(flags & UGF_OPEN)) {
        current_ = target;
        return;
    }
    // A host's value arrives by a direct call, not as an event: a settled
    // slider asleep has to be put back in the run list to play it.
    Wake();
    // Buttons jump in 4 samples; everything else glides over 1/32 second.
    const bool button = appearance == 4 || appearance == 5 || appearance == 6;
    const int span = smooth ? (button ? 4 : std::max(1, static_cast<int>(master ? master->sample_rate / 32 : 1))) : 0;
    if (span == 0) {
        current_ = target;
        ramp_left_ = 0;
        Settle();
        GetPlugByName("Signal Out")->TransmitState(clock, ST_STATIC);
        return;
    }
    ramp_left_ = span;
    step_ = (target - current_) / static_cast<float>(span);
    SetProcessFunction(&ug_slider::process_ramp);
    GetPlugByName("Signal Out")->TransmitState(clock, ST_RUN);
}

void ug_slider::process_ramp(int offset, int count) {
    int landed = count;
    for (int i = 0; i < count; ++i) {
        if (ramp_left_ > 0) {
            current_ += step_;
            if (--ramp_left_ == 0) {
                current_ = value;  // land exactly
                landed = i;
            }
        }
        out_[offset + i] = current_;
    }
    if (ramp_left_ == 0) {
        Settle();
        // Static from the sample where it landed, wherever the stretch ends.
        GetPlugByName("Signal Out")->TransmitState(clock + static_cast<std::uint32_t>(landed), ST_STATIC);
    }
}

void ug_slider::Settle() {
    ResetSleepCountdown();
    SetProcessFunction(&ug_slider::process_static);
}

void ug_slider::process_static(int offset, int count) {
    std::fill(out_ + offset, out_ + offset + count, current_);
    // A whole block at the value: every sample of the output buffer holds
    // it, and the slider can sleep until its next move.
    sleep_countdown -= count;
    if (sleep_countdown <= 0) SetProcessFunction(&ug_base::SleepCheck);
}

void ug_slider::reload(int program, bool smooth) {
    CControl* c = document_control();
    if (!c) return;
    move_to(static_cast<float>(c->double_value(program) * 0.1), smooth);
}

bool ug_slider::set_normalised(float x) {
    double target = lo_value + (hi_value - lo_value) * x;
    // A button only knows its two ends, as its document control does (a tie
    // goes to the high one), so that the control reads back what plays.
    const bool button = appearance == 4 || appearance == 5 || appearance == 6 || appearance == 8 || appearance == 9;
    if (button) target = std::fabs(target - lo_value) < std::fabs(target - hi_value) ? lo_value : hi_value;
    const auto v = static_cast<float>(target * 0.1);
    if (v == value) return false;
    move_to(v, true);
    return true;
}

std::string ug_slider::value_text() const {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value) * 10.0);
    return text;
}

double ug_slider::document_value() const { return static_cast<double>(value) * 10.0; }

float ug_slider::normalised() const {
    if (hi_value == lo_value) return 0.0f;  // no range: no position in it
    return static_cast<float>((value * 10.0 - lo_value) / (hi_value - lo_value));
}

// ---- List Entry

ug_combobox::ug_combobox() { flags |= UGF_NEVER_SUSPEND; }

void ug_combobox::ListInterface(InterfaceList& list) {
    ug_control::ListInterface(list);
    list.emplace_back(&choice, "Choice", DR_OUT, PT_ENUM, "", "", 0,
                      "Connect this to any input needing a list of values");
    list.emplace_back(&appearance, "Appearance", DR_PARAMETER, PT_ENUM, "0",
                      "Combo Box=0, LED Stack, Labeled LED Stack, Selector, Button Stack, Rotary Switch, Rotary (No "
                      "Text), Up/Down Select",
                      0, "Sets the appearance of the control");
    list.emplace_back(&show_title, "Show Title On Panel", DR_PARAMETER, PT_BOOL, "1", "", 0,
                      "Leaves control's title blank on Control Panel");
}

void ug_combobox::Open() {
    // The list is read here, once: normalised values on the audio thread walk
    // this copy without touching the document.
    if (CControl* c = document_control()) list_text = c->enum_list();
    ug_control::Open();
    reload(-1, false);
}

void ug_combobox::reload(int program, bool) {
    CControl* c = document_control();
    if (c) value = c->int_value(program);
    choice = static_cast<std::int16_t>(value);
    if (flags & UGF_OPEN) GetPlugByName("Choice")->TransmitState(clock, ST_STATIC);
}

bool ug_combobox::set_normalised(float x) {
    const int n = enum_list_count(list_text);
    if (n == 0) return false;
    const int pos = std::clamp(static_cast<int>(static_cast<float>(n) * x), 0, n - 1);
    int entry = 0;
    if (!enum_list_value_at(list_text, pos, entry) || entry == value) return false;
    value = entry;
    choice = static_cast<std::int16_t>(value);
    if (flags & UGF_OPEN) GetPlugByName("Choice")->TransmitState(clock, ST_STATIC);
    return true;
}

std::string ug_combobox::value_text() const { return std::to_string(value); }

double ug_combobox::document_value() const { return value; }

float ug_combobox::normalised() const {
    const int n = enum_list_count(list_text);
    if (n < 2) return 0.0f;
    const int pos = enum_list_position(list_text, value);
    return pos < 0 ? 0.0f : static_cast<float>(pos) / static_cast<float>(n - 1);
}

// ---- Text Entry

void ug_text_entry::ListInterface(InterfaceList& list) {
    ug_control::ListInterface(list);
    list.emplace_back(&text, "Text Out", DR_OUT, PT_TEXT, "0", "", 0, "");
    list.emplace_back(&show_title, "Show Title On Panel", DR_PARAMETER, PT_BOOL, "1", "", 0,
                      "Leaves control's title blank on Control Panel");
}

void ug_text_entry::Open() {
    ug_control::Open();
    reload(-1, false);
}

void ug_text_entry::reload(int program, bool) {
    CControl* c = document_control();
    if (!c) return;
    // The control's published copy, never the text the editor may be assigning.
    c->copy_text_for_engine(program, text);
    if (flags & UGF_OPEN) GetPlugByName("Text Out")->TransmitState(clock, ST_STATIC);
}

}  // namespace tf
