#include "platform/threads.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <deque>
#include <exception>
#include <optional>
#include <unordered_map>

#include "platform/trace.h"
#include "platform/windows.h"

namespace platform {

namespace {

// A handler that threw is traced and its message dropped; a trace that
// finds no memory either is dropped too, so that the thread goes on.
void TraceHandlerFailure(const char* kind, unsigned message, const char* what) noexcept
{
    try {
        TraceFormat("%s %#x: %s", kind, message, what);
    } catch (...) {
    }
}

struct SentItem;

struct Queue {
    explicit Queue(ThreadId owner) : id(owner) {}
    const ThreadId id;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Message> posted;
    std::deque<std::shared_ptr<SentItem>> sent;
    bool quit = false;
    int quitCode = 0;
    bool closed = false;
};

// A message sent from another thread. done, failed and result are guarded
// by the sender's queue, whose condition the sender waits on.
struct SentItem {
    Message message;
    std::shared_ptr<Queue> reply;
    bool done = false;
    bool failed = false;
    LRESULT result = 0;
};

struct QueueRegistry {
    std::mutex mutex;
    std::unordered_map<ThreadId, std::shared_ptr<Queue>> queues;
};

// Never destroyed: threads may still post while the process ends.
QueueRegistry& Registry()
{
    static QueueRegistry* registry = new QueueRegistry;
    return *registry;
}

std::atomic<ThreadId> nextThreadId{1};

std::shared_ptr<Queue> Lookup(ThreadId thread)
{
    QueueRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.queues.find(thread);
    return it == r.queues.end() ? nullptr : it->second;
}

std::shared_ptr<Queue> CreateQueue(ThreadId thread)
{
    auto queue = std::make_shared<Queue>(thread);
    QueueRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.queues[thread] = queue;
    return queue;
}

void Complete(const std::shared_ptr<SentItem>& item, LRESULT result, bool failed)
{
    std::lock_guard<std::mutex> lock(item->reply->mutex);
    item->done = true;
    item->failed = failed;
    item->result = result;
    item->reply->changed.notify_all();
}

// Posting fails from now on; what is still queued is dropped (freed outside
// the queue's lock, since a payload's destructor may take other locks) and
// waiting senders are told. Taken one by one, so that closing needs no
// memory: a thread may end because memory ran out.
void CloseQueue(const std::shared_ptr<Queue>& queue)
{
    if (!queue) return;
    {
        QueueRegistry& r = Registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.queues.find(queue->id);
        if (it != r.queues.end() && it->second == queue) r.queues.erase(it);
    }
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->closed = true;
        queue->quit = true;
        queue->changed.notify_all();
    }
    for (;;) {
        std::optional<Message> dropped;
        std::shared_ptr<SentItem> unanswered;
        {
            std::lock_guard<std::mutex> lock(queue->mutex);
            if (!queue->posted.empty()) {
                dropped.emplace(std::move(queue->posted.front()));
                queue->posted.pop_front();
            } else if (!queue->sent.empty()) {
                unanswered = std::move(queue->sent.front());
                queue->sent.pop_front();
            } else {
                break;
            }
        }
        if (unanswered) Complete(unanswered, 0, true);
    }
}

struct ThreadState {
    ThreadId id = 0;
    std::shared_ptr<Queue> queue;
    bool ownsQueue = false;  // a plain thread's queue ends with the thread
};

// The calling thread's state, made on first use and ended with the thread by
// a thread-specific key. Not a thread_local object with a destructor: the
// first use of such an object registers that destructor under the loader's
// lock, so a thread started while a library loads would block on it, and
// whoever waits for that thread there would wait for ever.
thread_local ThreadState* currentThread = nullptr;

void EndThreadState(void* value)
{
    auto* state = static_cast<ThreadState*>(value);
    // The thread's windows may still ask for the thread's id and queue.
    currentThread = state;
    if (state->ownsQueue) {
        detail::DestroyThreadWindows(state->id, false);
        CloseQueue(state->queue);
    }
    currentThread = nullptr;
    delete state;
}

struct StateKey {
    pthread_key_t key{};
    bool made = ::pthread_key_create(&key, EndThreadState) == 0;
    // Threads that outlive the library leave their state behind rather
    // than call into unmapped code when they end.
    ~StateKey()
    {
        if (made) ::pthread_key_delete(key);
    }
};

StateKey stateKey;

ThreadState& CurrentState()
{
    if (!currentThread) {
        currentThread = new ThreadState;
        if (stateKey.made) ::pthread_setspecific(stateKey.key, currentThread);
    }
    return *currentThread;
}

std::shared_ptr<Queue> CurrentQueue(bool create)
{
    ThreadState& state = CurrentState();
    if (!state.queue && create) {
        state.queue = CreateQueue(GetCurrentThreadId());
        state.ownsQueue = true;
    }
    return state.queue;
}

// Runs one message sent by another thread, with the queue's lock released
// meanwhile; false when none is waiting.
bool HandleOneSent(Queue& queue, std::unique_lock<std::mutex>& lock)
{
    if (queue.sent.empty()) return false;
    std::shared_ptr<SentItem> item = std::move(queue.sent.front());
    queue.sent.pop_front();
    lock.unlock();
    LRESULT result = 0;
    try {
        result = DispatchMessage(item->message);
    } catch (const std::exception& e) {
        TraceHandlerFailure("sent message", item->message.message, e.what());
    }
    Complete(item, result, false);
    item.reset();
    lock.lock();
    return true;
}

bool HasPosted(const Queue& queue)
{
    return !queue.posted.empty() || queue.quit;
}

// Waits for a posted message or WM_QUIT, handling sent messages; false when
// the deadline passed first (no deadline when null).
bool WaitPosted(Queue& queue, std::unique_lock<std::mutex>& lock,
                const std::chrono::steady_clock::time_point* deadline)
{
    for (;;) {
        if (HandleOneSent(queue, lock)) continue;
        if (HasPosted(queue)) return true;
        if (!deadline) {
            queue.changed.wait(lock);
        } else if (queue.changed.wait_until(lock, *deadline) == std::cv_status::timeout) {
            while (HandleOneSent(queue, lock)) {
            }
            return HasPosted(queue);
        }
    }
}

// Takes the next posted message; a queued WM_QUIT or the quit request
// counts only when takeQuit is set.
bool TakePosted(Queue& queue, Message& message, bool takeQuit)
{
    if (!queue.posted.empty()) {
        if (queue.posted.front().message == WM_QUIT && !takeQuit) return false;
        message = std::move(queue.posted.front());
        queue.posted.pop_front();
        return true;
    }
    if (queue.quit && takeQuit) {
        // A closed queue keeps answering WM_QUIT.
        if (!queue.closed) queue.quit = false;
        message = Message{};
        message.message = WM_QUIT;
        message.wParam = static_cast<WPARAM>(static_cast<LPARAM>(queue.quitCode));
        return true;
    }
    return false;
}

struct RunningThreads {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

RunningThreads& Running()
{
    static RunningThreads* running = new RunningThreads;
    return *running;
}

}  // namespace

ThreadId GetCurrentThreadId()
{
    ThreadState& state = CurrentState();
    if (state.id == 0) state.id = nextThreadId.fetch_add(1);
    return state.id;
}

bool PostThreadMessage(ThreadId thread, unsigned message, WPARAM wParam, LPARAM lParam,
                       std::any payload)
{
    Message m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.payload = std::move(payload);
    return detail::PostToThread(thread, std::move(m));
}

void PostQuitMessage(int exitCode)
{
    std::shared_ptr<Queue> queue = CurrentQueue(true);
    std::lock_guard<std::mutex> lock(queue->mutex);
    if (queue->closed) return;
    queue->quit = true;
    queue->quitCode = exitCode;
    queue->changed.notify_all();
}

ThreadId EnsureMessageQueue()
{
    CurrentQueue(true);
    return GetCurrentThreadId();
}

bool GetMessage(Message& message)
{
    message = Message{};
    std::shared_ptr<Queue> queue = CurrentQueue(true);
    std::unique_lock<std::mutex> lock(queue->mutex);
    WaitPosted(*queue, lock, nullptr);
    TakePosted(*queue, message, true);
    return message.message != WM_QUIT;
}

bool PeekMessage(Message& message, bool remove)
{
    message = Message{};
    std::shared_ptr<Queue> queue = CurrentQueue(true);
    std::unique_lock<std::mutex> lock(queue->mutex);
    while (HandleOneSent(*queue, lock)) {
    }
    if (remove) return TakePosted(*queue, message, true);
    if (!queue->posted.empty()) {
        message = queue->posted.front();
        return true;
    }
    if (queue->quit) {
        message.message = WM_QUIT;
        message.wParam = static_cast<WPARAM>(static_cast<LPARAM>(queue->quitCode));
        return true;
    }
    return false;
}

void WaitMessage()
{
    std::shared_ptr<Queue> queue = CurrentQueue(true);
    std::unique_lock<std::mutex> lock(queue->mutex);
    WaitPosted(*queue, lock, nullptr);
}

bool WaitMessageTimeout(int timeoutMs)
{
    if (timeoutMs < 0) {
        WaitMessage();
        return true;
    }
    std::shared_ptr<Queue> queue = CurrentQueue(true);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(queue->mutex);
    return WaitPosted(*queue, lock, &deadline);
}

int PumpMessages()
{
    std::shared_ptr<Queue> queue = CurrentQueue(true);
    std::size_t pending;
    {
        std::unique_lock<std::mutex> lock(queue->mutex);
        while (HandleOneSent(*queue, lock)) {
        }
        pending = queue->posted.size();
    }
    // Only what was queued on entry, so a handler that posts to its own
    // window cannot keep the pump going for ever.
    int dispatched = 0;
    for (std::size_t i = 0; i < pending; ++i) {
        Message message;
        {
            std::unique_lock<std::mutex> lock(queue->mutex);
            while (HandleOneSent(*queue, lock)) {
            }
            if (!TakePosted(*queue, message, false)) break;
        }
        DispatchMessage(message);
        ++dispatched;
    }
    return dispatched;
}

namespace detail {

bool QueueExists(ThreadId thread)
{
    return Lookup(thread) != nullptr;
}

bool PostToThread(ThreadId thread, Message message)
{
    std::shared_ptr<Queue> queue = Lookup(thread);
    if (!queue) return false;
    std::lock_guard<std::mutex> lock(queue->mutex);
    if (queue->closed) return false;
    queue->posted.push_back(std::move(message));
    queue->changed.notify_all();
    return true;
}

bool SendToThread(ThreadId thread, Message message, int timeoutMs, LRESULT& result)
{
    result = 0;
    if (thread == GetCurrentThreadId()) {
        result = DispatchMessage(message);
        return true;
    }
    std::shared_ptr<Queue> target = Lookup(thread);
    if (!target) return false;
    auto item = std::make_shared<SentItem>();
    item->message = std::move(message);
    item->reply = CurrentQueue(true);
    {
        std::lock_guard<std::mutex> lock(target->mutex);
        if (target->closed) return false;
        target->sent.push_back(item);
        target->changed.notify_all();
    }
    Queue& self = *item->reply;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(self.mutex);
    while (!item->done) {
        if (HandleOneSent(self, lock)) continue;
        if (timeoutMs < 0) {
            self.changed.wait(lock);
            continue;
        }
        if (self.changed.wait_until(lock, deadline) != std::cv_status::timeout || item->done)
            continue;
        // Withdraw it when it has not started; one that runs now is left
        // to finish on its own.
        lock.unlock();
        {
            std::lock_guard<std::mutex> targetLock(target->mutex);
            auto it = std::find(target->sent.begin(), target->sent.end(), item);
            if (it != target->sent.end()) target->sent.erase(it);
        }
        lock.lock();
        if (!item->done) return false;
    }
    result = item->result;
    return !item->failed;
}

}  // namespace detail

UiThread::UiThread() : id_(nextThreadId.fetch_add(1))
{
    CreateQueue(id_);
}

UiThread::~UiThread()
{
    bool onItself;
    bool mustJoin;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        onItself = GetCurrentThreadId() == id_;
        mustJoin = started_ && !joined_ && !onItself;
    }
    if (mustJoin) {
        // Too late for overridden members; owners are meant to join first.
        Trace("UiThread destroyed while its thread runs; waiting for it to end");
        PostQuit(0);
        Join(kInfinite);
    }
    CloseQueue(Lookup(id_));
}

