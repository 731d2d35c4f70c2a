// The ring between a render's rendering thread and its writer: every frame
// arrives once and in order whatever the sizes on either side, and either
// side can end the exchange without leaving the other waiting.

#include "host/frame_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace tf {
namespace {

// Sample i of channel c in the ring tests: distinct for every frame and channel.
float ring_sample(int c, int64_t i) { return static_cast<float>(i) + 0.25f * static_cast<float>(c); }

TEST(FrameRing, EveryFrameArrivesOnceAndInOrder) {
    const struct {
        std::size_t capacity;
        int max_push;
        int64_t frames;
    } cases[] = {
        {64, 64, 10000},  // pushes as large as the ring
        {1000, 37, 100000},  // many small pushes, the ring wraps at odd places
        {4096, 1, 5000},  // frame by frame
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity) + ", pushes up to " + std::to_string(c.max_push));
        constexpr int channels = 3;
        FrameRing ring(channels, c.capacity);
        std::thread producer([&] {
            std::mt19937 rng(3);
            std::uniform_int_distribution<int> size(0, c.max_push);
            std::vector<std::vector<float>> block(channels, std::vector<float>(std::size_t(c.max_push)));
            std::vector<const float*> at;
            for (auto& b : block) at.push_back(b.data());
            int64_t pos = 0;
            while (pos < c.frames) {
                const int n = static_cast<int>(std::min<int64_t>(size(rng), c.frames - pos));
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i) block[std::size_t(ch)][std::size_t(i)] = ring_sample(ch, pos + i);
                if (!ring.push(at.data(), std::size_t(n))) {
                    ADD_FAILURE() << "the ring refused frames";
                    break;
                }
                pos += n;
            }
            ring.finish();
        });
        int64_t next = 0;
        bool in_order = true;
        while (ring.drain([&](const float* const* data, std::size_t frames) {
            for (std::size_t i = 0; i < frames; ++i)
                for (int ch = 0; ch < channels; ++ch)
                    in_order = in_order && data[ch][i] == ring_sample(ch, next + int64_t(i));
            next += int64_t(frames);
        })) {
            EXPECT_EQ(ring.taken(), next);
        }
        producer.join();
        EXPECT_TRUE(in_order);
        EXPECT_EQ(next, c.frames);
    }
}

TEST(FrameRing, AFinishedEmptyRingEndsTheDrain) {
    FrameRing ring(2, 16);
    ring.finish();
    int calls = 0;
    EXPECT_FALSE(ring.drain([&](const float* const*, std::size_t) { ++calls; }));
    EXPECT_EQ(calls, 0);
}

TEST(FrameRing, CancellingReleasesAProducerWaitingForRoom) {
    FrameRing ring(1, 8);
    const std::vector<float> block(8, 1.0f);
    const float* at = block.data();
    ASSERT_TRUE(ring.push(&at, 8));  // full now
    std::atomic<int> refused{0};
    std::thread producer([&] {
        // Waits for room that never comes, until the cancel.
        if (!ring.push(&at, 4)) ++refused;
        if (!ring.push(&at, 1)) ++refused;
        ring.finish();
    });
    ring.cancel();
    producer.join();
    EXPECT_EQ(refused.load(), 2);
    // What was pushed before is still there to take.
    std::size_t taken = 0;
    while (ring.drain([&](const float* const*, std::size_t frames) { taken += frames; })) {
    }
    EXPECT_EQ(taken, 8u);
}

}  // namespace
}  // namespace tf
