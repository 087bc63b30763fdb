#include "simulator/app/simulatorthread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// Never destroyed: model threads may end while the library's statics go.
struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<CSimulatorThread*> threads;
};

Registry& Threads()
{
    static Registry* registry = new Registry;
    return *registry;
}

}  // namespace

CSimulatorThread::CSimulatorThread()
{
    Registry& r = Threads();
    std::lock_guard<std::mutex> guard(r.mutex);
    r.threads.push_back(this);
}

CSimulatorThread::~CSimulatorThread()
{
    Registry& r = Threads();
    {
        std::lock_guard<std::mutex> guard(r.mutex);
        r.threads.erase(std::remove(r.threads.begin(), r.threads.end(), this), r.threads.end());
    }
    r.changed.notify_all();
}

void CSimulatorThread::Stop() { PostQuit(0); }

bool CSimulatorThread::OnIdle(long count)
{
    UiThread::OnIdle(count);
    return false;
}

int CSimulatorThread::ExitInstance()
{
    UiThread::ExitInstance();
    return 0;
}

bool StopAllSimulatorThreads(int timeoutMs)
{
    Registry& r = Threads();
    std::unique_lock<std::mutex> lock(r.mutex);
    // Under the lock a thread object cannot go away (its destructor waits
    // for the lock). Ending the loop is enough: what a model still holds is
    // the front end's to clear.
    for (CSimulatorThread* t : r.threads) t->PostQuit(0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool running = false;
        for (CSimulatorThread* t : r.threads)
            if (!t->HasEnded()) running = true;
        if (!running) return true;
        // Self-deleting threads signal when they leave; others are polled.
        if (r.changed.wait_for(lock, std::chrono::milliseconds(10)) == std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

int LiveSimulatorThreads()
{
    Registry& r = Threads();
    std::lock_guard<std::mutex> guard(r.mutex);
    int n = 0;
    for (CSimulatorThread* t : r.threads)
        if (!t->HasEnded()) ++n;
    return n;
}
