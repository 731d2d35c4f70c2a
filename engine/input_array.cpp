/*
 * Keeps an input's sources and one state per source in two vectors that stay index-aligned. A
 * source is identified by an opaque pointer, which for the float array is the source pin's sample
 * block, so a connection finds its entry through the pin it starts from.
 */
#include "engine/input_array.h"

#include "base/pin_types.h"
#include "engine/uplug.h"

namespace tf {

void BaseInputArray::SetSourceState(const UConnection* connection, int state) {
    const void* id = IdentityOf(connection->from);
    // Every entry with that identity takes the state, so duplicates are all updated.
    for (int i = 0; i < count(); ++i)
        if (source(i) == id) states_[static_cast<std::size_t>(i)] = state;
}

const void* InputArray_Float::IdentityOf(const UPlug* from) const { return from->GetSamplePtr(); }

void InputArray_Float::AddSource(UPlug* from) {
    entries.push_back(adder_input_info{from->GetSamplePtr(), 0.0f});
    // A new source starts in ST_STOP.
    states_.push_back(ST_STOP);
}

void InputArray_Float::RemoveSource(const UConnection* connection) {
    const void* id = IdentityOf(connection->from);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].source_block == id) {
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            states_.erase(states_.begin() + static_cast<std::ptrdiff_t>(i));
            // Only the first match is removed, and both vectors are erased at the same index so
            // they stay aligned.
            return;
        }
    }
}

}  // namespace tf
