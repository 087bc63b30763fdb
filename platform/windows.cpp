/*
 * Keeps a process-wide table of windows, found by handle and guarded by one mutex. Simple getters
 * and setters go through WithWindow, which runs a short function under the lock. Handlers run in
 * DispatchMessage, which copies the handler pointer under the lock and calls it after release, so
 * a handler may use these functions freely. Posting and sending look up the owner thread and pass
 * the message to its queue. Destruction marks a whole tree, dispatches WM_DESTROY to it, and only
 * then removes the entries and their timers.
 */
#include "platform/windows.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/timers.h"

namespace platform {

namespace {

// Parent and children are linked by handle, not by pointer, so a link to a removed window makes
// Find return null instead of dangling.
struct Window {
    HWND handle = 0;
    ThreadId owner = 0;
    HWND parent = 0;
    std::vector<HWND> children;
    std::string className;
    std::string text;
    std::uint32_t style = 0;
    Rect rect;
    int id = 0;
    std::uintptr_t userData = 0;
    // Shared, so a handler that is running stays alive when SetWindowProc replaces it or its
    // window is removed meanwhile.
    std::shared_ptr<const WindowProc> proc;
    // Set on the whole tree before WM_DESTROY goes out; from then on DestroyWindow returns false
    // for it and CreateWindow refuses it as a parent.
    bool destroying = false;
};

struct WindowRegistry {
    std::mutex mutex;
    std::unordered_map<HWND, Window> windows;
    // Handles start well above small integers, so that a count or an index
    // passed by mistake is not taken for a window.
    HWND next = 0x10000;
};

// Never destroyed: threads may still post while the process ends.
WindowRegistry& Registry()
{
    static WindowRegistry* registry = new WindowRegistry;
    return *registry;
}

// The caller must hold the registry's mutex. The pointer survives inserts, because unordered_map
// does not move its elements, but not the erase of that window.
Window* Find(WindowRegistry& r, HWND handle)
{
    auto it = r.windows.find(handle);
    return it == r.windows.end() ? nullptr : &it->second;
}

// The window and its descendants, parents before children.
void CollectTree(WindowRegistry& r, HWND handle, std::vector<HWND>& out)
{
    Window* w = Find(r, handle);
    if (!w) return;
    out.push_back(handle);
    for (HWND child : w->children) CollectTree(r, child, out);
}

// Removes the windows from the registry; their handlers are handed back so
// that they are destroyed outside the registry's lock.
std::vector<std::shared_ptr<const WindowProc>> Remove(WindowRegistry& r,
                                                      const std::vector<HWND>& handles)
{
    std::vector<std::shared_ptr<const WindowProc>> procs;
    for (HWND h : handles) {
        Window* w = Find(r, h);
        // A handle can be listed twice. If thread 1 owns A, thread 2 its child B, and thread 1 B's
        // child C, DestroyThreadWindows takes A and C as roots, and C also comes up under A.
        if (!w) continue;
        // Parents precede their children in the list, so below the root the parent is already gone
        // and only a surviving parent needs unlinking.
        if (Window* parent = Find(r, w->parent)) {
            auto& siblings = parent->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), h), siblings.end());
        }
        procs.push_back(std::move(w->proc));
        r.windows.erase(h);
    }
    return procs;
}

// The function must not call anything here that takes the lock again, since std::mutex is not
// recursive. Results come back by value, so they stay usable after the lock is released.
template <typename F>
auto WithWindow(HWND handle, F&& f, decltype(f(std::declval<Window&>())) otherwise)
{
    WindowRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    Window* w = Find(r, handle);
    return w ? f(*w) : otherwise;
}

}  // namespace

