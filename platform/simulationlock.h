#pragma once
// The simulation lock: a recursive, timed mutex that hands ownership over in
// the order the threads asked for it. A run loop that releases and retakes
// the lock between steps therefore cannot starve a thread that waits for it:
// on release, the first waiter becomes the owner before the loop can ask
// again. Time-outs are real time (the test clock of platform/timers.h does
// not shorten them).
//
// Named locks live in one process-wide registry; since this is one shared
// library, every library that looks a name up gets the same lock.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "platform/export.h"

namespace platform {

// A time-out that never expires.
inline constexpr int kInfinite = -1;

// The name of the lock that lets only one simulation step run at a time.
inline constexpr char kGlobalSimulationMutexName[] = "GlobalSimulationMutex";

class KVX_PLATFORM_API SimulationMutex {
public:
    SimulationMutex();
    ~SimulationMutex();
    SimulationMutex(const SimulationMutex&) = delete;
    SimulationMutex& operator=(const SimulationMutex&) = delete;

    // Takes the lock, waiting at most timeoutMs (kInfinite: without limit,
    // 0: not at all); true when the calling thread holds it. A thread that
    // holds it already takes it once more.
    bool Lock(int timeoutMs);
    // Releases one hold of the calling thread; false when it holds none.
    // The last release hands the lock to the longest waiting thread.
    bool Unlock();
    // True when the calling thread holds the lock.
    bool IsHeldByCurrentThread() const;
    // How many threads wait for the lock now (for diagnostics and tests).
    int WaitingThreads() const;
    // Whether some thread waits for the lock, without taking the internal
    // mutex: a run loop asks this after every step. A thread that starts
    // waiting at that moment is seen at the next call.
    bool HasWaiters() const { return waiting_.load(std::memory_order_relaxed) > 0; }

private:
    struct Waiter {
        std::uint64_t thread = 0;
        bool granted = false;
        std::condition_variable wake;
    };

    mutable std::mutex mutex_;
    std::uint64_t owner_ = 0;  // thread id of the owner, 0 when free
    unsigned count_ = 0;       // holds of the owner
    std::deque<Waiter*> waiters_;
    std::atomic<int> waiting_{0};  // waiters_.size(), readable without mutex_
};

// One hold of a mutex through a lock object, released by the destructor.
// The object remembers which thread acquired through it: a second Lock by
// that thread does not take the mutex again, so one Unlock always balances
// it. Use one object per thread.
class KVX_PLATFORM_API SingleLock {
public:
    // With initialLock the mutex is taken at once, waiting without limit.
    explicit SingleLock(SimulationMutex& mutex, bool initialLock = false);
    ~SingleLock();
    SingleLock(const SingleLock&) = delete;
    SingleLock& operator=(const SingleLock&) = delete;

    // True when the calling thread holds the mutex through this object
    // afterwards; false on time-out.
    bool Lock(int timeoutMs = kInfinite);
    // False when the calling thread did not acquire through this object.
    bool Unlock();
    // True when the calling thread holds the mutex through this object.
    bool IsLocked() const;
    // Between the steps of a run loop: when another thread waits for the
    // mutex, releases it (the longest waiting thread becomes the owner) and
    // takes it again, waiting at most timeoutMs; otherwise keeps it. True
    // when the calling thread holds the mutex through this object afterwards.
    // `released` tells whether it was let go in between.
    bool YieldToWaiters(int timeoutMs, bool* released = nullptr);
    SimulationMutex& Mutex() const { return mutex_; }

private:
    SimulationMutex& mutex_;
    // Thread that acquired through this object; changed under stateMutex_,
    // read without it where only the calling thread's own id can match.
    std::atomic<std::uint64_t> holder_{0};
    mutable std::mutex stateMutex_;
};

// The process-wide lock of that name, created on first use and never
// destroyed (model threads may still hold it while the process ends).
KVX_PLATFORM_API SimulationMutex& NamedSimulationMutex(const std::string& name);

}  // namespace platform
