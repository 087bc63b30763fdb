/*
 * Tests window timers and the replaceable clock behind them, mostly by moving a manual clock by
 * exact amounts. Advancing the clock makes timers due and queues their ticks; a tick reaches its
 * window procedure or timer procedure only when the window's thread pumps messages. Most tests
 * therefore alternate Advance and Pump and compare the timer ids that came out. The installed
 * clock is shared by the whole program, so tests put back the one they replaced.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/timers.h"
#include "platform/windows.h"
#include "waitfor.h"

namespace platform {
namespace {

// A window of the test's thread that records the ids of its WM_TIMER ticks;
// the tests run on a manual clock.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock goes in before any timer is set, so that due times are counted from 1000.
        previous_ = SetClock(&clock_);
        WindowDesc desc;
        desc.className = "progress";
        desc.proc = [this](Message& m) -> LRESULT {
            if (m.message == WM_TIMER) ticks_.push_back(m.wParam);
            return 0;
        };
        window_ = CreateWindow(desc);
        ASSERT_NE(window_, 0u);
    }
    void TearDown() override
    {
        // The window goes first and its leftover messages are pumped while the fixture still
        // exists, because the window procedure writes to ticks_ through this.
        DestroyWindow(window_);
        PumpMessages();
        SetClock(previous_);
    }
    // The ticks dispatched by pumping now.
    std::vector<WPARAM> Pump()
    {
        // Emptied on each call, so the result holds just the ticks delivered by this pump.
        ticks_.clear();
        PumpMessages();
        return ticks_;
    }

    ManualClock clock_{1000};
    Clock* previous_ = nullptr;
    HWND window_ = 0;
    std::vector<WPARAM> ticks_;
};

using Ticks = std::vector<WPARAM>;

TEST_F(TimerTest, FiresWhenTheClockPassesTheDueTime)
{
    // Due at 1250: silent at 1249, fires at 1250 and again at 1500. At 1600 nothing comes, as the
    // next tick is due at 1750.
    ASSERT_TRUE(SetTimer(window_, 7, 250));
    clock_.Advance(249);
    EXPECT_EQ(Pump(), Ticks{});
    clock_.Advance(1);
    EXPECT_EQ(Pump(), Ticks{7});
    clock_.Advance(250);
    EXPECT_EQ(Pump(), Ticks{7});
    clock_.Advance(100);
    EXPECT_EQ(Pump(), Ticks{});
}

TEST_F(TimerTest, TimersOfOneWindowKeepTheirOwnPeriods)
{
    ASSERT_TRUE(SetTimer(window_, 1, 100));
    ASSERT_TRUE(SetTimer(window_, 2, 300));
    Ticks all;
    // Timer 1 is due in each of the six steps, timer 2 only in the third and sixth, where both are
    // due and timer 1 comes first.
    for (int i = 0; i < 6; ++i) {
        clock_.Advance(100);
        for (WPARAM id : Pump()) all.push_back(id);
    }
    EXPECT_EQ(all, (Ticks{1, 1, 1, 2, 1, 1, 1, 2}));
}

TEST_F(TimerTest, ALateTimerFiresOnceAndWaitingTicksDoNotPileUp)
{
    ASSERT_TRUE(SetTimer(window_, 3, 100));
    clock_.Advance(1000);  // ten periods at once
    clock_.Advance(100);   // the first tick is still waiting
    EXPECT_EQ(Pump(), Ticks{3});
    // The clock stood at 2100, so the next tick is due at 2200: nothing at 2199, one tick at 2200.
    // The missed periods are not made up for.
    clock_.Advance(99);
    EXPECT_EQ(Pump(), Ticks{});
    clock_.Advance(1);
    EXPECT_EQ(Pump(), Ticks{3});
}

TEST_F(TimerTest, KilledTimersStopAndTheirWaitingTickIsDropped)
{
    ASSERT_TRUE(SetTimer(window_, 4, 100));
    clock_.Advance(100);  // a tick is queued
    EXPECT_TRUE(KillTimer(window_, 4));
    EXPECT_FALSE(KillTimer(window_, 4));
    EXPECT_EQ(Pump(), Ticks{});
    clock_.Advance(500);
    EXPECT_EQ(Pump(), Ticks{});
}

TEST_F(TimerTest, RestartingATimerStartsItsPeriodAnew)
{
    ASSERT_TRUE(SetTimer(window_, 5, 100));
    clock_.Advance(80);
    // Setting the same id again replaces the timer. It was due at 1100 and is now due at 1180, so
    // the pump at 1160 finds nothing.
    ASSERT_TRUE(SetTimer(window_, 5, 100));
    clock_.Advance(80);
    EXPECT_EQ(Pump(), Ticks{});
    clock_.Advance(20);
    EXPECT_EQ(Pump(), Ticks{5});
}

TEST_F(TimerTest, ATimerProcedureTakesTheTicksInsteadOfTheHandler)
{
    // The progress indicator's pattern: the model's address is the id.
    int model = 0;
    std::vector<std::pair<HWND, std::uintptr_t>> calls;
    // Timer ids are as wide as a pointer, so the address survives the round trip unchanged.
    auto id = reinterpret_cast<std::uintptr_t>(&model);
    ASSERT_TRUE(SetTimer(window_, id, 250, [&calls](HWND w, std::uintptr_t i) {
        calls.emplace_back(w, i);
    }));
    clock_.Advance(250);
    // Pumping runs the timer procedure on this thread, so calls needs no lock, and the window's
    // own handler sees no tick.
    EXPECT_EQ(Pump(), Ticks{});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, window_);
    EXPECT_EQ(calls[0].second, id);
    clock_.Advance(250);
    // The second tick is already due but not yet pumped, and killing the timer must take it back.
    ASSERT_TRUE(KillTimer(window_, id));
    Pump();
    EXPECT_EQ(calls.size(), 1u);  // never after KillTimer
}

TEST_F(TimerTest, ShortPeriodsAreClampedAndWindowsMustExist)
{
    ASSERT_TRUE(SetTimer(window_, 6, 0));
    // A period of 0 is treated as 10 ms: nothing after 9, a tick after 10.
    clock_.Advance(9);
    EXPECT_EQ(Pump(), Ticks{});
    clock_.Advance(1);
    EXPECT_EQ(Pump(), Ticks{6});
    EXPECT_FALSE(SetTimer(0, 1, 100));
    EXPECT_FALSE(SetTimer(window_ + 1000000, 1, 100));
}

TEST_F(TimerTest, DestroyingTheWindowKillsItsTimers)
{
    WindowDesc desc;
    HWND other = CreateWindow(desc);
    ASSERT_TRUE(SetTimer(other, 1, 100));
    ASSERT_TRUE(DestroyWindow(other));
    // Fails because the timer has already gone with its window.
    EXPECT_FALSE(KillTimer(other, 1));
    clock_.Advance(100);
    EXPECT_EQ(Pump(), Ticks{});
}

TEST_F(TimerTest, TicksReachAWindowOfAnotherThread)
{
    UiThread owner;
    std::atomic<int> ticksThere{0};
    std::atomic<ThreadId> tickedOn{0};
    // The window has to be created inside a handler on the owner's thread, so that its ticks are
    // delivered there.
    owner.OnMessage(WM_USER, [&](Message& m) {
        WindowDesc desc;
        desc.proc = [&](Message& t) -> LRESULT {
            if (t.message == WM_TIMER) {
                // Stored before the count is raised, so a test that sees a count of 1 also sees
                // the right thread id.
                tickedOn = GetCurrentThreadId();
                ++ticksThere;
            }
            return 0;
        };
        // The promise travels in a shared_ptr because std::any holds only copyable values and a
        // promise can only be moved. The cast must name exactly the type that was posted.
        std::any_cast<std::shared_ptr<std::promise<HWND>>&>(m.payload)->set_value(CreateWindow(desc));
    });
    ASSERT_TRUE(owner.Start());
    auto request = std::make_shared<std::promise<HWND>>();
    auto created = request->get_future();
    owner.Post(WM_USER, 0, 0, request);
    // Waits until the owner's thread has created the window and passed its handle back.
    HWND remote = created.get();
    ASSERT_TRUE(SetTimer(remote, 9, 500));
    clock_.Advance(500);
    EXPECT_TRUE(WaitFor([&] { return ticksThere.load() == 1; }));
    EXPECT_EQ(tickedOn.load(), owner.Id());
    owner.PostQuit();
    ASSERT_TRUE(owner.Join(10000));
    EXPECT_FALSE(KillTimer(remote, 9));  // went with the thread's windows
}

TEST_F(TimerTest, TheClockGivesTimeAndSleep)
{
    EXPECT_EQ(CurrentClock().NowMs(), 1000u);
    EXPECT_EQ(timeGetTime(), 1000u);
    Sleep(100);  // advance mode: sleeping moves the clock
    EXPECT_EQ(timeGetTime(), 1100u);
    // The 64-bit time grows by 2^32, which leaves its low 32 bits at 1100.
    clock_.Advance(std::uint64_t{1} << 32);
    EXPECT_EQ(timeGetTime(), 1100u);  // wraps as a 32-bit count
}

TEST(ManualClockTest, BlockingSleepWaitsForTheClockToBeMoved)
{
    // In this mode Sleep does not move the clock itself but waits for Advance. The sleep of 500
    // from time 0 must last through 499 and end at 500.
    ManualClock clock(0, ManualClock::SleepMode::Block);
    Clock* previous = SetClock(&clock);
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        Sleep(500);
        woke = true;
    });
    // The sleeper must be registered before the clock moves, or its 500 ms would be counted from a
    // later time.
    ASSERT_TRUE(WaitFor([&] { return clock.Sleepers() == 1; }));
    clock.Advance(499);
    // Staying asleep leaves no trace to wait for; the pause gives a wrong
    // wake-up the time to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woke.load());
    clock.Advance(1);
    sleeper.join();
    EXPECT_TRUE(woke.load());
    EXPECT_EQ(clock.Sleepers(), 0);
    SetClock(previous);
}

TEST(ManualClockTest, ADestroyedClockUninstallsItself)
{
    {
        ManualClock clock(5);
        SetClock(&clock);
        EXPECT_EQ(&CurrentClock(), &clock);
    }
    // With the manual clock gone, the current clock is the real one again and not a pointer to the
    // destroyed object.
    EXPECT_NE(dynamic_cast<SteadyClock*>(&CurrentClock()), nullptr);
}

TEST(RealClockTimerTest, FiresByRealTime)
{
    // Selects the real clock. The null result also shows that no earlier test left a clock of its
    // own installed.
    ASSERT_EQ(SetClock(nullptr), nullptr);
    int ticks = 0;
    WindowDesc desc;
    desc.proc = [&ticks](Message& m) -> LRESULT {
        if (m.message == WM_TIMER) ++ticks;
        return 0;
    };
    HWND w = CreateWindow(desc);
    ASSERT_TRUE(SetTimer(w, 1, 20));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The ticks are dispatched on this thread by PumpMessages, so a plain int will do. The
    // deadline keeps a timer that does not fire from hanging the test, and each wait lasts at most
    // about 50 ms before the time is checked again.
    while (ticks < 2 && std::chrono::steady_clock::now() < deadline) {
        WaitMessageTimeout(50);
        PumpMessages();
    }
    EXPECT_GE(ticks, 2);
    DestroyWindow(w);
}

}  // namespace
}  // namespace platform
