#pragma once
// Tells ThreadSanitizer about a hand-over it cannot see: Qt's event queue is
// guarded by its own futex-based locks inside a library that is not
// instrumented, so a message the worker posts and the window handles looks
// like two unsynchronised threads. HandOverRelease before the hand-over and
// HandOverAcquire on the other side of it, on the same address, order
// everything before the one before everything after the other. Nothing in
// other builds.

#if defined(__SANITIZE_THREAD__)
#define ZQ735_HANDOVER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZQ735_HANDOVER_TSAN 1
#endif
#endif

#if defined(ZQ735_HANDOVER_TSAN)
#include <sanitizer/tsan_interface.h>

inline void HandOverRelease(const void* at)
{
    __tsan_release(const_cast<void*>(at));
}
inline void HandOverAcquire(const void* at)
{
    __tsan_acquire(const_cast<void*>(at));
}
#else
inline void HandOverRelease(const void*) {}
inline void HandOverAcquire(const void*) {}
#endif
