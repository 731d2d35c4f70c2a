#pragma once
// A handshake between a side that runs very often (a process call, on the
// host's audio thread) and one that runs rarely (a stopper on the editor
// thread). Each side stores its flag, then reads the other's; at least one
// of them must see the other's store. Sequentially consistent stores and
// loads on both sides give that, at the price of a locked instruction per
// process call. Where the system can make every thread of the process pass
// a full barrier at once (Linux: membarrier, private expedited), the rare
// side does that between its store and its load, and the frequent side's
// store is a plain one that only the compiler must keep before its load.
// Thread-sanitizer builds keep the sequentially consistent pair, which the
// sanitizer understands.

#include <atomic>

namespace tf {

namespace asymmetric_fence_detail {
extern std::atomic<bool> heavy_ready;
}

// Editor thread, once before the handshake is used (idempotent): registers
// the process for the system's barrier when there is one.
void PrepareAsymmetricFence();

// The frequent side: stores `value` into its flag, ordered before the load
// that follows (which is sequentially consistent or relaxed alike).
inline void StoreBeforeLoad(std::atomic<bool>& flag, bool value) {
    if (asymmetric_fence_detail::heavy_ready.load(std::memory_order_relaxed)) {
        flag.store(value, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
    } else {
        flag.store(value, std::memory_order_seq_cst);
    }
}

// The rare side: between its sequentially consistent store and load. May
// take microseconds.
void HeavyFence();

}  // namespace tf
