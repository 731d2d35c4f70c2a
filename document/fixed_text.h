#pragma once
// Texts that the audio thread writes (pin values, patch parameter values,
// message payloads) live in strings whose room is made up front, on the
// thread that builds the engine. Copying into such a string never
// reallocates: a text longer than the room is cut there and counted, which
// no text from the panel (256 characters) or the editor's queue reaches.

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace tf {

// Characters every engine text has room for: more than a whole message of
// the editor-to-engine queue can carry.
inline constexpr std::size_t text_capacity = 2047;

// Build or editor thread: makes the room.
inline void reserve_text(std::string& s) { s.reserve(text_capacity); }

// Texts cut so far, process-wide. Any thread.
std::atomic<std::size_t>& texts_cut();

// Any thread, allocation-free: copies `from` into `to` within the room `to`
// has. False (and counted) when the text had to be cut.
inline bool assign_text(std::string& to, std::string_view from) {
    if (from.size() <= to.capacity()) {
        to.assign(from.data(), from.size());
        return true;
    }
    to.assign(from.data(), to.capacity());
    texts_cut().fetch_add(1, std::memory_order_relaxed);
    return false;
}

}  // namespace tf
