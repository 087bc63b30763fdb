#include "platform/timers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/windows.h"

namespace platform {

namespace {

// The system never lets a timer run faster than this.
constexpr unsigned kMinimumElapseMs = 10;

std::atomic<Clock*> installedClock{nullptr};

SteadyClock& DefaultClock()
{
    static SteadyClock* clock = new SteadyClock;
    return *clock;
}

struct Timer {
    HWND window = 0;
    std::uintptr_t id = 0;
    unsigned periodMs = 0;
    std::uint64_t dueMs = 0;
    std::shared_ptr<const TimerProc> proc;
    bool pending = false;  // a WM_TIMER of this timer waits in the queue
};

// Travels with a posted WM_TIMER; when the message is gone (handled or
// dropped) the timer may post again.
struct TimerTicket {
    std::uint64_t serial = 0;
    ~TimerTicket();
};

// Set when the service is destroyed at exit, so that tickets still queued
// somewhere leave it alone.
std::atomic<bool> serviceGone{false};

class TimerService {
public:
    ~TimerService()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            changed_.notify_all();
        }
        if (worker_.joinable()) worker_.join();
        serviceGone = true;
    }

    bool Set(HWND window, std::uintptr_t id, unsigned elapseMs, TimerProc proc)
    {
        if (!IsWindow(window)) return false;
        if (elapseMs < kMinimumElapseMs) elapseMs = kMinimumElapseMs;
        std::shared_ptr<const TimerProc> shared;
        if (proc) shared = std::make_shared<const TimerProc>(std::move(proc));
        std::lock_guard<std::mutex> lock(mutex_);
        EraseLocked(window, id);
        Timer t;
        t.window = window;
        t.id = id;
        t.periodMs = elapseMs;
        t.dueMs = CurrentClock().NowMs() + elapseMs;
        t.proc = std::move(shared);
        timers_.emplace(nextSerial_++, std::move(t));
        if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
        changed_.notify_all();
        return true;
    }

    bool Kill(HWND window, std::uintptr_t id)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bool found = EraseLocked(window, id);
        changed_.notify_all();
        return found;
    }

    void KillAll(HWND window)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = timers_.begin(); it != timers_.end();) {
            if (it->second.window == window)
                it = timers_.erase(it);
            else
                ++it;
        }
    }

    void ClearPending(std::uint64_t serial)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = timers_.find(serial);
        if (it != timers_.end()) it->second.pending = false;
    }

    // Whether the timer of that serial still exists, and its procedure.
    bool Lookup(std::uint64_t serial, std::shared_ptr<const TimerProc>& proc)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = timers_.find(serial);
        if (it == timers_.end()) return false;
        proc = it->second.proc;
        return true;
    }

    // Posts WM_TIMER for every timer whose due time has passed.
    void FireDue()
    {
        struct Tick {
            HWND window;
            std::uintptr_t id;
            std::uint64_t serial;
        };
        std::vector<Tick> ticks;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const std::uint64_t now = CurrentClock().NowMs();
            for (auto& [serial, t] : timers_) {
                if (t.dueMs > now) continue;
                // A late timer fires once and starts its period anew, as
                // the system's timers do; it does not catch up.
                t.dueMs = now + t.periodMs;
                if (t.pending) continue;
                ticks.push_back({t.window, t.id, serial});
                t.pending = true;
            }
        }
        // Posted outside the lock: a failed post frees its ticket, whose
        // destructor takes the lock.
        for (const Tick& tick : ticks) {
            try {
                auto ticket = std::make_shared<TimerTicket>();
                ticket->serial = tick.serial;
                if (!PostMessage(tick.window, WM_TIMER, tick.id, 0, std::move(ticket))) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    timers_.erase(tick.serial);  // the window has gone
                }
            } catch (const std::exception&) {
                ClearPending(tick.serial);  // no memory for the tick: it fires at its next period
            }
        }
    }

    // After a change of clock every timer restarts its period.
    void Rebase()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::uint64_t now = CurrentClock().NowMs();
        for (auto& [serial, t] : timers_) t.dueMs = now + t.periodMs;
        changed_.notify_all();
    }

