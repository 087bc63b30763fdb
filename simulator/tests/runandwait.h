#pragma once
// A model's run started through the exports and waited for until its
// completion callback reports the end, for the tests and benchmarks that go
// on once a run has ended (no test framework needed).

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "simulator/model/modelexports.h"

namespace runandwait {

struct Ends {
    std::mutex mutex;
    std::condition_variable signal;
    int count = 0;
};

// The runs of the process that have reported their end.
inline Ends& RunEnds()
{
    static Ends ends;
    return ends;
}

// The completion callback: counts the end and wakes the waiters.
inline void OnRunDone()
{
    Ends& ends = RunEnds();
    std::lock_guard<std::mutex> guard(ends.mutex);
    ++ends.count;
    ends.signal.notify_all();
}

// Starts a run of the model and waits for its end; false when the run was
// refused or had not ended within `limit`.
inline bool RunAndWait(int model, std::chrono::seconds limit)
{
    Ends& ends = RunEnds();
    std::unique_lock<std::mutex> wait(ends.mutex);
    const int before = ends.count;
    wait.unlock();
    if (StartSimulation(model, &OnRunDone) != 1) return false;
    wait.lock();
    return ends.signal.wait_for(wait, limit, [&] { return ends.count > before; });
}

}  // namespace runandwait
