/*
 * Passes a widget's 0…1 position to its generic parameter's normalised value and hint text. Once
 * dropped, sets are ignored and reads give zero or empty text.
 */
#include "editor/control_mapper.h"

#include "document/generic_parameter.h"

namespace tf {

void control_mapper_bmc_param::set(float x) {
    if (parameter_) parameter_->set_normalised(x);
}

float control_mapper_bmc_param::get() const { return parameter_ ? parameter_->get_normalised() : 0.0f; }

std::string control_mapper_bmc_param::tool_tip_text() const { return parameter_ ? parameter_->hint_text() : std::string(); }

}  // namespace tf
