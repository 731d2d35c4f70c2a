#include "host/asymmetric_fence.h"

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <chrono>
#include <mutex>
#include <thread>

namespace tf {

namespace asymmetric_fence_detail {
std::atomic<bool> heavy_ready{false};
}

namespace {

#if defined(__SANITIZE_THREAD__)
#define TF_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TF_THREAD_SANITIZER 1
#endif
#endif

#if defined(__linux__) && defined(SYS_membarrier) && !defined(TF_THREAD_SANITIZER)
#define TF_PROCESS_BARRIER 1
#endif

#ifdef TF_PROCESS_BARRIER
long membarrier(int command) { return syscall(SYS_membarrier, command, 0, 0); }

bool RegisterProcessBarrier() {
    const long offered = membarrier(MEMBARRIER_CMD_QUERY);
    if (offered < 0 || !(offered & MEMBARRIER_CMD_PRIVATE_EXPEDITED)) return false;
    return membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}
#else
bool RegisterProcessBarrier() { return false; }
#endif

}  // namespace

void PrepareAsymmetricFence() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (RegisterProcessBarrier()) asymmetric_fence_detail::heavy_ready.store(true, std::memory_order_release);
    });
}

void HeavyFence() {
    // A frequent side that read the flag down stored sequentially
    // consistently, which pairs with the caller's own store and load.
#ifdef TF_PROCESS_BARRIER
    if (!asymmetric_fence_detail::heavy_ready.load(std::memory_order_acquire)) return;
    if (membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return;
    // Registered, yet refused (it should not happen): from now on both sides
    // fence fully. A frequent side already past its compiler fence has its
    // store out of its store buffer within nanoseconds; this wait covers it.
    asymmetric_fence_detail::heavy_ready.store(false, std::memory_order_seq_cst);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
#endif
}

}  // namespace tf
