#pragma once
// Hand-offs through GLib, told to the thread sanitizer. GLib is not built
// with it, so it cannot see that a callback another thread adds to the
// desktop's loop (g_idle_add_full ...) runs after the adding: the thread
// that hands data over marks a release on its address before it gives it to
// GLib, and the callback (and the data's destroy function) marks an acquire
// on the same address before it reads it. In every other build they are
// nothing.

#if defined(__SANITIZE_THREAD__)
#define KVX_TSAN_HANDOFF 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KVX_TSAN_HANDOFF 1
#endif
#endif

#ifdef KVX_TSAN_HANDOFF
#include <sanitizer/tsan_interface.h>
#define KVX_HANDOFF_RELEASE(address) __tsan_release(const_cast<void*>(static_cast<const volatile void*>(address)))
#define KVX_HANDOFF_ACQUIRE(address) __tsan_acquire(const_cast<void*>(static_cast<const volatile void*>(address)))
#else
#define KVX_HANDOFF_RELEASE(address) static_cast<void>(address)
#define KVX_HANDOFF_ACQUIRE(address) static_cast<void>(address)
#endif
