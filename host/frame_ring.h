#pragma once
// A single-producer single-consumer ring of planar audio frames: the
// rendering thread hands its output through it to the thread that writes it
// out, so that the rendering thread never touches a file and the memory
// stays the same however long the render runs. The producer waits while the
// ring is full (an offline render follows the disk), the consumer while it
// is empty; both wait on atomics (a futex), neither takes a lock.
//
// Threads: push() and finish() from the producer only; drain() and cancel()
// from the consumer only.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tf {

class FrameRing {
public:
    // Holds `capacity` frames of each of `channels` channels. Allocates.
    FrameRing(int channels, std::size_t capacity);

    std::size_t capacity() const { return capacity_; }
    int channels() const { return static_cast<int>(channels_.size()); }

    // Producer. Copies `frames` frames (at most capacity()), channel k from
    // channels[k]; waits for room first. False when the consumer cancelled:
    // nothing was copied and nothing more will be taken.
    bool push(const float* const* channels, std::size_t frames);
    // Producer. No more frames will come; wakes the consumer.
    void finish();

    // Consumer. Waits until frames are there or the producer finished, then
    // hands every frame there is to `take(channel_pointers, count)` in at most
    // two contiguous stretches, in order, and frees them. False when the
    // producer finished and every frame was taken.
    template <class Take>
    bool drain(Take&& take);
    // Consumer. The producer's next push() returns false.
    void cancel();
    // Consumer. Frames taken so far.
    int64_t taken() const { return read_.load(std::memory_order_relaxed); }

private:
    void wake_consumer();
    void wake_producer();

    std::size_t capacity_;
    std::vector<std::vector<float>> channels_;
    std::vector<const float*> stretch_;  // the consumer's pointers into the channels
    std::atomic<int64_t> written_{0};
    std::atomic<int64_t> read_{0};
    std::atomic<bool> finished_{false};
    std::atomic<bool> cancelled_{false};
    // Bumped by the side that made progress, so that a wait on the other side
    // cannot miss it (a waiter sleeps only while the count is what it read).
    std::atomic<uint32_t> data_signal_{0};
    std::atomic<uint32_t> room_signal_{0};
    int64_t signalled_ = 0;  // producer: frames the consumer was last woken for
};

template <class Take>
bool FrameRing::drain(Take&& take) {
    const int64_t read = read_.load(std::memory_order_relaxed);
    for (;;) {
        const uint32_t signal = data_signal_.load(std::memory_order_acquire);
        const int64_t written = written_.load(std::memory_order_acquire);
        if (written > read) {
            const std::size_t start = static_cast<std::size_t>(read % static_cast<int64_t>(capacity_));
            const std::size_t count = static_cast<std::size_t>(written - read);
            const std::size_t first = std::min(count, capacity_ - start);
            for (std::size_t c = 0; c < channels_.size(); ++c) stretch_[c] = channels_[c].data() + start;
            take(stretch_.data(), first);
            if (first < count) {
                for (std::size_t c = 0; c < channels_.size(); ++c) stretch_[c] = channels_[c].data();
                take(stretch_.data(), count - first);
            }
            read_.store(written, std::memory_order_release);
            wake_producer();
            return true;
        }
        if (finished_.load(std::memory_order_acquire)) {
            // Frames written before the producer finished are visible now.
            if (written_.load(std::memory_order_acquire) > read) continue;
            return false;
        }
        data_signal_.wait(signal, std::memory_order_acquire);
    }
}

}  // namespace tf
