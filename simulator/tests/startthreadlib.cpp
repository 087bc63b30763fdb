// A library whose start-up starts a platform thread and waits for it to
// answer, while the loader holds its lock. The project's own libraries never
// wait at load, but the platform's threads must not need that lock to run:
// a plug-in or a front end may do this. Loaded by the run-time loading test.

#include <chrono>
#include <future>

#include "platform/threads.h"

namespace {

class AnsweringThread : public platform::UiThread {
public:
    std::promise<void> answered;

protected:
    bool InitInstance() override
    {
        // The thread's first use of its own state: its id and its queue.
        platform::EnsureMessageQueue();
        answered.set_value();
        return false;
    }
};

int answeredDuringLoad = 0;
AnsweringThread* thread = nullptr;

struct StartUp {
    StartUp()
    {
        thread = new AnsweringThread;
        std::future<void> answer = thread->answered.get_future();
        if (!thread->Start()) return;
        // Bounded, so that a thread that cannot run fails the check instead
        // of hanging the load.
        answeredDuringLoad = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready ? 1 : 0;
    }
    ~StartUp()
    {
        // By now the loader's lock has been free: a late thread has ended.
        thread->Join();
        delete thread;
    }
};

StartUp startUp;

}  // namespace

extern "C" __attribute__((visibility("default"))) int ThreadAnsweredDuringLoad() { return answeredDuringLoad; }
