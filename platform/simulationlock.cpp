/*
 * Grants a recursive mutex in the order of asking and wraps one hold of it in a lock object. A
 * thread that finds another owner queues a record from its own stack and sleeps on that record's
 * condition variable; the owner's last release names the next owner before waking it. SingleLock
 * also notes which thread acquired through it, and its yield is an Unlock followed by a Lock that
 * queues like any other.
 */
#include "platform/simulationlock.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

#include "platform/threads.h"

namespace platform {

SimulationMutex::SimulationMutex() = default;
SimulationMutex::~SimulationMutex() = default;

bool SimulationMutex::Lock(int timeoutMs)
{
    const std::uint64_t me = GetCurrentThreadId();
    std::unique_lock<std::mutex> lock(mutex_);
    if (owner_ == me) {
        ++count_;
        return true;
    }
    // Ownership is handed over on release, so a free lock has no waiters.
    if (owner_ == 0) {
        owner_ = me;
        count_ = 1;
        return true;
    }
    if (timeoutMs == 0) return false;

    Waiter waiter;
    waiter.thread = me;
    waiters_.push_back(&waiter);
    waiting_.store(static_cast<int>(waiters_.size()), std::memory_order_relaxed);
    if (timeoutMs < 0) {
        waiter.wake.wait(lock, [&waiter] { return waiter.granted; });
    } else {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        waiter.wake.wait_until(lock, deadline, [&waiter] { return waiter.granted; });
    }
    // The flag decides, not the clock: a grant that arrives just as the time runs out has already
    // made this thread the owner, and returning false would leave the mutex with an owner that
    // never releases it.
    if (waiter.granted) return true;
    // Unlock takes a record out of the queue before granting it, so an ungranted one is still
    // there. It must go before this stack frame ends.
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &waiter));
    waiting_.store(static_cast<int>(waiters_.size()), std::memory_order_relaxed);
    return false;
}

bool SimulationMutex::Unlock()
{
    const std::uint64_t me = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(mutex_);
    if (owner_ != me || count_ == 0) return false;
    if (--count_ > 0) return true;
    if (waiters_.empty()) {
        owner_ = 0;
        return true;
    }
    // The waiter's record lives on its stack; it cannot leave before it
    // gets mutex_ back, so waking it while holding mutex_ is safe.
    Waiter* next = waiters_.front();
    waiters_.pop_front();
    waiting_.store(static_cast<int>(waiters_.size()), std::memory_order_relaxed);
    // With A as owner and B, C waiting, A's last release makes B the owner with one hold and
    // leaves C queued. If A asks again at once, it lines up behind C.
    owner_ = next->thread;
    count_ = 1;
    next->granted = true;
    next->wake.notify_one();
    return true;
}

bool SimulationMutex::IsHeldByCurrentThread() const
{
    const std::uint64_t me = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(mutex_);
    return owner_ == me;
}

int SimulationMutex::WaitingThreads() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(waiters_.size());
}

SingleLock::SingleLock(SimulationMutex& mutex, bool initialLock) : mutex_(mutex)
{
    if (initialLock) Lock(kInfinite);
}

SingleLock::~SingleLock()
{
    Unlock();
}

bool SingleLock::Lock(int timeoutMs)
{
    const std::uint64_t me = GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (holder_ == me) return true;
    }
    // Waits without stateMutex_, since the holder needs that mutex to release through this same
    // object.
    if (!mutex_.Lock(timeoutMs)) return false;
    std::lock_guard<std::mutex> lock(stateMutex_);
    holder_ = me;
    return true;
}

bool SingleLock::Unlock()
{
    const std::uint64_t me = GetCurrentThreadId();
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (holder_ != me) return false;
        // Cleared before the mutex is let go: afterwards, the next thread to acquire through this
        // object could have its id wiped.
        holder_ = 0;
    }
    return mutex_.Unlock();
}

bool SingleLock::IsLocked() const
{
    const std::uint64_t me = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(stateMutex_);
    return holder_ == me;
}

bool SingleLock::YieldToWaiters(int timeoutMs, bool* released)
{
    if (released) *released = false;
    // Only this thread sets or clears its own id here, so no lock is needed
    // to see whether it holds the mutex.
    if (!mutex_.HasWaiters()) return holder_.load(std::memory_order_relaxed) == GetCurrentThreadId();
    if (!Unlock()) return false;
    if (released) *released = true;
    // False here means that the caller goes on without the mutex.
    return Lock(timeoutMs);
}

SimulationMutex& NamedSimulationMutex(const std::string& name)
{
    // Never destroyed: a model thread may hold a lock while the process ends.
    static std::mutex* registryMutex = new std::mutex;
    static auto* registry = new std::map<std::string, std::unique_ptr<SimulationMutex>>;
    std::lock_guard<std::mutex> lock(*registryMutex);
    std::unique_ptr<SimulationMutex>& slot = (*registry)[name];
    if (!slot) slot = std::make_unique<SimulationMutex>();
    return *slot;
}

}  // namespace platform
