/*
 * Exercises windows as message targets bound to the thread that created them: their state and
 * handles, the order of destruction, posting, sending between threads, and what ends with a
 * thread. Create makes windows on the calling thread, where posted messages wait until that thread
 * pumps. WindowThread makes them on a UiThread, whose loop handles messages without help from the
 * test. Tests that involve a second thread therefore wait for it by a join, a future or a polled
 * condition before they check results.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows.h"
#include "waitfor.h"

namespace platform {
namespace {

// Pumps the calling thread's queue until the condition holds (bounded).
template <typename Condition>
bool PumpUntil(Condition condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        WaitMessageTimeout(10);
        PumpMessages();
    }
    return true;
}

constexpr unsigned kAppend = 0x4A5;
// Posted to the thread and not to a window, so UiThread::Dispatch looks it up among the handlers
// set with OnMessage.
constexpr unsigned kCreateWindow = WM_USER + 50;

// The window belongs to the calling thread. WS_CHILD is added whenever a parent is given, so
// callers pass only the other style bits.
HWND Create(const std::string& text, HWND parent = 0, int id = 0, WindowProc proc = {},
            std::uint32_t style = WS_VISIBLE)
{
    WindowDesc desc;
    desc.className = "test";
    desc.text = text;
    desc.parent = parent;
    desc.id = id;
    desc.style = style | (parent ? std::uint32_t{WS_CHILD} : 0u);
    desc.rect = {10, 20, 110, 220};
    desc.proc = std::move(proc);
    return CreateWindow(desc);
}

// A UiThread that creates windows on request, so that they belong to it.
class WindowThread {
public:
    // The handler is set before the thread starts. A message without a handler is dropped, and
    // CreateOwned would then wait for ever for its answer.
    WindowThread()
    {
        thread_.OnMessage(kCreateWindow, [](Message& m) {
            auto* request = std::any_cast<std::shared_ptr<std::promise<HWND>>>(&m.payload);
            WindowDesc desc;
            desc.className = "relay";
            // wParam holds the address of CreateOwned's own parameter. It is copied before the
            // promise is set, since CreateOwned may return, and end the parameter's life, right
            // after that.
            desc.proc = *reinterpret_cast<WindowProc*>(m.wParam);
            (*request)->set_value(CreateWindow(desc));
        });
        thread_.Start();
    }
    // The loop takes posted messages before the quit request, so those queued earlier are still
    // handled. The thread destroys its windows before the join returns.
    ~WindowThread()
    {
        thread_.PostQuit();
        thread_.Join();
    }
    // Blocks until the thread has created the window, which keeps proc alive while its address is
    // in use; called on that thread itself, it would never return. The promise sits in a
    // shared_ptr because std::any holds only copyable types.
    HWND CreateOwned(WindowProc proc)
    {
        auto request = std::make_shared<std::promise<HWND>>();
        auto result = request->get_future();
        thread_.Post(kCreateWindow, reinterpret_cast<WPARAM>(&proc), 0, request);
        return result.get();
    }
    UiThread& Thread() { return thread_; }

private:
    UiThread thread_;
};

TEST(WindowTest, KeepsItsState)
{
    HWND parent = Create("Message Log");
    ASSERT_NE(parent, 0u);
    HWND child = Create("edit", parent, 1146);
    ASSERT_NE(child, 0u);
    EXPECT_TRUE(IsWindow(parent));
    EXPECT_EQ(GetWindowThreadId(parent), GetCurrentThreadId());
    EXPECT_EQ(GetClassName(parent), "test");
    EXPECT_EQ(GetWindowText(parent), "Message Log");
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_EQ(GetChildren(parent), std::vector<HWND>{child});
    EXPECT_EQ(GetDlgItem(parent, 1146), child);
    EXPECT_EQ(GetDlgItem(parent, 1147), 0u);
    EXPECT_EQ(GetDlgCtrlID(child), 1146);

    Rect r;
    ASSERT_TRUE(GetWindowRect(parent, r));
    EXPECT_EQ(r, (Rect{10, 20, 110, 220}));
    ASSERT_TRUE(SetWindowRect(parent, {1, 2, 3, 4}));
    ASSERT_TRUE(GetWindowRect(parent, r));
    EXPECT_EQ(r, (Rect{1, 2, 3, 4}));
    ASSERT_TRUE(SetWindowText(child, "a\r\nb"));
    EXPECT_EQ(GetWindowText(child), "a\r\nb");
    ASSERT_TRUE(SetWindowUserData(child, 42));
    EXPECT_EQ(GetWindowUserData(child), 42u);

    // The state flags live in the style, and visibility needs the ancestors.
    EXPECT_TRUE(IsWindowVisible(child));
    ASSERT_TRUE(ShowWindow(parent, false));
    EXPECT_EQ(GetWindowStyle(parent) & WS_VISIBLE, 0u);
    EXPECT_FALSE(IsWindowVisible(child));
    EXPECT_NE(GetWindowStyle(child) & WS_VISIBLE, 0u);
    ASSERT_TRUE(EnableWindow(child, false));
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_NE(GetWindowStyle(child) & WS_DISABLED, 0u);
    // The new style lacks WS_DISABLED, and that alone enables the child again.
    ASSERT_TRUE(SetWindowStyle(child, WS_CHILD | WS_VISIBLE));
    EXPECT_TRUE(IsWindowEnabled(child));

    EXPECT_TRUE(DestroyWindow(parent));
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
}

TEST(WindowTest, GoneOrUnknownHandlesGiveNeutralAnswers)
{
    HWND gone = Create("gone");
    ASSERT_TRUE(DestroyWindow(gone));
    for (HWND h : {HWND{0}, HWND{1}, gone}) {
        SCOPED_TRACE(h);
        Rect r{5, 6, 7, 8};
        EXPECT_FALSE(IsWindow(h));
        EXPECT_FALSE(DestroyWindow(h));
        EXPECT_EQ(GetWindowThreadId(h), 0u);
        EXPECT_EQ(GetParent(h), 0u);
        EXPECT_TRUE(GetChildren(h).empty());
        EXPECT_EQ(GetWindowText(h), "");
        EXPECT_FALSE(SetWindowText(h, "x"));
        EXPECT_FALSE(GetWindowRect(h, r));
        // A failed query has to leave the caller's rectangle as it was.
        EXPECT_EQ(r, (Rect{5, 6, 7, 8}));
        EXPECT_FALSE(ShowWindow(h, true));
        EXPECT_FALSE(IsWindowVisible(h));
        EXPECT_FALSE(IsWindowEnabled(h));
        EXPECT_FALSE(PostMessage(h, kAppend, 0, 0));
        EXPECT_EQ(SendMessage(h, kAppend, 0, 0), 0);
        // A parent of 0 asks for a top-level window, which is valid, so creation has to fail only
        // for the other two handles.
        if (h != 0) {
            EXPECT_EQ(Create("orphan", h), 0u);
        }
    }
}

TEST(WindowTest, HandlesAreNeverReused)
{
    std::vector<HWND> seen;
    for (int i = 0; i < 3; ++i) {
        HWND h = Create("w");
        for (HWND old : seen) EXPECT_NE(h, old);
        seen.push_back(h);
        // Destroyed before the next one is made, because a freed handle is what a reusing scheme
        // would hand out again.
        DestroyWindow(h);
    }
}

TEST(WindowTest, DestroyingTellsTheWindowThenItsChildren)
{
    std::vector<std::string> log;
    auto recorder = [&log](const char* name) {
        return [&log, name](Message& m) -> LRESULT {
            if (m.message == WM_CREATE) log.push_back(std::string("create ") + name);
            if (m.message == WM_DESTROY) {
                log.push_back(std::string("destroy ") + name);
                // The handle has to stay valid while WM_DESTROY is handled, so a handler can still
                // query its window.
                EXPECT_TRUE(IsWindow(m.window));
            }
            return 0;
        };
    };
    HWND top = Create("top", 0, 0, recorder("top"));
    HWND a = Create("a", top, 1, recorder("a"));
    HWND b = Create("b", top, 2, recorder("b"));
    HWND a1 = Create("a1", a, 3, recorder("a1"));
    ASSERT_TRUE(DestroyWindow(b));
    EXPECT_EQ(GetChildren(top), std::vector<HWND>{a});
    // A parent is told before its children: top, then a, then a1. b went earlier and must not be
    // told a second time.
    ASSERT_TRUE(DestroyWindow(top));
    EXPECT_FALSE(IsWindow(a1));
    EXPECT_EQ(log, (std::vector<std::string>{"create top", "create a", "create b", "create a1",
                                             "destroy b", "destroy top", "destroy a",
                                             "destroy a1"}));
}

TEST(WindowTest, AWindowRefusingCreationIsNotCreated)
{
    bool destroyed = false;
    HWND h = Create("refuses", 0, 0, [&destroyed](Message& m) -> LRESULT {
        if (m.message == WM_DESTROY) destroyed = true;
        // Answering WM_CREATE with -1 refuses the window. The handler still gets WM_DESTROY, so it
        // can undo what it had set up.
        return m.message == WM_CREATE ? -1 : 0;
    });
    EXPECT_EQ(h, 0u);
    EXPECT_TRUE(destroyed);
}

TEST(WindowTest, PostedMessagesReachTheOwnerThreadInOrderPerSender)
{
    WindowThread owner;
    std::mutex mutex;
    std::vector<std::pair<LPARAM, WPARAM>> got;
    std::vector<ThreadId> handledOn;
    HWND relay = owner.CreateOwned([&](Message& m) -> LRESULT {
        // The handler also gets messages such as WM_CREATE, which must not be counted.
        if (m.message != kAppend) return 0;
        std::lock_guard<std::mutex> lock(mutex);
        got.emplace_back(m.lParam, m.wParam);
        handledOn.push_back(GetCurrentThreadId());
        return 0;
    });
    ASSERT_NE(relay, 0u);
    EXPECT_EQ(GetWindowThreadId(relay), owner.Thread().Id());

    constexpr int kSenders = 3;
    constexpr int kPerSender = 300;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([&, s] {
            for (int i = 0; i < kPerSender; ++i) ASSERT_TRUE(PostMessage(relay, kAppend, i, s));
        });
    for (auto& t : senders) t.join();
    // Posting returns before the message is handled, so the test polls until all 3 * 300 = 900
    // have arrived.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return got.size() == kSenders * kPerSender;
    }));
    // Holds the index expected next from each sender. Senders may interleave: (0,0), (2,0), (0,1)
    // passes, but (0,1) before (0,0) fails.
    std::vector<WPARAM> next(kSenders, 0);
    for (auto [sender, index] : got) {
        EXPECT_EQ(index, next[sender]);
        next[sender] = index + 1;
    }
    for (ThreadId id : handledOn) EXPECT_EQ(id, owner.Thread().Id());
}

TEST(WindowTest, APlainThreadServesItsWindowsByPumping)
{
    std::vector<std::string> lines;
    HWND relay = Create("relay", 0, 0, [&lines](Message& m) -> LRESULT {
        EXPECT_EQ(GetWindowThreadId(m.window), GetCurrentThreadId());
        // The pointer form of any_cast gives null for a message without a string, such as
        // WM_CREATE, so those add no line.
        if (auto* s = std::any_cast<std::string>(&m.payload)) lines.push_back(std::move(*s));
        return 0;
    });
    std::thread poster([relay] {
        EXPECT_TRUE(PostMessage(relay, kAppend, 0, 0, std::string("Starting Simulation")));
        EXPECT_TRUE(PostMessage(relay, kAppend, 0, 0, std::string("Error: Initialization Failed")));
    });
    // Both messages must be queued before the pump starts, as PumpMessages handles only what it
    // finds on entry.
    poster.join();
    EXPECT_TRUE(lines.empty());  // nothing runs until the owner pumps
    EXPECT_EQ(PumpMessages(), 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"Starting Simulation",
                                               "Error: Initialization Failed"}));
    DestroyWindow(relay);
}

TEST(WindowTest, MessagesForAWindowThatHasGoneAreDroppedWithTheirPayload)
{
    int handled = 0;
    HWND w = Create("w", 0, 0, [&handled](Message&) -> LRESULT { return ++handled, 0; });
    handled = 0;
    auto payload = std::make_shared<int>(1);
    std::weak_ptr<int> watch = payload;
    // Moved, so that the queued message is the only owner left and watch expires exactly when the
    // message is dropped.
    ASSERT_TRUE(PostMessage(w, kAppend, 0, 0, std::move(payload)));
    ASSERT_TRUE(DestroyWindow(w));
    // Creation and destruction call the handler too. Resetting the count here leaves only the
    // stale message to be detected.
    handled = 0;
    PumpMessages();
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(watch.expired());
}

TEST(WindowTest, SendMessageRunsTheHandlerOnTheOwnerThread)
{
    WindowThread owner;
    HWND remote = owner.CreateOwned([](Message& m) -> LRESULT {
        // The answer carries the id of the thread that ran the handler: on thread 3, an lParam of
        // 7 gives 3007.
        return static_cast<LRESULT>(GetCurrentThreadId()) * 1000 + m.lParam;
    });
    LRESULT expected = static_cast<LRESULT>(owner.Thread().Id()) * 1000 + 7;
    EXPECT_EQ(SendMessage(remote, kAppend, 0, 7), expected);

    HWND local = Create("local", 0, 0, [](Message& m) -> LRESULT { return m.lParam * 2; });
    // A send to the thread's own window runs the handler directly, without any pumping.
    EXPECT_EQ(SendMessage(local, kAppend, 0, 21), 42);
    DestroyWindow(local);
}

TEST(WindowTest, TwoThreadsSendingToEachOtherDoNotDeadlock)
{
    // This thread's window answers; the remote window asks it while this
    // thread still waits for the remote one.
    HWND here = Create("here", 0, 0, [](Message& m) -> LRESULT { return m.lParam + 1; });
    WindowThread owner;
    HWND remote = owner.CreateOwned([here](Message& m) -> LRESULT {
        if (m.message != kAppend) return 0;
        return SendMessage(here, kAppend, 0, m.lParam) * 10;
    });
    // The remote handler sends 4 here, gets 5 and answers 50. This works because a thread waiting
    // for its own answer goes on handling messages sent to it.
    EXPECT_EQ(SendMessage(remote, kAppend, 0, 4), 50);
    DestroyWindow(here);
}

TEST(WindowTest, ASendThatTimesOutIsWithdrawn)
{
    WindowThread owner;
    std::atomic<int> handled{0};
    HWND remote = owner.CreateOwned([&handled](Message& m) -> LRESULT {
        return m.message == kAppend ? ++handled : 0;
    });

    // Keep the owner busy until released.
    std::mutex gateMutex;
    std::condition_variable gate;
    bool open = false;
    std::atomic<bool> busy{false};
    owner.Thread().OnMessage(WM_USER + 60, [&](Message&) {
        busy = true;
        std::unique_lock<std::mutex> lock(gateMutex);
        gate.wait(lock, [&] { return open; });
    });
    owner.Thread().Post(WM_USER + 60);
    // The loop handles sent messages before posted ones, so without this wait the send below could
    // be answered before the owner reaches the gate.
    ASSERT_TRUE(WaitFor([&] { return busy.load(); }));

    LRESULT result = -5;
    // The owner is stuck at the gate, so the message is still queued after 30 ms and can be taken
    // back.
    EXPECT_FALSE(SendMessageTimeout(remote, kAppend, 0, 0, 30, result));
    EXPECT_EQ(result, 0);
    {
        std::lock_guard<std::mutex> lock(gateMutex);
        open = true;
    }
    gate.notify_all();
    // A send after the release is the first the handler sees.
    EXPECT_EQ(SendMessage(remote, kAppend, 0, 0), 1);
    EXPECT_EQ(handled.load(), 1);
}

TEST(WindowTest, OnlyTheOwnerThreadDestroysAWindow)
{
    HWND mine = Create("mine");
    bool destroyedThere = true;
    std::thread other([&] { destroyedThere = DestroyWindow(mine); });
    other.join();
    EXPECT_FALSE(destroyedThere);
    EXPECT_TRUE(DestroyWindow(mine));
}

TEST(WindowTest, AThreadsWindowsEndWithIt)
{
    std::atomic<int> destroyed{0};
    HWND ofUiThread;
    {
        WindowThread owner;
        ofUiThread = owner.CreateOwned([&destroyed](Message& m) -> LRESULT {
            if (m.message == WM_DESTROY) ++destroyed;
            return 0;
        });
        ASSERT_TRUE(IsWindow(ofUiThread));
    }
    // Leaving the scope joined the thread, and its windows are destroyed before it is reported as
    // ended.
    EXPECT_FALSE(IsWindow(ofUiThread));
    EXPECT_EQ(destroyed.load(), 1);

    HWND ofPlainThread = 0;
    // A plain thread has no UiThread to clean up after it. Its windows are destroyed by
    // EndThreadState, which runs as the thread exits and so is done when join returns.
    std::thread plain([&] { ofPlainThread = Create("plain"); });
    plain.join();
    ASSERT_NE(ofPlainThread, 0u);
    EXPECT_FALSE(IsWindow(ofPlainThread));
    EXPECT_FALSE(PostMessage(ofPlainThread, kAppend, 0, 0));
}

}  // namespace
}  // namespace platform
