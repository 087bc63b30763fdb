/*
 * Drives threads that own a message queue, both UiThread objects and plain std::threads, by
 * posting to them from outside and watching what their handlers record. Handlers are set before
 * Start(), messages are then handled on the thread itself, and a quit or EndThread() leads to an
 * exit code that is read after Join(). Other tests follow what happens at the edges: posts to a
 * thread that has ended, payloads nobody receives, and objects that delete themselves.
 */
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/threads.h"
#include "platform/windows.h"
#include "waitfor.h"

namespace platform {
namespace {

constexpr unsigned kWork = WM_USER + 1;
constexpr unsigned kStop = 0x4C9;

// Record of the handled messages, where entry i of both vectors belongs to the same message. Add
// and Count lock; the tests read the vectors directly only once Count has reached the full number
// and no further message is due.
struct Received {
    std::mutex mutex;
    std::vector<Message> messages;
    std::vector<ThreadId> threads;

    void Add(const Message& m)
    {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back(m);
        // Runs inside the handler, so this is the id of the thread that handles the message, not
        // of the sender.
        threads.push_back(GetCurrentThreadId());
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages.size();
    }
};

TEST(UiThreadTest, MessagesPostedBeforeTheStartAreHandledOnTheThread)
{
    UiThread thread;
    Received received;
    thread.OnMessage(kWork, [&](Message& m) { received.Add(m); });
    // The parameters are full 64-bit values.
    ASSERT_TRUE(thread.Post(kWork, UINTPTR_MAX, INTPTR_MIN));
    // Posting by thread id uses the same queue as Post, so this message comes second.
    ASSERT_TRUE(PostThreadMessage(thread.Id(), kWork, 7, -3));
    ASSERT_TRUE(thread.Start());
    // A thread that is already started refuses another start.
    EXPECT_FALSE(thread.Start());
    ASSERT_TRUE(WaitFor([&] { return received.Count() == 2; }));
    EXPECT_EQ(received.messages[0].wParam, UINTPTR_MAX);
    EXPECT_EQ(received.messages[0].lParam, INTPTR_MIN);
    EXPECT_EQ(received.messages[1].wParam, 7u);
    EXPECT_EQ(received.messages[1].lParam, -3);
    EXPECT_EQ(received.threads[0], thread.Id());
    EXPECT_NE(thread.Id(), GetCurrentThreadId());
    ASSERT_TRUE(thread.PostQuit(4));
    ASSERT_TRUE(thread.Join(10000));
    EXPECT_EQ(thread.ExitCode(), 4);
}

TEST(UiThreadTest, PostingFailsOnceTheThreadHasEnded)
{
    // The stop message of a model: its handler ends the thread at once.
    UiThread thread;
    std::atomic<int> handledAfterStop{0};
    std::atomic<bool> stopped{false};
    thread.OnMessage(kStop, [&](Message&) {
        EXPECT_TRUE(thread.EndThread(3));
        stopped = true;
    });
    thread.OnMessage(kWork, [&](Message&) {
        if (stopped) ++handledAfterStop;
    });
    // EndThread works only when called on the thread itself, so here it must fail and leave the
    // later start unharmed.
    EXPECT_FALSE(thread.EndThread(1));  // not on the thread
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(thread.Post(kStop));
    ASSERT_TRUE(thread.Join(10000));
    EXPECT_TRUE(thread.HasEnded());
    EXPECT_EQ(thread.ExitCode(), 3);
    EXPECT_FALSE(thread.Post(kWork));
    EXPECT_FALSE(PostThreadMessage(thread.Id(), kWork, 0, 0));
    EXPECT_FALSE(thread.PostQuit(0));
    EXPECT_EQ(handledAfterStop.load(), 0);
}

TEST(UiThreadTest, MessagesFromSeveralThreadsArriveInOrderPerSender)
{
    constexpr int kSenders = 4;
    constexpr int kPerSender = 500;
    UiThread receiver;
    Received received;
    receiver.OnMessage(kWork, [&](Message& m) { received.Add(m); });
    ASSERT_TRUE(receiver.Start());
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&, s] {
            for (int i = 0; i < kPerSender; ++i) ASSERT_TRUE(receiver.Post(kWork, i, s));
        });
    }
    for (auto& t : senders) t.join();
    ASSERT_TRUE(WaitFor([&] { return received.Count() == kSenders * kPerSender; }));
    // The number expected next from each sender. Messages of different senders may mix freely, but
    // sender 1 delivering 0, 2, 1 would fail at the 2.
    std::vector<int> next(kSenders, 0);
    for (const Message& m : received.messages) {
        // Checked with ASSERT because lParam is used as an index right below.
        ASSERT_GE(m.lParam, 0);
        ASSERT_LT(m.lParam, kSenders);
        EXPECT_EQ(static_cast<int>(m.wParam), next[m.lParam]) << "sender " << m.lParam;
        // Continues from the number received instead of counting up, so one gap is not reported
        // again for every later message.
        next[m.lParam] = static_cast<int>(m.wParam) + 1;
    }
    EXPECT_EQ(next, std::vector<int>(kSenders, kPerSender));
    receiver.PostQuit();
    ASSERT_TRUE(receiver.Join(10000));
}

