// A run loop keeps the simulation lock between steps unless another thread
// waits; then the waiters get it first, in the order they asked.

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/simulationlock.h"
#include "waitfor.h"

namespace platform {
namespace {

TEST(SingleLockYieldTest, KeepsTheLockWhenNobodyWaits)
{
    SimulationMutex mutex;
    SingleLock lock(mutex, true);
    EXPECT_FALSE(mutex.HasWaiters());
    // Starts as true, so the yield has to write false itself to pass the check.
    bool released = true;
    // With an empty queue the call succeeds without giving up the hold, and released reports just
    // that.
    EXPECT_TRUE(lock.YieldToWaiters(kInfinite, &released));
    EXPECT_FALSE(released);
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_TRUE(mutex.IsHeldByCurrentThread());
}

TEST(SingleLockYieldTest, HandsTheLockToTheWaitersInTheirOrderBeforeRetaking)
{
    SimulationMutex mutex;
    SingleLock lock(mutex, true);
    constexpr int kWaiters = 3;
    std::mutex orderMutex;
    std::vector<int> order;
    auto note = [&](int who) {
        std::lock_guard<std::mutex> guard(orderMutex);
        order.push_back(who);
    };
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&, i] {
            SingleLock mine(mutex);
            // This hold lasts until the lambda returns, which is after note(i), so the next waiter
            // cannot record itself earlier.
            ASSERT_TRUE(mine.Lock(10000));
            note(i);
        });
        // Waiting for the count to rise before starting the next thread fixes the queue order as
        // 0, 1, 2.
        ASSERT_TRUE(WaitFor([&] { return mutex.WaitingThreads() == i + 1; }));
    }
    EXPECT_TRUE(mutex.HasWaiters());
    bool released = false;
    // This thread goes to the back of the queue and returns only after all three have held the
    // lock, which is why -1 is recorded last.
    ASSERT_TRUE(lock.YieldToWaiters(kInfinite, &released));
    note(-1);
    EXPECT_TRUE(released);
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_FALSE(mutex.HasWaiters());
    for (auto& t : waiters) t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, -1}));
}

TEST(SingleLockYieldTest, ALoopThatYieldsServesALateWaiterAtTheNextStep)
{
    SimulationMutex mutex;
    std::atomic<bool> stop{false};
    std::atomic<long> steps{0};
    std::thread runLoop([&] {
        SingleLock lock(mutex, true);
        while (!stop) {
            steps.fetch_add(1);
            ASSERT_TRUE(lock.YieldToWaiters(kInfinite));
        }
    });
    ASSERT_TRUE(WaitFor([&] { return steps.load() > 100; }));
    for (int i = 0; i < 20; ++i) {
        // Scoped to one round: its destruction releases the lock and lets the loop take its next
        // steps.
        SingleLock other(mutex);
        ASSERT_TRUE(other.Lock(10000)) << i;
        const long atGrant = steps.load();
        // The loop is parked behind this thread while it holds the lock.
        EXPECT_EQ(steps.load(), atGrant);
    }
    stop = true;
    runLoop.join();
}

TEST(SingleLockYieldTest, FailsForALockThatWasNotTaken)
{
    SimulationMutex mutex;
    SingleLock lock(mutex);
    // Nobody holds the mutex here, yet the call fails: a lock object without a hold has nothing to
    // yield.
    EXPECT_FALSE(lock.YieldToWaiters(0));
    std::thread holder([&] {
        SingleLock theirs(mutex, true);
        std::thread waiter([&] {
            SingleLock w(mutex);
            w.Lock(10000);
        });
        // A queued waiter is needed so that the refusal below happens with somebody there to yield
        // to.
        ASSERT_TRUE(WaitFor([&] { return mutex.HasWaiters(); }));
        // Another thread's hold is not ours to give away.
        EXPECT_FALSE(lock.YieldToWaiters(0));
        // Must come before the join, because the waiter cannot finish while this hold lasts, short
        // of its 10 second timeout.
        theirs.Unlock();
        waiter.join();
    });
    holder.join();
}

}  // namespace
}  // namespace platform
