/*
 * Contends for a recursive mutex from real threads, then checks the scoped lock object built on it
 * and the lookup of mutexes by name. Waiters are queued in a known order by polling
 * WaitingThreads() through WaitFor, so the holder releases only once the other side is really
 * waiting. Ownership belongs to a thread and the owner can nest its holds, so whether the mutex is
 * free to others is probed from a second thread.
 */
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/simulationlock.h"
#include "waitfor.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Tries the lock on another thread (releasing it again when obtained).
bool LockFromOtherThread(SimulationMutex& mutex, int timeoutMs)
{
    // A plain bool is enough, because join() orders the other thread's write before the read
    // below.
    bool obtained = false;
    std::thread other([&] {
        obtained = mutex.Lock(timeoutMs);
        // The release has to happen here, on the thread that took the lock; the caller's thread
        // could not undo this hold.
        if (obtained) mutex.Unlock();
    });
    other.join();
    return obtained;
}

TEST(SimulationMutexTest, ALoopThatRetakesTheLockCannotStarveAWaiter)
{
    // The run loop's pattern: take the lock for one step, release, retake.
    SimulationMutex mutex;
    std::atomic<bool> stop{false};
    std::atomic<long> steps{0};
    std::thread runLoop([&] {
        while (!stop) {
            ASSERT_TRUE(mutex.Lock(kInfinite));
            steps.fetch_add(1);
            mutex.Unlock();
        }
    });
    // The requests below should meet a loop that is already retaking the lock at full speed, not
    // one still starting up.
    ASSERT_TRUE(WaitFor([&] { return steps.load() > 1000; }));

    // Several requests in a row, as a front end issuing commands would.
    int obtained = 0;
    for (int i = 0; i < 20; ++i) {
        if (mutex.Lock(5000)) {
            ++obtained;
            // The count cannot move from here until the Unlock below: steps is only raised under
            // the lock, which this thread now holds.
            long before = steps.load();
            // The loop comes round to the lock and waits there.
            EXPECT_TRUE(WaitFor([&] { return mutex.WaitingThreads() == 1; }));
            EXPECT_EQ(steps.load(), before) << "the loop ran while the waiter held the lock";
            mutex.Unlock();
        }
    }
    // By now the lock is free for the loop, so a pending Lock returns, the loop makes at most its
    // current step and then sees the flag.
    stop = true;
    runLoop.join();
    EXPECT_EQ(obtained, 20);
}

TEST(SimulationMutexTest, ReleaseHandsTheLockToTheWaiterBeforeTheReleaserCanRetake)
{
    SimulationMutex mutex;
    ASSERT_TRUE(mutex.Lock(kInfinite));
    std::atomic<bool> waiterHasIt{false};
    std::atomic<bool> release{false};
    std::thread waiter([&] {
        ASSERT_TRUE(mutex.Lock(5000));
        waiterHasIt = true;
        WaitFor([&] { return release.load(); });
        mutex.Unlock();
    });
    // The waiter must be queued before the release; otherwise there would be nobody to hand the
    // lock to and the Lock(0) below would succeed.
    ASSERT_TRUE(WaitFor([&] { return mutex.WaitingThreads() == 1; }));
    ASSERT_TRUE(mutex.Unlock());
    // The waiter owns it from the release on, whether or not it has run yet.
    EXPECT_FALSE(mutex.IsHeldByCurrentThread());
    // The waiter keeps its hold until release is set, so a try without waiting has to fail here
    // even if that thread has not been scheduled since the handover.
    EXPECT_FALSE(mutex.Lock(0));
    EXPECT_TRUE(WaitFor([&] { return waiterHasIt.load(); }));
    release = true;
    waiter.join();
    // After the join nobody holds or awaits the lock, so a zero timeout is enough to get it.
    EXPECT_TRUE(mutex.Lock(0));
    mutex.Unlock();
}

TEST(SimulationMutexTest, WaitersAreServedInTheOrderTheyAsked)
{
    SimulationMutex mutex;
    ASSERT_TRUE(mutex.Lock(kInfinite));
    constexpr int kWaiters = 5;
    std::mutex orderMutex;
    std::vector<int> order;
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        // The index is captured by value because the loop variable changes while the thread runs;
        // the rest is shared by reference.
        waiters.emplace_back([&, i] {
            // Queue up strictly one after the other.
            WaitFor([&] { return mutex.WaitingThreads() == i; });
            ASSERT_TRUE(mutex.Lock(10000));
            {
                std::lock_guard<std::mutex> lock(orderMutex);
                order.push_back(i);
            }
            mutex.Unlock();
        });
        // The next thread is started only when this one is counted as waiting, so the place in the
        // queue equals the index: thread 2 asks when the count is 2 and raises it to 3.
        ASSERT_TRUE(WaitFor([&] { return mutex.WaitingThreads() == i + 1; }));
    }
    mutex.Unlock();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(mutex.WaitingThreads(), 0);
}

TEST(SimulationMutexTest, IsRecursiveForItsOwner)
{
    SimulationMutex mutex;
    ASSERT_TRUE(mutex.Lock(kInfinite));
    // The owner's second hold needs no waiting, so a zero timeout succeeds. It must be matched by
    // an Unlock of its own.
    ASSERT_TRUE(mutex.Lock(0));
    EXPECT_FALSE(LockFromOtherThread(mutex, 0));
    ASSERT_TRUE(mutex.Unlock());
    EXPECT_TRUE(mutex.IsHeldByCurrentThread());
    // One of two holds is left, and that is enough to keep other threads out.
    EXPECT_FALSE(LockFromOtherThread(mutex, 0));
    ASSERT_TRUE(mutex.Unlock());
    EXPECT_FALSE(mutex.IsHeldByCurrentThread());
    EXPECT_TRUE(LockFromOtherThread(mutex, 0));
}