// Sleeps in its idle handler until the next message, as a model thread does.
// Its window answers a sent message with the idle count while the thread is
// inside that wait (sent messages are served there) and with -1 elsewhere.
class SleepingThread : public UiThread {
public:
    std::atomic<int> idleCalls{0};
    std::atomic<int> handled{0};
    std::atomic<HWND> window{0};

protected:
    bool InitInstance() override
    {
        // Created here and not in the constructor, because a window belongs to the thread that
        // creates it and the constructor runs on the test's thread.
        const HWND w = CreateWindow(WindowDesc{});
        SetWindowProc(w, [this](Message&) -> LRESULT { return waiting_ ? idleCalls.load() : -1; });
        window = w;
        return w != 0;
    }
    bool OnIdle(long count) override
    {
        UiThread::OnIdle(count);
        // Raised before the wait begins, so a message answered inside the first wait gets 1, not
        // 0.
        ++idleCalls;
        waiting_ = true;
        // Blocks until a message is posted. Sent messages are answered from inside this call
        // without ending it.
        WaitMessage();
        waiting_ = false;
        return false;
    }

private:
    std::atomic<bool> waiting_{false};
};

TEST(UiThreadTest, AnIdleThreadBlocksInsteadOfSpinning)
{
    SleepingThread thread;
    thread.OnMessage(kWork, [&](Message&) { ++thread.handled; });
    ASSERT_TRUE(thread.Start());
    // The count goes up just before the wait is entered. A message sent in that gap is still
    // answered with 1, since the thread serves nothing until it is inside WaitMessage.
    ASSERT_TRUE(WaitFor([&] { return thread.idleCalls.load() >= 1; }));
    // Answered twice from inside the first idle call's wait: the wait did
    // not return without a posted message.
    EXPECT_EQ(SendMessage(thread.window, kWork, 0, 0), 1);
    EXPECT_EQ(SendMessage(thread.window, kWork, 0, 0), 1);
    ASSERT_TRUE(thread.Post(kWork));
    ASSERT_TRUE(WaitFor([&] { return thread.handled.load() == 1; }));
    // The posted message ends the first wait and is handled; with the queue empty again the thread
    // goes idle a second time, so the replies change to 2.
    ASSERT_TRUE(WaitFor([&] { return thread.idleCalls.load() >= 2; }));
    EXPECT_EQ(SendMessage(thread.window, kWork, 0, 0), 2);
    EXPECT_EQ(SendMessage(thread.window, kWork, 0, 0), 2);
    thread.PostQuit(0);
    ASSERT_TRUE(thread.Join(10000));
}

// Refuses to initialise, while ExitInstance still supplies the exit code.
class RefusingThread : public UiThread {
protected:
    bool InitInstance() override { return false; }
    int ExitInstance() override { return 9; }
};

TEST(UiThreadTest, AFailedInitialisationEndsTheThread)
{
    RefusingThread thread;
    // Start succeeds all the same; the refusal shows only in the early end and in the exit code 9.
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(thread.Join(10000));
    EXPECT_EQ(thread.ExitCode(), 9);
    EXPECT_FALSE(thread.Post(kWork));
}

// Kept outside the class because the object is already gone when the test looks.
std::atomic<int> selfDeletedThreads{0};

class SelfDeletingThread : public UiThread {
public:
    ~SelfDeletingThread() override { ++selfDeletedThreads; }
};

TEST(UiThreadTest, ASelfDeletingThreadGoesWithItsThread)
{
    int before = selfDeletedThreads.load();
    auto* thread = new SelfDeletingThread;
    thread->SetAutoDelete(true);
    // Copied while the object surely exists. Once the stop message is posted, the object may be
    // deleted at any moment and must not be touched.
    ThreadId id = thread->Id();
    thread->OnMessage(kStop, [thread](Message&) { thread->EndThread(0); });
    ASSERT_TRUE(thread->Start());
    ASSERT_TRUE(PostThreadMessage(id, kStop, 0, 0));
    // Join cannot be used on an object that deletes itself, so the destructor's count is the
    // signal.
    ASSERT_TRUE(WaitFor([&] { return selfDeletedThreads.load() == before + 1; }));
    // The count rises at the start of destruction, before the base class part has run, so the end
    // of the thread needs a wait of its own.
    EXPECT_TRUE(WaitForUiThreads(10000));
    EXPECT_FALSE(PostThreadMessage(id, kWork, 0, 0));
}

