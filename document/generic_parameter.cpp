/*
 * Supplies generic_parameter's default conversions between the value text and a normalised 0..1
 * float for enum, bool and double types, and ParamWatcher's forwarding of notifications. Enum
 * conversions walk the list text with it_enum_list on every call, so they work on list positions
 * rather than stored values. ParamWatcher registers its helper as the listener, and the helper
 * turns notification codes into the watcher's virtual calls.
 */
#include "document/generic_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/enum_list.h"
#include "base/pin_types.h"

namespace tf {

namespace {
// The entry at position `pos` of a list, or null past its end.
bool entry_at(const std::string& list, int pos, enum_entry& out) {
    // Matches on the entry's position (index), not on its stored value.
    it_enum_list it(list);
    for (it.First(); !it.IsDone(); it.Next())
        if (it.Current().index == pos) {
            out = it.Current();
            return true;
        }
    return false;
}
int position_of(const std::string& list, int value) {
    it_enum_list it(list);
    for (it.First(); !it.IsDone(); it.Next())
        if (it.Current().value == value) return it.Current().index;
    // A value missing from the list maps to position 0, so it normalises like the first entry.
    return 0;
}
}  // namespace

float generic_parameter::get_normalised() const {
    switch (data_type()) {
        case PT_ENUM: {
            const int n = it_enum_list(enum_list()).Count();
            if (n < 2) return 0.0f;
            // Example: with 3 entries and a value matching the third, position 2 / (3 - 1) gives
            // 1.0, and the middle entry gives 0.5.
            return static_cast<float>(position_of(enum_list(), std::atoi(value_text().c_str()))) /
                   static_cast<float>(n - 1);
        }
        case PT_BOOL: return value_text() == "1" ? 1.0f : 0.0f;
        case PT_DOUBLE: return static_cast<float>(std::strtod(value_text().c_str(), nullptr) * 0.1);
        default: return 0.0f;
    }
}

void generic_parameter::set_normalised(float x) {
    switch (data_type()) {
        case PT_ENUM: {
            const int n = it_enum_list(enum_list()).Count();
            if (n == 0) return;
            // Subtracting 0.00001 keeps x = 1.0 inside the list: with n = 4, floor(3.99999) is 3
            // rather than 4. The clamp covers x outside 0..1.
            const int pos = std::clamp(static_cast<int>(std::floor((n - 0.00001) * x)), 0, n - 1);
            enum_entry e;
            if (entry_at(enum_list(), pos, e)) set_value_text(std::to_string(e.value));
            break;
        }
        case PT_BOOL: set_value_text(x > 0.5f ? "1" : "0"); break;
        default: break;
    }
}

std::string generic_parameter::display_text_for(float x) const {
    switch (data_type()) {
        case PT_BOOL: return x > 0.5f ? "true" : "false";
        case PT_ENUM: {
            const int n = it_enum_list(enum_list()).Count();
            if (n == 0) return {};
            // Truncates n * x with no offset, so x = 1.0 relies on the clamp: with n = 4 it gives
            // 4, which is clamped to 3.
            const int pos = std::clamp(static_cast<int>(n * x), 0, n - 1);
            enum_entry e;
            return entry_at(enum_list(), pos, e) ? e.label : std::string();
        }
        default: return value_text();
    }
}

int generic_parameter::enum_first() const {
    it_enum_list it(enum_list());
    it.First();
    return it.IsDone() ? 0 : it.Current().value;
}

int generic_parameter::enum_last() const {
    enum_entry e;
    const int n = it_enum_list(enum_list()).Count();
    return n > 0 && entry_at(enum_list(), n - 1, e) ? e.value : 0;
}

void ParamWatcher::watch(generic_parameter* p) {
    // Unhooks from the old parameter first, so that it no longer calls this watcher.
    if (parameter_) parameter_->remove_listener(&helper_);
    parameter_ = p;
    if (!p) return;
    p->add_listener(&helper_);
    value_changed();
}

void ParamWatcher::ParamWatcherHelper::OnNotify(Notifier* sender, int code, int argument) {
    switch (code) {
        case NOTE_VALUE_CHANGED: owner_.value_changed(); break;
        case NOTE_LIST_CHANGED: owner_.list_changed(argument); break;
        case NOTE_LAYOUT_CHANGED: owner_.layout_changed(); break;
        case NOTE_DELETED:
            // The parameter is going: forget it without touching it again.
            if (sender == owner_.parameter_) owner_.parameter_ = nullptr;
            break;
        default: break;
    }
}

}  // namespace tf
