/*
 * Maps button and rotary widgets onto an enumerated generic parameter. In ITEM mode the mapper
 * lights while the parameter holds its item value and selects that value on a press. NEXT and
 * PREVIOUS step through the list on a press, and ROTARY spreads the list's entries over 0…1. The
 * mapper listens to the parameter so that its deletion nulls the pointer; drop() also unregisters.
 * After either, every call does nothing or returns zero or empty text. step_list_value does the
 * wrapping step by list position.
 */
#include "editor/enum_mapper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/enum_list.h"
#include "document/generic_parameter.h"

namespace tf {

std::optional<int> step_list_value(std::string_view list, int current, int direction) {
    const int n = enum_list_count(list);
    if (n <= 0) return std::nullopt;
    const int at = enum_list_position(list, current);
    int to = 0;
    // Steps wrap around. Forward from the last entry, or from a negative position, goes to the
    // first; backward from the first or below goes to the last. Example: n 3, at 2, forward gives
    // 0.
    if (direction >= 0) to = at < 0 || at >= n - 1 ? 0 : at + 1;
    else to = at <= 0 ? n - 1 : at - 1;
    int value = 0;
    // If no value can be read at the target position, the result is nullopt.
    if (!enum_list_value_at(list, to, value)) return std::nullopt;
    return value;
}

control_mapper_bmc_enum::control_mapper_bmc_enum(generic_parameter& p, std::string item_value)
    : parameter_(&p), mode_(ITEM), item_(std::move(item_value)) {
    parameter_->add_listener(this);
}

control_mapper_bmc_enum::control_mapper_bmc_enum(generic_parameter& p, Mode mode) : parameter_(&p), mode_(mode) {
    parameter_->add_listener(this);
}

control_mapper_bmc_enum::~control_mapper_bmc_enum() {
    if (parameter_) parameter_->remove_listener(this);
}

void control_mapper_bmc_enum::OnNotify(Notifier* sender, int code, int) {
    if (sender == parameter_ && code == NOTE_DELETED) parameter_ = nullptr;
}

void control_mapper_bmc_enum::drop() {
    if (parameter_) parameter_->remove_listener(this);
    parameter_ = nullptr;
}

generic_parameter* control_mapper_bmc_enum::watched() const {
    // Only ITEM and ROTARY report the parameter. NEXT and PREVIOUS return null, and through the
    // base edited() they report nothing edited either.
    return mode_ == ITEM || mode_ == ROTARY ? parameter_ : nullptr;
}

std::string control_mapper_bmc_enum::tool_tip_text() const {
    return parameter_ ? parameter_->hint_text() : std::string();
}

float control_mapper_bmc_enum::get() const {
    if (!parameter_) return 0.0f;
    switch (mode_) {
        case ITEM: return parameter_->value_text() == item_ ? 1.0f : 0.0f;
        case ROTARY: {
            const std::string list = parameter_->enum_list();
            const int n = enum_list_count(list);
            const int at = enum_list_position(list, std::atoi(parameter_->value_text().c_str()));
            // Example: with 5 entries and the value at position 2, the result is 0.5. Fewer than
            // two entries, or a value not in the list, gives 0.
            return n < 2 || at < 0 ? 0.0f : static_cast<float>(at) / static_cast<float>(n - 1);
        }
        default: return 0.0f;
    }
}

void control_mapper_bmc_enum::set(float x) {
    if (!parameter_) return;
    switch (mode_) {
        case ITEM:
            // Pressing the current entry's button again keeps it chosen: the
            // value is set once more so that the widgets show it lit.
            if (x > 0.0f || parameter_->value_text() == item_) parameter_->set_value_text(item_);
            break;
        case NEXT:
        case PREVIOUS:
            // Only a press (x above 0) steps; a release does nothing.
            if (x > 0.0f) step(mode_);
            break;
        case ROTARY: turn_to(x); break;
    }
}

void control_mapper_bmc_enum::step(int direction) {
    // The current value is read from the text with atoi, and the stepped value is written back as
    // its decimal text.
    const auto to = step_list_value(parameter_->enum_list(), std::atoi(parameter_->value_text().c_str()), direction);
    if (to) parameter_->set_value_text(std::to_string(*to));
}

void control_mapper_bmc_enum::turn_to(float x) {
    // Only a turn that reaches another entry sets the parameter: setting the
    // same entry again would pull the switch back to that entry's place and
    // a slow drag could never leave it.
    const std::string list = parameter_->enum_list();
    const int n = enum_list_count(list);
    if (n <= 0) return;
    // Example: n 4 and x 0.5 give floor(3.99999 × 0.5) = 1; x 1 gives 3.
    const int at = std::clamp(static_cast<int>(std::floor((n - 0.00001) * static_cast<double>(x))), 0, n - 1);
    int value = 0;
    if (!enum_list_value_at(list, at, value)) return;
    if (std::to_string(value) == parameter_->value_text()) return;
    // The entry index is used only for the comparison above; the parameter itself is set from the
    // raw x through set_normalised.
    parameter_->set_normalised(x);
}

}  // namespace tf
