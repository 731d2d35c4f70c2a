#pragma once
// A pair of fences for a handshake between a side that runs very often (a
// process call, on the host's audio thread) and one that runs rarely (a
// stopper on the editor thread). Each side stores its flag, fences, then
// reads the other's flag; the handshake needs a full fence on both sides.
// Where the system can make every thread of the process pass a full fence
// at once (Linux: membarrier, private expedited), the rare side does that
// and the frequent side only keeps the compiler from reordering, which
// spares the audio thread a locked instruction per call. Elsewhere both
// sides fence fully.

#include <atomic>

namespace tf {

namespace asymmetric_fence_detail {
extern std::atomic<bool> heavy_ready;
}

// Editor thread, once before the handshake is used (idempotent): registers
// the process for the system's barrier when there is one.
void PrepareAsymmetricFence();

// The frequent side: between its store and its load.
inline void LightFence() {
    if (asymmetric_fence_detail::heavy_ready.load(std::memory_order_relaxed))
        std::atomic_signal_fence(std::memory_order_seq_cst);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

// The rare side: between its store and its load. May take microseconds.
void HeavyFence();

}  // namespace tf
