/*
 * Counts the heap allocations, heap releases and lock calls of a thread inside a RealtimeWatch.
 * The replaced global new and delete operators and the interposed pthread lock functions each call
 * a counting helper, which does nothing unless the thread-local `watched` pointer is set. A watch
 * sets that pointer when it is made and restores the outer one when it is destroyed.
 * ThreadSanitizer builds leave out the lock interposition, which locks_are_counted reports.
 */
#include "tests/support/realtime_probe.h"

#include <dlfcn.h>
#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TF_TSAN_BUILD 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define TF_TSAN_BUILD 1
#endif

namespace tf::test {
namespace {
// The watch of the calling thread, or none. Plain counters: only their own
// thread touches them while the watch lasts.
thread_local RealtimeCounts* watched = nullptr;

// TF_REALTIME_TRAP=1 stops a debugger at the first call counted, to show
// where it comes from.
bool trap_wanted() {
    // Read once, so setting or clearing the variable after the first counted call has no effect.
    static const bool wanted = std::getenv("TF_REALTIME_TRAP") != nullptr;
    return wanted;
}
void counted() {
    if (trap_wanted()) std::raise(SIGTRAP);
}
void count_allocation() {
    if (!watched) return;
    ++watched->allocations;
    counted();
}
void count_release(void* p) {
    // Deleting null is not counted, since it releases nothing.
    if (!p || !watched) return;
    ++watched->releases;
    counted();
}

void* allocate(std::size_t size) {
    count_allocation();
    // A zero-byte request still gets a distinct pointer, as operator new must return one, and
    // failure throws as the standard operator does.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
    count_allocation();
    const auto a = static_cast<std::size_t>(alignment);
    void* p = nullptr;
    // posix_memalign rejects alignments below sizeof(void*), so smaller ones are raised to it: an
    // alignment of 4 on a 64-bit build becomes 8.
    if (posix_memalign(&p, a < sizeof(void*) ? sizeof(void*) : a, size ? size : 1) != 0) throw std::bad_alloc();
    return p;
}
void release(void* p) noexcept {
    count_release(p);
    std::free(p);
}
}  // namespace

std::string RealtimeCounts::text() const {
    return std::to_string(allocations) + " allocations, " + std::to_string(releases) + " releases, " +
           std::to_string(locks) + " locks";
}

// Keeping the previous pointer lets watches nest: the innermost one receives the counts, and the
// outer one resumes when it ends.
RealtimeWatch::RealtimeWatch(RealtimeCounts& counts) : outer_(watched) { watched = &counts; }
RealtimeWatch::~RealtimeWatch() { watched = outer_; }

#ifdef TF_TSAN_BUILD
bool locks_are_counted() { return false; }
#else
bool locks_are_counted() { return true; }
#endif

}  // namespace tf::test

void* operator new(std::size_t size) { return tf::test::allocate(size); }
void* operator new[](std::size_t size) { return tf::test::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    tf::test::count_allocation();
    // The nothrow form returns null on failure instead of throwing, but still counts the attempt.
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t a) { return tf::test::allocate_aligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return tf::test::allocate_aligned(size, a); }
// Every delete form, sized or aligned, goes to release, and memory from posix_memalign is freed
// with free as well.
void operator delete(void* p) noexcept { tf::test::release(p); }
void operator delete[](void* p) noexcept { tf::test::release(p); }
void operator delete(void* p, std::size_t) noexcept { tf::test::release(p); }
void operator delete[](void* p, std::size_t) noexcept { tf::test::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { tf::test::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { tf::test::release(p); }
void operator delete(void* p, std::align_val_t) noexcept { tf::test::release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { tf::test::release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { tf::test::release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { tf::test::release(p); }

#ifndef TF_TSAN_BUILD
// The C library's lock functions, counted on a watched thread and then
// passed on. ThreadSanitizer has its own versions of these; there they are
// left alone.
namespace {
template <class Fn>
Fn next_symbol(const char* name) {
    // RTLD_NEXT finds the definition that these functions hide, the C library's.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
void count_lock() {
    if (!tf::test::watched) return;
    ++tf::test::watched->locks;
    tf::test::counted();
}
}  // namespace

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* m) {
    // The real function is looked up once, on the first call.
    static const auto next = next_symbol<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    count_lock();
    return next(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m) {
    static const auto next = next_symbol<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
    count_lock();
    return next(m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
    static const auto next = next_symbol<int (*)(pthread_rwlock_t*)>("pthread_rwlock_rdlock");
    count_lock();
    return next(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
    static const auto next = next_symbol<int (*)(pthread_rwlock_t*)>("pthread_rwlock_wrlock");
    count_lock();
    return next(l);
}
int pthread_spin_lock(pthread_spinlock_t* l) {
    static const auto next = next_symbol<int (*)(pthread_spinlock_t*)>("pthread_spin_lock");
    count_lock();
    return next(l);
}
}
#endif