TEST(UiThreadTest, PayloadsAreFreedWhenAPostFailsOrTheQueueEnds)
{
    auto undelivered = std::make_shared<int>(1);
    // Once the pointer is moved into the message, the queue holds the only strong reference, and
    // watch expires exactly when the payload is freed.
    std::weak_ptr<int> watch = undelivered;
    ThreadId id;
    {
        UiThread neverStarted;
        // Kept to post to the same id after the object is gone.
        id = neverStarted.Id();
        ASSERT_TRUE(neverStarted.Post(kWork, 0, 0, std::move(undelivered)));
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(PostThreadMessage(id, kWork, 0, 0));

    auto refused = std::make_shared<int>(2);
    watch = refused;
    // The pointer has to be moved: a copy left in refused would keep the number alive and watch
    // would not expire.
    EXPECT_FALSE(PostThreadMessage(id, kWork, 0, 0, std::move(refused)));
    EXPECT_TRUE(watch.expired());
}

TEST(UiThreadTest, APayloadTextTravelsWithTheMessage)
{
    UiThread thread;
    std::mutex mutex;
    std::string text;
    std::atomic<bool> done{false};
    thread.OnMessage(kWork, [&](Message& m) {
        std::lock_guard<std::mutex> lock(mutex);
        // The pointer form of any_cast gives null for another type instead of throwing. The text
        // can be moved out because the handler gets the message by non-const reference.
        if (auto* s = std::any_cast<std::string>(&m.payload)) text = std::move(*s);
        done = true;
    });
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(thread.Post(kWork, 0, 0, std::string("Starting Simulation")));
    ASSERT_TRUE(WaitFor([&] { return done.load(); }));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(text, "Starting Simulation");
    }
    thread.PostQuit();
    ASSERT_TRUE(thread.Join(10000));
}

TEST(MessageQueueTest, APlainThreadServesItsQueueUntilItEnds)
{
    std::atomic<ThreadId> id{0};
    std::vector<WPARAM> got;
    int quitCode = -1;
    std::thread plain([&] {
        // The id is published only once the queue exists, so the posts below cannot come too
        // early.
        id = EnsureMessageQueue();
        Message m;
        while (GetMessage(m)) got.push_back(m.wParam);
        // GetMessage returns false for the quit message but still fills m, whose wParam is the
        // exit code.
        quitCode = static_cast<int>(m.wParam);
    });
    ASSERT_TRUE(WaitFor([&] { return id.load() != 0; }));
    ASSERT_TRUE(PostThreadMessage(id, kWork, 1, 0));
    ASSERT_TRUE(PostThreadMessage(id, kWork, 2, 0));
    ASSERT_TRUE(PostThreadMessage(id, WM_QUIT, 6, 0));
    plain.join();
    EXPECT_EQ(got, (std::vector<WPARAM>{1, 2}));
    EXPECT_EQ(quitCode, 6);
    EXPECT_FALSE(PostThreadMessage(id, kWork, 3, 0));
}

TEST(MessageQueueTest, QuitComesAfterWhatWasPostedBefore)
{
    std::vector<WPARAM> got;
    int quitCode = -1;
    std::thread plain([&] {
        EnsureMessageQueue();
        PostThreadMessage(GetCurrentThreadId(), kWork, 1, 0);
        // The quit request lets ordinary messages go first: the 2 posted after it is still
        // received before GetMessage returns false with code 5.
        PostQuitMessage(5);
        PostThreadMessage(GetCurrentThreadId(), kWork, 2, 0);
        Message m;
        // Peeking with false leaves the message in the queue, which is why 1 turns up again in
        // got.
        EXPECT_TRUE(PeekMessage(m, false));
        EXPECT_EQ(m.wParam, 1u);
        while (GetMessage(m)) got.push_back(m.wParam);
        quitCode = static_cast<int>(m.wParam);
        // The quit message is reported once. After it the queue is empty, so the peek finds
        // nothing and the 10 ms wait runs out.
        EXPECT_FALSE(PeekMessage(m, true));
        EXPECT_FALSE(WaitMessageTimeout(10));
    });
    plain.join();
    EXPECT_EQ(got, (std::vector<WPARAM>{1, 2}));
    EXPECT_EQ(quitCode, 5);
}

TEST(MessageQueueTest, ThreadsHaveDistinctIds)
{
    ThreadId here = GetCurrentThreadId();
    ThreadId there = 0;
    std::thread other([&] { there = GetCurrentThreadId(); });
    other.join();
    EXPECT_NE(here, 0u);
    EXPECT_NE(there, 0u);
    EXPECT_NE(here, there);
    EXPECT_EQ(here, GetCurrentThreadId());
}

}  // namespace
}  // namespace platform
