#pragma once
// Headless windows: a process-wide registry of window objects with opaque
// 64-bit handles (never reused), each owned by the thread that created it.
// A window has a parent, children, a text, a rectangle, a style, enabled
// and visible state, a control id, a user value and a message handler.
//
// Posted messages go to the owner thread's queue; creating a window gives
// the creating thread a queue if it has none, and a thread that is not a
// UiThread serves its windows by pumping that queue (PumpMessages,
// GetMessage + DispatchMessage). Sent messages run the handler on the owner
// thread, directly when sent from it.
//
// The setters change state only and send no notifications; dialogs and
// controls, built on this, add the ones they need.

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/threads.h"

namespace platform {

// Window styles that the registry keeps in step with the window's state.
enum : std::uint32_t {
    WS_CHILD = 0x40000000u,
    WS_VISIBLE = 0x10000000u,
    WS_DISABLED = 0x08000000u,
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // Extents of wild rectangles saturate instead of overflowing.
    int Width() const { return Saturate(static_cast<long long>(right) - left); }
    int Height() const { return Saturate(static_cast<long long>(bottom) - top); }
    bool operator==(const Rect&) const = default;

private:
    static int Saturate(long long v)
    {
        return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    }
};

// The handler of a window; it may move the payload out of the message.
using WindowProc = std::function<LRESULT(Message& message)>;

struct WindowDesc {
    std::string className;
    std::string text;
    std::uint32_t style = 0;
    Rect rect;
    HWND parent = 0;
    int id = 0;  // control id within the parent
    WindowProc proc;
};

// Creates a window owned by the calling thread and sends it WM_CREATE; 0
// when the parent is not a window or the handler answers WM_CREATE with -1.
KVX_PLATFORM_API HWND CreateWindow(const WindowDesc& desc);
// Sends WM_DESTROY to the window and then to its descendants, and removes
// them with their timers. Only the owner thread may destroy a window (or
// any thread once the owner has ended); false otherwise or when it is not
// a window. Messages still queued for it are dropped when they come up.
KVX_PLATFORM_API bool DestroyWindow(HWND window);
KVX_PLATFORM_API bool IsWindow(HWND window);

KVX_PLATFORM_API ThreadId GetWindowThreadId(HWND window);
KVX_PLATFORM_API HWND GetParent(HWND window);
// The children in the order they were created.
KVX_PLATFORM_API std::vector<HWND> GetChildren(HWND window);
// The first child with that control id, or 0.
KVX_PLATFORM_API HWND GetDlgItem(HWND parent, int id);
KVX_PLATFORM_API int GetDlgCtrlID(HWND window);
KVX_PLATFORM_API std::string GetClassName(HWND window);

KVX_PLATFORM_API bool SetWindowText(HWND window, const std::string& text);
KVX_PLATFORM_API std::string GetWindowText(HWND window);
KVX_PLATFORM_API bool SetWindowRect(HWND window, const Rect& rect);
// False (and rect untouched) when it is not a window.
KVX_PLATFORM_API bool GetWindowRect(HWND window, Rect& rect);
KVX_PLATFORM_API bool SetWindowStyle(HWND window, std::uint32_t style);
KVX_PLATFORM_API std::uint32_t GetWindowStyle(HWND window);
// Both keep WS_DISABLED and WS_VISIBLE in step; false when it is not a
// window.
KVX_PLATFORM_API bool EnableWindow(HWND window, bool enable);
KVX_PLATFORM_API bool ShowWindow(HWND window, bool show);
KVX_PLATFORM_API bool IsWindowEnabled(HWND window);
// True when the window and all its ancestors are visible.
KVX_PLATFORM_API bool IsWindowVisible(HWND window);
KVX_PLATFORM_API bool SetWindowUserData(HWND window, std::uintptr_t value);
KVX_PLATFORM_API std::uintptr_t GetWindowUserData(HWND window);
// Replaces the handler; false when it is not a window.
KVX_PLATFORM_API bool SetWindowProc(HWND window, WindowProc proc);

// Queues a message for the window's owner thread; false when it is not a
// window or the owner has ended. The payload travels with the message and
// is freed with it whatever happens.
KVX_PLATFORM_API bool PostMessage(HWND window, unsigned message, WPARAM wParam, LPARAM lParam,
                                  std::any payload = {});
// Runs the handler on the owner thread and returns its result; 0 when it is
// not a window or the owner ends first. While waiting, the calling thread
// handles messages sent to its own windows, so two threads sending to each
// other do not dead-lock.
KVX_PLATFORM_API LRESULT SendMessage(HWND window, unsigned message, WPARAM wParam, LPARAM lParam,
                                     std::any payload = {});
// As SendMessage, waiting at most timeoutMs (real milliseconds); false on
// failure or time-out. A message that has not started when the time-out
// expires is withdrawn.
KVX_PLATFORM_API bool SendMessageTimeout(HWND window, unsigned message, WPARAM wParam,
                                         LPARAM lParam, int timeoutMs, LRESULT& result,
                                         std::any payload = {});
// Hands a message taken from the queue to its window's handler (a WM_TIMER
// of a timer with its own procedure goes to that procedure); 0 for a
// thread message or a window that has gone.
KVX_PLATFORM_API LRESULT DispatchMessage(Message& message);

namespace detail {
// Library-internal: at the end of a thread, its windows are destroyed
// (UiThread, with WM_DESTROY) or just forgotten (other threads, whose
// handlers may no longer be safe to call).
void DestroyThreadWindows(ThreadId thread, bool notify);
}  // namespace detail

}  // namespace platform
