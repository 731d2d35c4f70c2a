#pragma once
// Latest-wins letters between one writing thread and one reading thread,
// for what does not fit a full queue: a writer never waits for the reader.
// A letter is filed under a key (its addressee) and a kind (what it says);
// a newer letter under the same key and kind replaces one the reader has not
// taken yet, so a value set a thousand times while nobody reads costs one
// slot. The slots are made once; posting and taking allocate nothing.
//
// Order: a writer that finds a letter waiting under a key and kind files the
// next one here too, and each letter carries how far the queue it stands in
// for had been written when its key and kind were first filed: the reader
// takes it only once it has read the queue that far. So an older value still
// in the queue never arrives after the letter, even when the writer filled
// the queue between the reader's last read and its taking the letters.
//
// Threads: Post and Holds on the writing thread, TakeAll on the reading
// thread; each slot passes between them through its atomic state.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "document/msg_stream.h"

namespace tf {

class coalescing_mailbox {
public:
    static constexpr std::size_t payload_limit = 48;

    struct Letter {
        std::uint64_t key = 0;
        std::int32_t kind = 0;
        std::uint32_t length = 0;
        std::uint64_t after = 0;  // the queue's published total when first filed
        std::uint8_t payload[payload_limit] = {};
        std::span<const std::uint8_t> bytes() const { return {payload, length}; }
    };

    explicit coalescing_mailbox(std::size_t slots);

    // Writer: files the letter, replacing one still waiting under the same
    // key and kind (which keeps its `after`). False when it is too long or
    // every slot holds a letter. `after`: what the writer had published to
    // the queue so far.
    bool Post(std::uint64_t key, std::int32_t kind, std::span<const std::uint8_t> payload, std::uint64_t after = 0);
    // Writer: a letter under this key and kind waits for the reader.
    bool Holds(std::uint64_t key, std::int32_t kind) const;
    // Reader: hands every waiting letter filed at or before `passed` (what
    // the reader has consumed of the queue) to take(letter) and frees its
    // slot; later ones wait for the reader to read further.
    template <class Take>
    void TakeAll(Take&& take, std::uint64_t passed = UINT64_MAX) {
        for (std::size_t i = 0; i < count_; ++i) {
            Slot& s = slots_[i];
            // `after` is written only while the slot is empty, before it
            // turns ready, and a replacement leaves it alone.
            if (s.state.load(std::memory_order_acquire) != READY || s.letter.after > passed) continue;
            int ready = READY;
            if (!s.state.compare_exchange_strong(ready, TAKING, std::memory_order_acq_rel)) continue;
            const Letter letter = s.letter;
            s.state.store(EMPTY, std::memory_order_release);
            take(letter);
        }
    }

private:
    enum : int { EMPTY, WRITING, READY, TAKING };
    struct Slot {
        std::atomic<int> state{EMPTY};
        Letter letter;
    };
    static void Fill(Letter& letter, std::uint64_t key, std::int32_t kind, std::span<const std::uint8_t> payload);

    std::unique_ptr<Slot[]> slots_;
    std::size_t count_;
};

// Reads a letter's payload as a message's (what lies after handle and tag).
// Reading past its end yields zero bytes and sets `underrun`.
class letter_input_stream : public my_input_stream {
public:
    explicit letter_input_stream(const coalescing_mailbox::Letter& letter) : bytes_(letter.bytes()) {}
    void Read(void* bytes, std::size_t count) override {
        auto* p = static_cast<std::uint8_t*>(bytes);
        for (std::size_t i = 0; i < count; ++i) {
            if (at_ < bytes_.size()) {
                p[i] = bytes_[at_++];
            } else {
                p[i] = 0;
                underrun = true;
            }
        }
    }
    bool underrun = false;

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

}  // namespace tf
