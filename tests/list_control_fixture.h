#pragma once
// A list entry's document control with a list of the test's choosing, as a
// "List Entry" has when its "Choice" pin is wired to an input with that list.

#include <string>
#include <utility>

#include "document/control.h"

namespace tf::testing {

struct ListControl : CControl {
    explicit ListControl(std::string list_text, int value = 0) : CControl(KIND_INTEGER), list(std::move(list_text)) {
        write_value(-1, std::to_string(value));
    }
    std::string enum_list() const override { return list; }
    int value() const { return int_value(-1); }

    std::string list;
};

}  // namespace tf::testing