HWND CreateWindow(const WindowDesc& desc)
{
    const ThreadId owner = EnsureMessageQueue();
    HWND handle;
    {
        WindowRegistry& r = Registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        Window* parent = nullptr;
        if (desc.parent != 0) {
            parent = Find(r, desc.parent);
            // A dying parent's tree has already been collected, so a child added now would be
            // missed by the removal and left behind.
            if (!parent || parent->destroying) return 0;
        }
        handle = r.next++;
        Window w;
        w.handle = handle;
        w.owner = owner;
        w.parent = desc.parent;
        w.className = desc.className;
        w.text = desc.text;
        w.style = desc.style;
        w.rect = desc.rect;
        w.id = desc.id;
        if (desc.proc) w.proc = std::make_shared<const WindowProc>(desc.proc);
        r.windows.emplace(handle, std::move(w));
        if (parent) parent->children.push_back(handle);
    }
    Message create;
    create.window = handle;
    create.message = WM_CREATE;
    // The window is registered by now and the lock released, so the handler can use its handle.
    // Without a handler the answer is 0 and creation succeeds.
    if (DispatchMessage(create) == -1) {
        DestroyWindow(handle);
        return 0;
    }
    return handle;
}

bool DestroyWindow(HWND window)
{
    WindowRegistry& r = Registry();
    std::vector<HWND> tree;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        Window* w = Find(r, window);
        if (!w || w->destroying) return false;
        if (w->owner != GetCurrentThreadId() && detail::QueueExists(w->owner)) return false;
        CollectTree(r, window, tree);
        // Find cannot return null here, as the tree was collected under this same lock.
        for (HWND h : tree) Find(r, h)->destroying = true;
    }
    // The windows are still windows while they hear of their end.
    for (HWND h : tree) {
        Message destroy;
        destroy.window = h;
        destroy.message = WM_DESTROY;
        DispatchMessage(destroy);
    }
    // Declared outside the locked block: destroying a handler destroys what it captured, and such
    // a destructor may call a window function that takes the lock.
    std::vector<std::shared_ptr<const WindowProc>> procs;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        procs = Remove(r, tree);
    }
    for (HWND h : tree) detail::KillWindowTimers(h);
    return true;
}

bool IsWindow(HWND window)
{
    return WithWindow(window, [](Window&) { return true; }, false);
}

ThreadId GetWindowThreadId(HWND window)
{
    return WithWindow(window, [](Window& w) { return w.owner; }, ThreadId{0});
}

// The answer is 0 both for a window without a parent and for a handle that is not a window.
HWND GetParent(HWND window)
{
    return WithWindow(window, [](Window& w) { return w.parent; }, HWND{0});
}

std::vector<HWND> GetChildren(HWND window)
{
    return WithWindow(window, [](Window& w) { return w.children; }, std::vector<HWND>{});
}

HWND GetDlgItem(HWND parent, int id)
{
    WindowRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    Window* w = Find(r, parent);
    if (!w) return 0;
    for (HWND child : w->children) {
        Window* c = Find(r, child);
        if (c && c->id == id) return child;
    }
    return 0;
}

int GetDlgCtrlID(HWND window)
{
    return WithWindow(window, [](Window& w) { return w.id; }, 0);
}

std::string GetClassName(HWND window)
{
    return WithWindow(window, [](Window& w) { return w.className; }, std::string());
}

bool SetWindowText(HWND window, const std::string& text)
{
    return WithWindow(window, [&text](Window& w) { w.text = text; return true; }, false);
}

std::string GetWindowText(HWND window)
{
    return WithWindow(window, [](Window& w) { return w.text; }, std::string());
}

bool SetWindowRect(HWND window, const Rect& rect)
{
    return WithWindow(window, [&rect](Window& w) { w.rect = rect; return true; }, false);
}

bool GetWindowRect(HWND window, Rect& rect)
{
    return WithWindow(window, [&rect](Window& w) { rect = w.rect; return true; }, false);
}

// Replaces the whole style word, so leaving out WS_VISIBLE hides the window and including
// WS_DISABLED disables it.
bool SetWindowStyle(HWND window, std::uint32_t style)
{
    return WithWindow(window, [style](Window& w) { w.style = style; return true; }, false);
}

std::uint32_t GetWindowStyle(HWND window)
{
    return WithWindow(window, [](Window& w) { return w.style; }, std::uint32_t{0});
}

bool EnableWindow(HWND window, bool enable)
{
    return WithWindow(window, [enable](Window& w) {
        // Only the one bit changes: enabling 0x58000000 (child, visible, disabled) gives
        // 0x50000000.
        w.style = enable ? (w.style & ~WS_DISABLED) : (w.style | WS_DISABLED);
        return true;
    }, false);
}

