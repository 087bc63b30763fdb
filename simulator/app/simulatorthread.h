#pragma once
// CSimulatorThread: the base of the model threads. Every live one is known
// to the library, so that shut-down can end the threads still running
// before the library's code goes away.

#include "platform/threads.h"

class CSimulatorThread : public platform::UiThread {
public:
    CSimulatorThread();
    ~CSimulatorThread() override;

    // Asks the thread to end.
    virtual void Stop();

protected:
    // Idle model threads sleep until their next message.
    bool OnIdle(long count) override;
    int ExitInstance() override;
};

// Asks every live model thread to end and waits (real ms) until they have;
// false when some still run at the time-out.
bool StopAllSimulatorThreads(int timeoutMs);
// Live model threads (for tests).
int LiveSimulatorThreads();