TEST(SimulationMutexTest, OnlyTheOwnerCanRelease)
{
    SimulationMutex mutex;
    EXPECT_FALSE(mutex.Unlock());
    ASSERT_TRUE(mutex.Lock(kInfinite));
    // Starts as true, so that only the refused call on the other thread can make it false.
    bool released = true;
    std::thread other([&] { released = mutex.Unlock(); });
    other.join();
    EXPECT_FALSE(released);
    EXPECT_TRUE(mutex.IsHeldByCurrentThread());
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_FALSE(mutex.Unlock());
}

TEST(SimulationMutexTest, TimeoutsFailAfterAboutTheTimeAsked)
{
    SimulationMutex mutex;
    ASSERT_TRUE(mutex.Lock(kInfinite));
    for (int timeoutMs : {0, 50, 200}) {
        auto start = Clock::now();
        // This thread holds the lock throughout, so the attempt runs its whole timeout. For 50 the
        // measured time has to lie from 50 to 4049 ms, thread start and join included.
        EXPECT_FALSE(LockFromOtherThread(mutex, timeoutMs)) << timeoutMs;
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        // Generous bounds: never early, and not stuck.
        EXPECT_GE(elapsed.count(), timeoutMs) << timeoutMs;
        EXPECT_LT(elapsed.count(), timeoutMs + 4000) << timeoutMs;
    }
    // Waiters that timed out must have left the queue, or the count would still show them.
    EXPECT_EQ(mutex.WaitingThreads(), 0);
    mutex.Unlock();
}

TEST(SimulationMutexTest, AWaiterThatGaveUpIsSkipped)
{
    SimulationMutex mutex;
    ASSERT_TRUE(mutex.Lock(kInfinite));
    // This returns only after the impatient thread has been joined, so its request is over before
    // the patient one is made.
    EXPECT_FALSE(LockFromOtherThread(mutex, 20));
    std::atomic<bool> obtained{false};
    std::thread patient([&] {
        obtained = mutex.Lock(10000);
        if (obtained) mutex.Unlock();
    });
    // A count of exactly 1 means the patient thread is queued and the one that gave up is no
    // longer counted.
    ASSERT_TRUE(WaitFor([&] { return mutex.WaitingThreads() == 1; }));
    mutex.Unlock();
    patient.join();
    EXPECT_TRUE(obtained);
}

TEST(SingleLockTest, BalancesItsOwnHoldsAndReleasesOnDestruction)
{
    SimulationMutex mutex;
    {
        SingleLock lock(mutex);
        EXPECT_FALSE(lock.IsLocked());
        ASSERT_TRUE(lock.Lock(5000));
        ASSERT_TRUE(lock.Lock(5000));  // no second hold through the same object
        EXPECT_TRUE(lock.IsLocked());
        // One Unlock undoes both Lock calls above, since the second added no hold; the next Unlock
        // therefore fails.
        EXPECT_TRUE(lock.Unlock());
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_FALSE(lock.Unlock());
        EXPECT_TRUE(LockFromOtherThread(mutex, 0));

        // Two lock objects of one thread nest through the recursive mutex.
        SingleLock outer(mutex, true);
        EXPECT_TRUE(outer.IsLocked());
        ASSERT_TRUE(lock.Lock(0));
        // Gives back one of this thread's two holds. The one taken by outer remains, so the other
        // thread is still refused until the block ends.
        lock.Unlock();
        EXPECT_FALSE(LockFromOtherThread(mutex, 0));
    }
    EXPECT_TRUE(LockFromOtherThread(mutex, 0));
}

TEST(SingleLockTest, IsLockedOnlyForTheThreadThatAcquired)
{
    SimulationMutex mutex;
    SingleLock lock(mutex);
    ASSERT_TRUE(lock.Lock(kInfinite));
    bool lockedThere = true;
    bool acquiredThere = true;
    std::thread other([&] {
        lockedThere = lock.IsLocked();
        // The same lock object used from a second thread still has to wait for the mutex, so this
        // times out after 20 ms instead of reporting the first thread's hold as its own.
        acquiredThere = lock.Lock(20);
    });
    other.join();
    EXPECT_FALSE(lockedThere);
    EXPECT_FALSE(acquiredThere);
    EXPECT_TRUE(lock.IsLocked());
}

TEST(NamedSimulationMutexTest, OneLockPerName)
{
    SimulationMutex& global = NamedSimulationMutex(kGlobalSimulationMutexName);
    EXPECT_EQ(&global, &NamedSimulationMutex("GlobalSimulationMutex"));
    EXPECT_NE(&global, &NamedSimulationMutex("another lock"));

    ASSERT_TRUE(global.Lock(kInfinite));
    bool obtained = true;
    // The name is looked up afresh on the other thread and must lead to the mutex held here, so a
    // try without waiting fails.
    std::thread other([&] { obtained = NamedSimulationMutex("GlobalSimulationMutex").Lock(0); });
    other.join();
    EXPECT_FALSE(obtained);
    global.Unlock();
}

}  // namespace
}  // namespace platform
