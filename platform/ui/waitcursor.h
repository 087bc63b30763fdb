#pragma once
// The busy cursor, shown while a command builds what a person then works
// with (a variable tree, a dialog). Nested ones show it once. A modal
// dialog takes it away when the person's turn comes (its driver runs), and
// it does not come back for the busy cursors begun before that: the
// command that opened the dialog is as good as done when the person
// answers.
//
// The cursor belongs to the process, as the pointer does to the screen: the
// layer counts, and tells the platform's UI host only when the cursor goes
// on or off (the desktop host shows it over its windows). The headless
// layer has nothing to show and keeps the state for code to inspect.

#include "platform/ui/export.h"

namespace ui {

class KVX_UI_API CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// Whether the busy cursor shows now.
KVX_UI_API bool WaitCursorShown();

namespace detail {
// A modal dialog's turn with the person begins: the busy cursors begun
// before it show no more (those the person's work begins show).
KVX_UI_API void TakeWaitCursor();
}  // namespace detail

}  // namespace ui
