#pragma once
// control_mapper_bmc_enum: the mappers that tie bitmap widgets to one
// enumeration parameter. An item mapper lights its widget while the
// parameter holds its entry and chooses the entry when pressed; next and
// previous mappers step through the list when pressed; a rotary mapper
// turns a switch over the whole list. Editor thread only.

#include <optional>
#include <string>
#include <string_view>

#include "document/notifier.h"
#include "editor/control_mapper.h"

namespace tf {

// The value of the entry after (+1) or before (-1) the first entry holding
// `current`, wrapping at both ends; a value not in the list gives the first
// entry going forward and the last going back. None for an empty list.
std::optional<int> step_list_value(std::string_view list, int current, int direction);

class control_mapper_bmc_enum : public control_mapper, private Notifiable {
public:
    enum Mode { PREVIOUS = -1, ITEM = 0, NEXT = 1, ROTARY = 3 };

    // An item mapper for the entry whose value is `item_value` (as text).
    control_mapper_bmc_enum(generic_parameter& p, std::string item_value);
    // A next, previous or rotary mapper.
    control_mapper_bmc_enum(generic_parameter& p, Mode mode);
    ~control_mapper_bmc_enum() override;

    Mode mode() const { return mode_; }
    const std::string& item_value() const { return item_; }

    void set(float x) override;
    float get() const override;
    std::string tool_tip_text() const override;
    // Items and switches follow the parameter; the step buttons show only
    // their own press.
    generic_parameter* watched() const override;
    generic_parameter* edited() const override { return parameter_; }
    void drop() override;

private:
    void OnNotify(Notifier* sender, int code, int argument) override;
    void step(int direction);
    void turn_to(float x);

    generic_parameter* parameter_;
    Mode mode_;
    std::string item_;
};

}  // namespace tf
