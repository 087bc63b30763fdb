/*
 * Swaps the default action of three termination signals for a handler that only notes their
 * arrival, for as long as at least one object of the class lives. The first constructor installs
 * it, and the last destructor restores the default and sends the noted signals again.
 */
#include "platform/deferredsignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kCount = sizeof kSignals / sizeof kSignals[0];

std::mutex deferMutex;
int deferDepth = 0;           // steps under way, under deferMutex
bool installed[kCount] = {};  // our handler replaced the default
// Atomic because the handler can interrupt a thread at nearly any point, where taking deferMutex
// could deadlock.
std::atomic<int> held[kCount];

void Hold(int signal)
{
    for (int i = 0; i < kCount; ++i)
        if (kSignals[i] == signal) held[i].store(1);
}

}  // namespace

DeferredTerminationSignals::DeferredTerminationSignals()
{
    std::lock_guard<std::mutex> lock(deferMutex);
    if (deferDepth++ > 0) return;
    for (int i = 0; i < kCount; ++i) {
        held[i].store(0);
        installed[i] = false;
        struct sigaction current {};
        // A signal that is ignored or has its own handler stays untouched, and installed[i] stays
        // false so the destructor skips it.
        if (::sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO))
            continue;
        struct sigaction hold {};
        hold.sa_handler = Hold;
        sigemptyset(&hold.sa_mask);
        hold.sa_flags = SA_RESTART;
        installed[i] = ::sigaction(kSignals[i], &hold, nullptr) == 0;
    }
}

DeferredTerminationSignals::~DeferredTerminationSignals()
{
    std::lock_guard<std::mutex> lock(deferMutex);
    if (--deferDepth > 0) return;
    for (int i = 0; i < kCount; ++i) {
        if (!installed[i]) continue;
        struct sigaction standard {};
        // The default must be back before the signals are sent again, or Hold would just catch
        // them once more.
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        ::sigaction(kSignals[i], &standard, nullptr);
        installed[i] = false;
    }
    // Delivered now with their default action: the process ends here.
    for (int i = 0; i < kCount; ++i)
        if (held[i].exchange(0)) ::kill(::getpid(), kSignals[i]);
}

}  // namespace platform
