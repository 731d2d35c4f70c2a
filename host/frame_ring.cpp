/*
 * Implements the ring's producer side. written_ and read_ are ever-growing 64-bit frame counts,
 * and a slot is the count modulo capacity, so full and empty never look alike. push() sleeps on
 * room_signal_ until there is room, copies each channel in at most two pieces and publishes
 * written_ with release. It wakes the consumer only after a quarter of the ring has gathered since
 * the last wake, or before it sleeps on a full ring.
 */
#include "host/frame_ring.h"

#include <algorithm>
#include <cstring>

namespace tf {

// Capacity is at least 1, which keeps the modulo below from dividing by zero; a negative channel
// count gives no channels.
FrameRing::FrameRing(int channels, std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)),
      channels_(static_cast<std::size_t>(std::max(channels, 0)), std::vector<float>(capacity_, 0.0f)),
      stretch_(channels_.size(), nullptr) {}

bool FrameRing::push(const float* const* channels, std::size_t frames) {
    frames = std::min(frames, capacity_);
    // Zero frames copy nothing and only report whether the consumer cancelled.
    if (frames == 0) return !cancelled_.load(std::memory_order_acquire);
    const int64_t written = written_.load(std::memory_order_relaxed);
    for (;;) {
        if (cancelled_.load(std::memory_order_acquire)) return false;
        const uint32_t signal = room_signal_.load(std::memory_order_acquire);
        const int64_t used = written - read_.load(std::memory_order_acquire);
        // With capacity 8, written 10 and read 5, 5 frames are used and 3 are free, so a push of 4
        // waits.
        if (capacity_ - static_cast<std::size_t>(used) >= frames) break;
        // Full: whatever the consumer has not been told of yet, it hears now.
        if (signalled_ < written) wake_consumer();
        // Sleeps only while room_signal_ still holds the value read before the check, so a wake
        // that lands in between is not lost.
        room_signal_.wait(signal, std::memory_order_acquire);
    }
    const std::size_t start = static_cast<std::size_t>(written % static_cast<int64_t>(capacity_));
    // With capacity 8, start 6 and frames 4, slots 6 and 7 take the first 2 frames and slots 0 and
    // 1 take the remaining 2.
    const std::size_t first = std::min(frames, capacity_ - start);
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        float* ring = channels_[c].data();
        std::memcpy(ring + start, channels[c], first * sizeof(float));
        std::memcpy(ring, channels[c] + first, (frames - first) * sizeof(float));
    }
    written_.store(written + static_cast<int64_t>(frames), std::memory_order_release);
    // Waking the consumer costs a system call: once a quarter of the ring.
    if (written + static_cast<int64_t>(frames) - signalled_ >= static_cast<int64_t>(capacity_ / 4)) wake_consumer();
    return true;
}

void FrameRing::finish() {
    finished_.store(true, std::memory_order_release);
    wake_consumer();
}

void FrameRing::cancel() {
    cancelled_.store(true, std::memory_order_release);
    wake_producer();
}

void FrameRing::wake_consumer() {
    signalled_ = written_.load(std::memory_order_relaxed);
    data_signal_.fetch_add(1, std::memory_order_release);
    data_signal_.notify_one();
}

void FrameRing::wake_producer() {
    room_signal_.fetch_add(1, std::memory_order_release);
    room_signal_.notify_one();
}

}  // namespace tf