private:
    bool EraseLocked(HWND window, std::uintptr_t id)
    {
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.window == window && it->second.id == id) {
                timers_.erase(it);
                return true;
            }
        }
        return false;
    }

    // Fires timers by real time while the clock runs by itself; a clock
    // moved by hand fires them from Advance instead.
    void Work()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            Clock& clock = CurrentClock();
            if (timers_.empty() || !clock.RunsByItself()) {
                changed_.wait(lock);
                continue;
            }
            const std::uint64_t now = clock.NowMs();
            std::uint64_t next = UINT64_MAX;
            for (auto& [serial, t] : timers_) next = std::min(next, t.dueMs);
            if (next <= now) {
                lock.unlock();
                try {
                    FireDue();
                } catch (const std::exception&) {
                    // No memory to gather the due timers: they fire at the next period.
                }
                lock.lock();
                continue;
            }
            changed_.wait_for(lock, std::chrono::milliseconds(next - now));
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, Timer> timers_;  // by serial, which is never reused
    std::uint64_t nextSerial_ = 1;
    std::thread worker_;
    bool stop_ = false;
};

TimerService& Service()
{
    static TimerService service;
    return service;
}

TimerTicket::~TimerTicket()
{
    if (!serviceGone) Service().ClearPending(serial);
}

}  // namespace

Clock::~Clock() = default;

void Clock::Advanced()
{
    if (!serviceGone && &CurrentClock() == this) Service().FireDue();
}

std::uint64_t SteadyClock::NowMs()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SteadyClock::Sleep(unsigned ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

ManualClock::ManualClock(std::uint64_t startMs, SleepMode mode) : now_(startMs), mode_(mode) {}

ManualClock::~ManualClock()
{
    Clock* self = this;
    if (installedClock.load() == self) SetClock(nullptr);
}

std::uint64_t ManualClock::NowMs()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

void ManualClock::Sleep(unsigned ms)
{
    if (mode_ == SleepMode::Advance) {
        Advance(ms);
        std::this_thread::yield();
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    const std::uint64_t wake = now_ + ms;
    ++sleepers_;
    moved_.wait(lock, [this, wake] { return now_ >= wake; });
    --sleepers_;
}

void ManualClock::Advance(std::uint64_t ms)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        now_ += ms;
        moved_.notify_all();
    }
    Advanced();
}

int ManualClock::Sleepers() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sleepers_;
}

Clock* SetClock(Clock* clock)
{
    Clock* previous = installedClock.exchange(clock);
    if (!serviceGone) Service().Rebase();
    return previous;
}

Clock& CurrentClock()
{
    Clock* clock = installedClock.load();
    return clock ? *clock : DefaultClock();
}

std::uint32_t timeGetTime()
{
    return static_cast<std::uint32_t>(CurrentClock().NowMs());
}

void Sleep(unsigned ms)
{
    CurrentClock().Sleep(ms);
}

bool SetTimer(HWND window, std::uintptr_t id, unsigned elapseMs, TimerProc proc)
{
    return Service().Set(window, id, elapseMs, std::move(proc));
}

bool KillTimer(HWND window, std::uintptr_t id)
{
    return Service().Kill(window, id);
}

namespace detail {

void KillWindowTimers(HWND window)
{
    Service().KillAll(window);
}

bool HandleTimerMessage(Message& message)
{
    auto* ticket = std::any_cast<std::shared_ptr<TimerTicket>>(&message.payload);
    if (!ticket || !*ticket) return false;  // posted by someone else: the handler's
    std::shared_ptr<const TimerProc> proc;
    if (!Service().Lookup((*ticket)->serial, proc)) return true;  // stale tick
    if (!proc) return false;
    (*proc)(message.window, message.wParam);
    return true;
}

}  // namespace detail

}  // namespace platform
