#pragma once
// What the short patch text leaves out and compile fills in as the editor
// would: the nearest type names for a misspelt type, list labels as values,
// the pin list of a module for an error, and a container input or output
// opened on the "IO Mod" the way wiring its spare pin opens one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tf {

class CPlug2;
class CPlugIO2;
class CUG;

// Up to three registered type names nearest to `name` (edit distance, case
// ignored), nearest first; none when nothing is close.
std::vector<std::string> nearest_type_names(std::string_view name);

// " did you mean 'A' or 'B'?" for a list of names; empty for none.
std::string did_you_mean(const std::vector<std::string>& names);

// The module's pin names as an error shows them: "Pitch", "Pulse Width", ...
std::string pin_names(const CUG& module);

// The value text a `set` writes on the pin: on a list pin an entry's label
// becomes the entry's value (a value of the list is taken as it is); on any
// other pin the word is kept as written. Empty when the word is not an entry
// of the list.
std::optional<std::string> setting_value(const CPlug2& pin, const std::string& word);

// The entries of the pin's list as an error shows them ("Sine, Saw, ...").
std::string list_labels(const CPlug2& pin);

// Turns the "IO Mod"'s next spare pin into a container input (`input`: the
// "IO Mod" pin feeds the inside) or output of `data_type` named `name`, with
// what the editor does when that spare takes its first wire: the pin and its
// partner on the container take their directions and type, and both grow the
// next spare pin, paired. Null when the "IO Mod" has no spare pin.
CPlugIO2* open_container_edge(CUG& io_module, bool input, int data_type, const std::string& name);

}  // namespace tf
