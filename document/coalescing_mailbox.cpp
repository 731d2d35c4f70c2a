/*
 * Writer side of the mailbox: Post first overwrites a waiting letter under the same key and kind,
 * then tries an empty slot, and Holds looks for a waiting one. A slot is claimed by swapping its
 * state to WRITING and handed on by storing READY with release, which TakeAll's acquire load pairs
 * with.
 */
#include "document/coalescing_mailbox.h"

namespace tf {

coalescing_mailbox::coalescing_mailbox(std::size_t slots) : slots_(std::make_unique<Slot[]>(slots)), count_(slots) {}

void coalescing_mailbox::Fill(Letter& letter, std::uint64_t key, std::int32_t kind,
                              std::span<const std::uint8_t> payload) {
    letter.key = key;
    letter.kind = kind;
    letter.length = static_cast<std::uint32_t>(payload.size());
    if (!payload.empty()) std::memcpy(letter.payload, payload.data(), payload.size());
}

bool coalescing_mailbox::Post(std::uint64_t key, std::int32_t kind, std::span<const std::uint8_t> payload,
                              std::uint64_t after) {
    if (payload.size() > payload_limit) return false;
    // Only this thread writes a slot's key and kind, so it may read them in
    // any state; the state says whether the reader may still take the letter.
    for (std::size_t i = 0; i < count_; ++i) {
        Slot& s = slots_[i];
        if (s.letter.key != key || s.letter.kind != kind) continue;
        int ready = READY;
        // Fails when the reader has begun taking this slot; the new letter then goes to an empty
        // slot with a fresh `after`.
        if (!s.state.compare_exchange_strong(ready, WRITING, std::memory_order_acq_rel)) continue;
        Fill(s.letter, key, kind, payload);
        s.state.store(READY, std::memory_order_release);
        return true;
    }
    for (std::size_t i = 0; i < count_; ++i) {
        Slot& s = slots_[i];
        int empty = EMPTY;
        if (!s.state.compare_exchange_strong(empty, WRITING, std::memory_order_acq_rel)) continue;
        Fill(s.letter, key, kind, payload);
        s.letter.after = after;
        s.state.store(READY, std::memory_order_release);
        return true;
    }
    // Every slot was busy: the letter is dropped and the caller told so.
    return false;
}

bool coalescing_mailbox::Holds(std::uint64_t key, std::int32_t kind) const {
    for (std::size_t i = 0; i < count_; ++i) {
        const Slot& s = slots_[i];
        if (s.letter.key == key && s.letter.kind == kind && s.state.load(std::memory_order_acquire) == READY)
            return true;
    }
    return false;
}

}  // namespace tf
