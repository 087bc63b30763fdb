#pragma once
// Choosing the desktop host: the dialogs of the layer shown on a GTK 3
// desktop for a person to use, instead of the headless host that answers
// every dialog as a person who cancels.
//
// The desktop host lives in its own library (libkorvexuigtk.so, beside this
// one), loaded only by UseDesktopUiHost: a process that never calls it maps
// no GTK library. The calling thread becomes the desktop's thread, the only
// one that touches GTK; it must run the GLib main loop of the default
// context (gtk_main, g_main_loop_run, or iterations of its own) for the
// desktop to show anything. Modal dialogs, property sheets, message boxes
// and choosers opened on it are shown there (a modal one runs a nested
// loop until it ends), and its modeless dialogs appear and answer whenever
// a loop of it turns, nested ones included. Those opened on any other
// thread are shown by the desktop's loop while the opening thread waits for
// the answer, serving its own messages; the dialog's handlers run on the
// opening thread, and the desktop's thread never waits for it. When the
// desktop's thread is seen blocked (its loop has not turned for two seconds
// while it did not run, as when it joins the opening thread), a dialog not
// shown yet goes to the host installed before and one shown is cancelled;
// while a library is being loaded no dialog is shown. The reasons are
// traced (platform/trace.h). Modeless dialogs of other threads stay with
// the host installed before.

#include "platform/ui/export.h"

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the desktop host is in use (also when chosen before), 0 when it
// cannot start: no display, or the library or GTK missing.
KVX_UI_API int UseDesktopUiHost(void);
// Why the last UseDesktopUiHost failed; empty when it did not.
KVX_UI_API const char* DesktopUiHostError(void);
#ifdef __cplusplus
}  // extern "C"
#endif