bool UiThread::Start(ThreadPriority priority)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (started_) return false;
    {
        RunningThreads& r = Running();
        std::lock_guard<std::mutex> runningLock(r.mutex);
        ++r.count;
    }
    try {
        thread_ = std::thread([this, priority] { Main(priority); });
    } catch (const std::system_error&) {
        RunningThreads& r = Running();
        std::lock_guard<std::mutex> runningLock(r.mutex);
        --r.count;
        r.changed.notify_all();
        return false;
    }
    started_ = true;
    // The thread waits for this, so that a self-deleting thread cannot end
    // before thread_ is assigned.
    launched_ = true;
    stateChanged_.notify_all();
    return true;
}

void UiThread::OnMessage(unsigned message, ThreadMessageHandler handler)
{
    std::lock_guard<std::mutex> lock(handlerMutex_);
    if (handler)
        handlers_[message] = std::move(handler);
    else
        handlers_.erase(message);
}

bool UiThread::Post(unsigned message, WPARAM wParam, LPARAM lParam, std::any payload)
{
    return PostThreadMessage(id_, message, wParam, lParam, std::move(payload));
}

bool UiThread::PostQuit(int exitCode)
{
    std::shared_ptr<Queue> queue = Lookup(id_);
    if (!queue) return false;
    std::lock_guard<std::mutex> lock(queue->mutex);
    if (queue->closed) return false;
    queue->quit = true;
    queue->quitCode = exitCode;
    queue->changed.notify_all();
    return true;
}

