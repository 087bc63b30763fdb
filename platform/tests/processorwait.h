#pragma once
// The time a thread has waited for a processor while it could run (the
// scheduler's run-queue delay, from /proc). A test that bounds how soon a
// stop is answered counts the seconds on the clock less this wait: on a
// loaded machine the rest is the time other processes had the processors.

#include <fstream>
#include <string>

#include <sys/types.h>
#include <unistd.h>

namespace platform {

// The calling thread's id, for another thread to look at it.
inline pid_t ThisThreadId() { return ::gettid(); }

// Seconds thread tid of this process has waited for a processor so far; 0
// where the system does not say.
inline double QueuedSeconds(pid_t tid = ::gettid())
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    double running = 0.0, waiting = 0.0;
    if (!(in >> running >> waiting)) return 0.0;
    return waiting / 1e9;
}

}  // namespace platform
