#pragma once
// The editor-side module types: the pins (features) each declares, the class
// its modules are stored as, and their registration. Types without an
// engine class take their features as their declarations too, so that pins
// are found by name as everywhere else.

#include <string_view>

#include "base/interface_object.h"

namespace tf {

// The features of the type; an empty list for a type that is not editor-side.
const InterfaceList& ui_features_of(std::string_view type_name);

}  // namespace tf