bool UiThread::EndThread(int exitCode)
{
    if (GetCurrentThreadId() != id_) return false;
    endRequested_ = true;
    endCode_ = exitCode;
    return true;
}

bool UiThread::Join(int timeoutMs)
{
    if (autoDelete_ || GetCurrentThreadId() == id_) return false;
    std::unique_lock<std::mutex> lock(stateMutex_);
    if (!started_) return true;
    auto ended = [this] { return ended_; };
    if (timeoutMs < 0) {
        stateChanged_.wait(lock, ended);
    } else if (!stateChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended)) {
        return false;
    }
    if (!joined_) {
        joined_ = true;
        lock.unlock();
        thread_.join();
    }
    return true;
}

bool UiThread::HasEnded() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return ended_;
}

int UiThread::ExitCode() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return exitCode_;
}

bool UiThread::InitInstance()
{
    return true;
}

bool UiThread::OnIdle(long)
{
    return false;
}

int UiThread::ExitInstance()
{
    return quitCode_;
}

int UiThread::Run()
{
    std::shared_ptr<Queue> queue = CurrentQueue(false);
    for (;;) {
        long idleCount = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(queue->mutex);
                while (HandleOneSent(*queue, lock)) {
                }
                if (HasPosted(*queue)) break;
            }
            if (!OnIdle(idleCount++)) break;
        }
        Message message;
        if (!GetMessage(message)) {
            quitCode_ = static_cast<int>(static_cast<LPARAM>(message.wParam));
            return ExitInstance();
        }
        try {
            Dispatch(message);
        } catch (const std::exception& e) {
            TraceHandlerFailure("thread message", message.message, e.what());
        }
        if (endRequested_) return endCode_;
    }
}

