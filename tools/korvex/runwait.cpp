#include "tools/korvex/runwait.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>
#include <unistd.h>

#include "platform/cnumbers.h"
#include "simulator/model/modelexports.h"
#include "simulator/simulatorexports.h"

namespace {

std::mutex doneMutex;
std::condition_variable doneSignal;
bool runDone = false;
std::atomic<int> caughtSignal{0};

sigset_t StopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// The signals are taken by sigwait on a thread of their own, so that the
// stop request is made outside any signal handler: the model's stop takes
// locks.
void TakeSignals()
{
    const sigset_t set = StopSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        int none = 0;
        if (!caughtSignal.compare_exchange_strong(none, signal)) {
            // A second signal: the user does not want to wait for the end.
            std::fputs("\nkorvex: stopped at once\n", stderr);
            _exit(128 + signal);
        }
        std::lock_guard<std::mutex> guard(doneMutex);
        doneSignal.notify_all();
    }
}

// "1:05:03", "5:03" or "3 s".
std::string Duration(double seconds)
{
    const long s = std::lround(seconds);
    char text[64];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else if (s >= 60)
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld s", s);
    return text;
}

// One line of progress as the model estimates it: the share of the run's
// time span done, and the time left at the pace so far.
std::string ProgressLine(int sim, double elapsed)
{
    const double* timeCell = GetSimulationTime(sim);
    if (!timeCell) return std::string();
    const double now = *static_cast<const volatile double*>(timeCell);
    const double start = GetStartTime(sim);
    const double finish = GetFinishTime(sim);
    double f = finish != start ? (now - start) / (finish - start) : 0.0;
    if (!(f < 1.0)) f = f >= 1.0 ? 1.0 : 0.0;
    const double remaining = f > 0.0 ? elapsed / f - elapsed : 0.0;
    std::string text = platform::StringFormatC("korvex: %3d%%  time %.6g of %.6g", static_cast<int>(f * 100.0), now,
                                               finish);
    if (f > 0.0 && remaining < 1e7) text += "  " + Duration(remaining) + " left";
    return text;
}

}  // namespace

void CatchStopSignals()
{
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(TakeSignals).detach();
}

int CaughtStopSignal() { return caughtSignal.load(); }

void OnRunDone()
{
    std::lock_guard<std::mutex> guard(doneMutex);
    runDone = true;
    doneSignal.notify_all();
}

void WaitForRun(int model, int sim, bool progress)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begin = Clock::now();
    bool shown = false;
    std::unique_lock<std::mutex> wait(doneMutex);
    while (!runDone) {
        doneSignal.wait_for(wait, std::chrono::milliseconds(250));
        if (runDone) break;
        if (caughtSignal.load()) {
            // Asked again while the run is not yet (or, in an endless run,
            // between two spans no longer) running.
            wait.unlock();
            StopSimulation(model);
            wait.lock();
            continue;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
        if (progress && elapsed >= 0.5) {
            wait.unlock();
            const std::string line = ProgressLine(sim, elapsed);
            std::fprintf(stderr, "\r\033[K%s", line.c_str());
            std::fflush(stderr);
            shown = true;
            wait.lock();
        }
    }
    if (shown) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}
