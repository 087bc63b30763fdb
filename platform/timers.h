#pragma once
// The clock and window timers.
//
// Time comes from the installed clock: the steady clock by default, or a
// ManualClock that a test advances. Window timers post WM_TIMER (wParam:
// the timer's id) to their window's owner thread when the clock passes
// their due time; a timer has at most one WM_TIMER waiting, as with the
// system's timers, so a busy owner is not flooded. With a ManualClock the
// messages are posted by Advance itself, before it returns.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/export.h"
#include "platform/threads.h"

namespace platform {

class KVX_PLATFORM_API Clock {
public:
    virtual ~Clock();
    // Milliseconds since an arbitrary start; never goes back.
    virtual std::uint64_t NowMs() = 0;
    virtual void Sleep(unsigned ms) = 0;
    // False for a clock that moves only when told to (timers then wait for
    // it instead of for real time).
    virtual bool RunsByItself() const { return true; }

protected:
    // For clocks that move when told to: lets due timers fire.
    void Advanced();
};

class KVX_PLATFORM_API SteadyClock final : public Clock {
public:
    std::uint64_t NowMs() override;
    void Sleep(unsigned ms) override;
};

// A clock that moves only by Advance. Sleep either moves it by the time
// asked (Advance mode: every sleeping thread moves the shared clock, and
// nothing waits) or waits until other threads have moved it that far
// (Block mode).
class KVX_PLATFORM_API ManualClock final : public Clock {
public:
    enum class SleepMode { Advance, Block };
    explicit ManualClock(std::uint64_t startMs = 0, SleepMode mode = SleepMode::Advance);
    // Uninstalls itself when it is the current clock. No thread may sleep
    // on it any more.
    ~ManualClock() override;

    std::uint64_t NowMs() override;
    void Sleep(unsigned ms) override;
    bool RunsByItself() const override { return false; }

    void Advance(std::uint64_t ms);
    // Threads blocked in Sleep now (Block mode), so that a test can wait
    // for a sleeper before it advances the clock.
    int Sleepers() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable moved_;
    std::uint64_t now_;
    SleepMode mode_;
    int sleepers_ = 0;
};

// Installs a clock (null: the steady clock); returns the previous one, null
// when that was the steady clock. The caller keeps ownership. Running
// timers restart their period on the new clock.
KVX_PLATFORM_API Clock* SetClock(Clock* clock);
KVX_PLATFORM_API Clock& CurrentClock();

// Milliseconds of the current clock, wrapping at 2^32 as the system's
// multimedia time does.
KVX_PLATFORM_API std::uint32_t timeGetTime();
// Sleeps on the current clock.
KVX_PLATFORM_API void Sleep(unsigned ms);

// A procedure that takes a timer's ticks instead of the window's handler;
// it runs on the window's owner thread.
using TimerProc = std::function<void(HWND window, std::uintptr_t id)>;

// Starts or restarts the timer id of a window, due every elapseMs (at
// least 10, as the system clamps it); false when it is not a window. Ticks
// already posted for a timer that has since been killed or restarted are
// dropped when they come up, so a procedure never runs after KillTimer.
KVX_PLATFORM_API bool SetTimer(HWND window, std::uintptr_t id, unsigned elapseMs,
                               TimerProc proc = {});
// False when there is no such timer. Destroying a window kills its timers.
KVX_PLATFORM_API bool KillTimer(HWND window, std::uintptr_t id);

namespace detail {
// Library-internal, for the window registry.
void KillWindowTimers(HWND window);
// True when a WM_TIMER was taken care of here (run by its procedure, or
// dropped as stale); false when it goes to the window's handler.
bool HandleTimerMessage(Message& message);
}  // namespace detail

}  // namespace platform
