#pragma once
// Threads with message queues.
//
// Every thread has a 64-bit id (never reused) and may have one message queue
// holding posted messages in the order they were posted, plus messages that
// other threads send to its windows (see platform/windows.h). A UiThread
// creates its queue when the object is constructed, before its thread runs,
// so posting to it succeeds from the start and fails only once the thread
// has ended. Any other thread gets a queue the first time it needs one
// (creating a window, reading its queue); that queue ends with the thread.
//
// The queue functions without a thread argument work on the calling
// thread's queue.

#include <any>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/export.h"
#include "platform/simulationlock.h"

namespace platform {

using ThreadId = std::uint64_t;  // 0: no thread
using HWND = std::uint64_t;      // window handle, 0: none (platform/windows.h)
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// Message numbers the platform itself generates or reads.
enum : unsigned {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_QUIT = 0x0012,
    WM_TIMER = 0x0113,
    WM_USER = 0x0400,
};

// One message. payload carries an object along with the message (for
// example a text as std::string), so that nothing is leaked when a post
// fails or a queue ends with the message still in it.
struct Message {
    HWND window = 0;  // 0 for a thread message
    unsigned message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::any payload;
};

KVX_PLATFORM_API ThreadId GetCurrentThreadId();

// Posts a thread message (window 0) to a thread's queue; false when the
// thread has no queue or has ended.
KVX_PLATFORM_API bool PostThreadMessage(ThreadId thread, unsigned message, WPARAM wParam,
                                        LPARAM lParam, std::any payload = {});

// Asks the calling thread's message loop to end: once its queue is empty,
// GetMessage answers WM_QUIT with this code.
KVX_PLATFORM_API void PostQuitMessage(int exitCode);

// Gives the calling thread a queue if it has none; its id.
KVX_PLATFORM_API ThreadId EnsureMessageQueue();

// The next posted message of the calling thread, waiting for it; false for
// WM_QUIT (message.wParam holds the exit code). Messages sent to the
// thread's windows by other threads are handled while waiting.
KVX_PLATFORM_API bool GetMessage(Message& message);
// The next posted message without waiting; false when there is none.
// remove false leaves it in the queue (a copy is returned).
KVX_PLATFORM_API bool PeekMessage(Message& message, bool remove);
// Blocks until a posted message or WM_QUIT is in the queue, handling sent
// messages meanwhile. With a time-out (real milliseconds), false when it
// expired first.
KVX_PLATFORM_API void WaitMessage();
KVX_PLATFORM_API bool WaitMessageTimeout(int timeoutMs);
// Dispatches every posted message now in the queue (WM_QUIT stays there);
// how many were dispatched. For threads that are not a UiThread, such as
// the front end's, to serve the windows they own.
KVX_PLATFORM_API int PumpMessages();

enum class ThreadPriority { Normal, BelowNormal };

using ThreadMessageHandler = std::function<void(Message&)>;

// A thread with a message loop. Thread messages are handled by the handler
// registered for their number (others are dropped); window messages go to
// the window's handler.
//
// The object must outlive its thread: join it before destroying it, or let
// it delete itself when its thread ends (SetAutoDelete before Start).
class KVX_PLATFORM_API UiThread {
public:
    UiThread();
    virtual ~UiThread();
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    // Valid from construction; the queue exists already.
    ThreadId Id() const { return id_; }

    // Starts the thread (once); false when started before or the system
    // cannot create it. Below-normal priority is a best effort.
    bool Start(ThreadPriority priority = ThreadPriority::Normal);

    // Handlers may be registered before or after Start, from any thread.
    void OnMessage(unsigned message, ThreadMessageHandler handler);

    bool Post(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0, std::any payload = {});
    // Ends the loop once the queue is empty (as PostQuitMessage).
    bool PostQuit(int exitCode = 0);
    // Called by a handler on this thread: the loop ends as soon as the
    // handler returns, without ExitInstance; exitCode becomes the thread's.
    // False on any other thread.
    bool EndThread(int exitCode);

    // Waits (real milliseconds) for the thread to end; false on time-out,
    // when called on the thread itself, or for a self-deleting thread.
    bool Join(int timeoutMs = kInfinite);
    bool HasEnded() const;
    int ExitCode() const;

    // The object deletes itself when its thread ends; set before Start.
    void SetAutoDelete(bool autoDelete) { autoDelete_ = autoDelete; }

protected:
    // On the new thread, before the loop; false ends the thread at once
    // (after ExitInstance).
    virtual bool InitInstance();
    // Called while the queue is empty, with a count that restarts after
    // each message; true asks to be called again. The default has no idle
    // work: the loop then blocks in GetMessage.
    virtual bool OnIdle(long count);
    // After the loop ends; its result is the exit code. The default gives
    // the code of WM_QUIT.
    virtual int ExitInstance();
    // The message loop; the result is the exit code.
    virtual int Run();
    // Dispatches one message: thread messages to the registered handler,
    // window messages to the window.
    virtual void Dispatch(Message& message);

    int QuitCode() const { return quitCode_; }

private:
    void Main(ThreadPriority priority);
    void Finish(int exitCode);

    const ThreadId id_;
    std::thread thread_;
    bool autoDelete_ = false;

    mutable std::mutex stateMutex_;
    std::condition_variable stateChanged_;
    bool started_ = false;
    bool launched_ = false;
    bool ended_ = false;
    bool joined_ = false;
    int exitCode_ = 0;

    std::mutex handlerMutex_;
    std::map<unsigned, ThreadMessageHandler> handlers_;

    bool endRequested_ = false;  // only touched on the thread itself
    int endCode_ = 0;
    int quitCode_ = 0;
};

// Waits (real milliseconds) for every UiThread started to end, for
// shut-down.
KVX_PLATFORM_API bool WaitForUiThreads(int timeoutMs);

namespace detail {
// Library-internal: the queue machinery that windows and timers use.
// True while the thread has a queue that takes messages.
bool QueueExists(ThreadId thread);
bool PostToThread(ThreadId thread, Message message);
// Runs a sent message on the owner's thread and waits for its result;
// false when the owner has no queue, ends first or the time-out expires.
bool SendToThread(ThreadId thread, Message message, int timeoutMs, LRESULT& result);
}  // namespace detail

}  // namespace platform
