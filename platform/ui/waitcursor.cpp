#include "platform/ui/waitcursor.h"

#include <mutex>

#include "platform/uihost.h"

namespace ui {

namespace {

struct WaitCursorState {
    std::mutex mutex;
    int busy = 0;    // live CWaitCursor objects
    int taken = 0;   // of those, the oldest ones whose cursor a modal dialog took
    bool shown = false;
};

WaitCursorState& State()
{
    static WaitCursorState state;
    return state;
}

// Applies a change of the counts; the host hears of a change of what shows,
// in order (hence under the mutex).
template <class Change>
void Update(Change change)
{
    WaitCursorState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    change(s);
    const bool shown = s.busy > s.taken;
    if (shown == s.shown) return;
    s.shown = shown;
    platform::CurrentUiHost().ShowWaitCursor(shown);
}

}  // namespace

CWaitCursor::CWaitCursor()
{
    Update([](WaitCursorState& s) { ++s.busy; });
}

CWaitCursor::~CWaitCursor()
{
    Update([](WaitCursorState& s) {
        --s.busy;
        if (s.taken > s.busy) s.taken = s.busy;
    });
}

bool WaitCursorShown()
{
    WaitCursorState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.shown;
}

namespace detail {

void TakeWaitCursor()
{
    Update([](WaitCursorState& s) { s.taken = s.busy; });
}

}  // namespace detail

}  // namespace ui
