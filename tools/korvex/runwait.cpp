#include "tools/korvex/runwait.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/atomicfile.h"
#include "platform/cnumbers.h"
#include "platform/stderrstatus.h"
#include "simulator/experiment/experimentexports.h"
#include "simulator/model/modelexports.h"
#include "simulator/simulatorexports.h"

namespace {

std::atomic<bool> runDone{false};
std::atomic<int> caughtSignal{0};
// Set once the outputs are complete (EndWithStopSignals): a first signal
// then ends the program with its line, written by whichever of the handler
// and the main thread takes endTold first.
std::atomic<bool> ending{false};
std::atomic<bool> endTold{false};
constexpr std::size_t kEndLineRoom = 256;
char endLines[3][kEndLineRoom];
int SignalSlot(int signal) { return signal == SIGINT ? 0 : signal == SIGTERM ? 1 : 2; }
// Written to wake WaitForRun: by the run's end and by a signal.
int wakePipe[2] = {-1, -1};

void Wake()
{
    const char byte = 0;
    if (wakePipe[1] >= 0) (void)!write(wakePipe[1], &byte, 1);
}

// Only sets the flag and wakes the waiting thread (the model's stop takes
// locks, which a handler may not). A second SIGINT or SIGTERM ends the
// program at once; a SIGHUP after the first signal is the same stop (the
// terminal is gone: the kernel and the shell each send one, and nobody is
// left to ask twice).
void OnStopSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    if (!caughtSignal.compare_exchange_strong(none, signal)) {
        if (signal == SIGHUP) {
            errno = savedErrno;
            return;
        }
        // A second signal: the user does not want to wait for the end. No
        // output takes its place; every temporary file goes.
        platform::RemoveAtomicTemporariesNow();
        static const char text[] = "\nkorvex: stopped at once\n";
        (void)!write(STDERR_FILENO, text, sizeof text - 1);
        _exit(128 + signal);
    }
    if (ending.load() && !endTold.exchange(true)) {
        const char* line = endLines[SignalSlot(signal)];
        (void)!write(STDERR_FILENO, line, std::strlen(line));
        _exit(128 + signal);
    }
    Wake();
    errno = savedErrno;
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
    // Without the pipe the wait still looks every 250 ms.
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A signal ignored when the program started stays ignored (nohup, a
    // script's job in the background): whoever started it asked for that.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
            current.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

int CaughtStopSignal() { return caughtSignal.load(); }

const char* StopSignalName(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "a signal";
}

int EndWithStopSignals(int code, const char* words)
{
    // A failed driver ends with its failure, stopped or not.
    if (code != 0) return code;
    // The lines are made before the handler may read them.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::snprintf(endLines[SignalSlot(signal)], kEndLineRoom, "korvex: stopped by %s %s\n", StopSignalName(signal),
                      words);
    ending.store(true);
    const int signal = caughtSignal.load();
    if (!signal || endTold.exchange(true)) return code;
    const char* line = endLines[SignalSlot(signal)];
    (void)!write(STDERR_FILENO, line, std::strlen(line));
    return 128 + signal;
}

namespace {

// The load (or another long call) on a thread of its own; this one asks the
// model to stop it when a signal comes (again and again: a load still
// waiting for the lock may not see the first request). Once asked, the call
// is not waited for: it may take as long again to let go of what it read,
// and the driver ends. A thread that cannot be made (a process out of
// memory) or a call that throws there leaves the call to this thread, which
// then sees a signal only after it.
int CallStoppable(int model, const std::function<int()>& call)
{
    struct Shared {
        std::atomic<bool> ended{false};
        bool threw = false;
        int result = 0;
        std::function<int()> call;
    };
    std::shared_ptr<Shared> shared;
    std::thread worker;
    try {
        shared = std::make_shared<Shared>();
        shared->call = call;
        worker = std::thread([shared] {
            try {
                shared->result = shared->call();
            } catch (...) {
                shared->threw = true;
            }
            shared->ended.store(true);
            Wake();
        });
    } catch (...) {
        return call();
    }
    while (!shared->ended.load()) {
        pollfd wake{wakePipe[0], POLLIN, 0};
        ::poll(&wake, 1, 250);
        char bytes[64];
        while (wakePipe[0] >= 0 && read(wakePipe[0], bytes, sizeof bytes) > 0) {
        }
        if (caughtSignal.load() && !shared->ended.load()) {
            StopSimulation(model);
            worker.detach();
            return 0;
        }
    }
    worker.join();
    return shared->threw ? call() : shared->result;
}

int LoadStoppable(int model, int (*loadFile)(int, const char*), const char* file)
{
    const std::string name = file ? file : "";
    return CallStoppable(model, [model, loadFile, name] { return loadFile(model, name.c_str()); });
}

}  // namespace

int LoadModelStoppable(int model, const char* file) { return LoadStoppable(model, &LoadModel, file); }

int LoadExperimentStoppable(int model, const char* file) { return LoadStoppable(model, &LoadExperiment, file); }

int InitializeSimulatorTimeStoppable(int model, int sim, double start, double finish)
{
    return CallStoppable(model, [sim, start, finish] { return InitializeSimulatorTime(sim, start, finish); });
}

void OnRunDone()
{
    runDone.store(true);
    Wake();
}

void WaitForRun(int model, int sim, bool progress)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begin = Clock::now();
    bool shown = false;
    while (!runDone.load()) {
        pollfd wake{wakePipe[0], POLLIN, 0};
        // A signal interrupts the wait (EINTR) as its byte would end it.
        ::poll(&wake, 1, 250);
        char bytes[64];
        while (wakePipe[0] >= 0 && read(wakePipe[0], bytes, sizeof bytes) > 0) {
        }
        if (runDone.load()) break;
        if (caughtSignal.load()) {
            // Asked again while the run is not yet (or, in an endless run,
            // between two spans no longer) running.
            StopSimulation(model);
            continue;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
        if (progress && elapsed >= 0.5) {
            platform::ShowStderrStatus(ProgressLine(sim, elapsed));
            shown = true;
        }
    }
    if (shown) platform::ClearStderrStatus();
}