void UiThread::Dispatch(Message& message)
{
    if (message.window != 0) {
        DispatchMessage(message);
        return;
    }
    ThreadMessageHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex_);
        auto it = handlers_.find(message.message);
        if (it == handlers_.end()) return;
        handler = it->second;
    }
    handler(message);
}

void UiThread::Main(ThreadPriority priority)
{
    {
        std::unique_lock<std::mutex> lock(stateMutex_);
        stateChanged_.wait(lock, [this] { return launched_; });
    }
    if (priority == ThreadPriority::BelowNormal) {
        // Best effort: a higher nice value of this thread only.
        id_t tid = static_cast<id_t>(::syscall(SYS_gettid));
        errno = 0;
        int nice = ::getpriority(PRIO_PROCESS, tid);
        if (errno == 0) ::setpriority(PRIO_PROCESS, tid, nice + 1);
    }
    int exitCode = -1;
    try {
        ThreadState& state = CurrentState();
        state.id = id_;
        state.queue = Lookup(id_);
        state.ownsQueue = false;
        exitCode = InitInstance() ? Run() : ExitInstance();
    } catch (const std::exception& e) {
        // A thread that could not set itself up (memory ran out, say)
        // ends as failed instead of ending the process.
        TraceHandlerFailure("thread start", 0, e.what());
        try {
            ExitInstance();
        } catch (...) {
        }
    }
    Finish(exitCode);
}

void UiThread::Finish(int exitCode)
{
    try {
        detail::DestroyThreadWindows(id_, true);
    } catch (const std::exception& e) {
        TraceHandlerFailure("thread end", 0, e.what());  // its windows are left as they are
    }
    CloseQueue(Lookup(id_));  // the thread's own state may be what could not be made
    const bool selfDelete = autoDelete_;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        ended_ = true;
        exitCode_ = exitCode;
        stateChanged_.notify_all();
    }
    // From here an owner may join and delete this object.
    if (selfDelete) {
        thread_.detach();
        delete this;
    }
    RunningThreads& r = Running();
    std::lock_guard<std::mutex> lock(r.mutex);
    --r.count;
    r.changed.notify_all();
}

bool WaitForUiThreads(int timeoutMs)
{
    RunningThreads& r = Running();
    std::unique_lock<std::mutex> lock(r.mutex);
    auto none = [&r] { return r.count == 0; };
    if (timeoutMs < 0) {
        r.changed.wait(lock, none);
        return true;
    }
    return r.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), none);
}

}  // namespace platform
