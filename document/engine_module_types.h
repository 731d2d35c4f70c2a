#pragma once
// The module types that carry an engine unit in the full module library, by
// display name. A type of this list whose registry entry has no DSP factory
// is one this build cannot make; the other types without a factory (panel
// objects, editor-side converters) have no engine part anywhere.

#include <string_view>

namespace tf {

// True for the display names of the engine module catalogue (retired names
// that load as a current class included). Byte-wise comparison.
bool has_engine_class(std::string_view type_name);

}  // namespace tf
