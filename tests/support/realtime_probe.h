#pragma once
// Watches what a thread does while it plays the audio thread: heap
// allocations, heap releases and mutex locks. The test binary replaces the
// global allocation operators and interposes pthread_mutex_lock (and its
// relatives), and counts a call only on a thread that is inside a
// RealtimeWatch, so the test's own threads (an editor thread, GoogleTest)
// never disturb the count.
//
// Locks are seen when they go through the C library's mutex and rwlock
// functions, which std::mutex, std::shared_mutex, std::condition_variable and
// the library's atomic shared_ptr free functions use. Spin locks built on
// atomics are not seen; the code under test keeps none on the audio thread.

#include <string>

namespace tf::test {

struct RealtimeCounts {
    long allocations = 0;
    long releases = 0;
    long locks = 0;

    RealtimeCounts& operator+=(const RealtimeCounts& o) {
        allocations += o.allocations;
        releases += o.releases;
        locks += o.locks;
        return *this;
    }
    bool clean() const { return allocations == 0 && releases == 0 && locks == 0; }
    std::string text() const;
};

// Counts into `counts` what the calling thread does until destroyed. Scopes
// nest; the innermost one counts.
class RealtimeWatch {
public:
    explicit RealtimeWatch(RealtimeCounts& counts);
    ~RealtimeWatch();
    RealtimeWatch(const RealtimeWatch&) = delete;
    RealtimeWatch& operator=(const RealtimeWatch&) = delete;

private:
    RealtimeCounts* outer_;
};

// Runs f on the calling thread inside a watch; returns what it counted.
template <class F>
RealtimeCounts watch_realtime(F&& f) {
    RealtimeCounts counts;
    {
        RealtimeWatch watch(counts);
        f();
    }
    return counts;
}

// False in builds whose sanitizer owns the lock functions (ThreadSanitizer):
// there the locks are not counted.
bool locks_are_counted();

}  // namespace tf::test