bool ShowWindow(HWND window, bool show)
{
    return WithWindow(window, [show](Window& w) {
        w.style = show ? (w.style | WS_VISIBLE) : (w.style & ~WS_VISIBLE);
        return true;
    }, false);
}

bool IsWindowEnabled(HWND window)
{
    return WithWindow(window, [](Window& w) { return (w.style & WS_DISABLED) == 0; }, false);
}

bool IsWindowVisible(HWND window)
{
    WindowRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    Window* w = Find(r, window);
    if (!w) return false;
    // Climbs under a single lock, so the chain cannot change midway; a parent of 0 ends the loop.
    for (; w; w = w->parent ? Find(r, w->parent) : nullptr) {
        if ((w->style & WS_VISIBLE) == 0) return false;
    }
    return true;
}

bool SetWindowUserData(HWND window, std::uintptr_t value)
{
    return WithWindow(window, [value](Window& w) { w.userData = value; return true; }, false);
}

std::uintptr_t GetWindowUserData(HWND window)
{
    return WithWindow(window, [](Window& w) { return w.userData; }, std::uintptr_t{0});
}

bool SetWindowProc(HWND window, WindowProc proc)
{
    std::shared_ptr<const WindowProc> old;
    auto fresh = proc ? std::make_shared<const WindowProc>(std::move(proc)) : nullptr;
    bool ok = WithWindow(window, [&](Window& w) {
        old = std::move(w.proc);
        w.proc = std::move(fresh);
        return true;
    }, false);
    return ok;  // the old handler goes here, outside the lock
}

bool PostMessage(HWND window, unsigned message, WPARAM wParam, LPARAM lParam, std::any payload)
{
    ThreadId owner = GetWindowThreadId(window);
    // Owner 0 means there is no such window. The lock is already released, so the window may still
    // go before the message is handled; DispatchMessage then finds no handler and returns 0.
    if (owner == 0) return false;
    Message m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.payload = std::move(payload);
    return detail::PostToThread(owner, std::move(m));
}

LRESULT SendMessage(HWND window, unsigned message, WPARAM wParam, LPARAM lParam, std::any payload)
{
    LRESULT result = 0;
    SendMessageTimeout(window, message, wParam, lParam, kInfinite, result, std::move(payload));
    return result;
}

bool SendMessageTimeout(HWND window, unsigned message, WPARAM wParam, LPARAM lParam,
                        int timeoutMs, LRESULT& result, std::any payload)
{
    // Cleared first, so that SendMessage returns 0 on every failure path.
    result = 0;
    ThreadId owner = GetWindowThreadId(window);
    if (owner == 0) return false;
    Message m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.payload = std::move(payload);
    return detail::SendToThread(owner, std::move(m), timeoutMs, result);
}

LRESULT DispatchMessage(Message& message)
{
    if (message.window == 0) return 0;
    if (message.message == WM_TIMER && detail::HandleTimerMessage(message)) return 0;
    std::shared_ptr<const WindowProc> proc =
        WithWindow(message.window, [](Window& w) { return w.proc; },
                   std::shared_ptr<const WindowProc>());
    if (!proc || !*proc) return 0;
    return (*proc)(message);
}

namespace detail {

void DestroyThreadWindows(ThreadId thread, bool notify)
{
    WindowRegistry& r = Registry();
    std::vector<HWND> roots;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        for (auto& [handle, w] : r.windows) {
            if (w.owner != thread || w.destroying) continue;
            Window* parent = Find(r, w.parent);
            // A root is a window whose parent is absent or belongs to another thread; the rest are
            // reached through their roots.
            if (!parent || parent->owner != thread) roots.push_back(handle);
        }
    }
    // Map order is unspecified, but handles only grow, so sorting gives creation order.
    std::sort(roots.begin(), roots.end());
    if (notify) {
        // DestroyWindow takes the lock itself, so none is held here. A root that already went with
        // an earlier tree just yields false.
        for (HWND h : roots) DestroyWindow(h);
        return;
    }
    std::vector<HWND> tree;
    std::vector<std::shared_ptr<const WindowProc>> procs;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        for (HWND h : roots) CollectTree(r, h, tree);
        procs = Remove(r, tree);
    }
    for (HWND h : tree) KillWindowTimers(h);
}

}  // namespace detail

}  // namespace platform
