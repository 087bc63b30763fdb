#pragma once
// Choosing the desktop host: the dialogs of the layer shown on a GTK 3
// desktop for a person to use, instead of the headless host that answers
// every dialog as a person who cancels.
//
// The desktop host lives in its own library (libkorvexuigtk.so, beside this
// one), loaded only by UseDesktopUiHost: a process that never calls it maps
// no GTK library. The calling thread becomes the desktop's thread: modal
// dialogs, property sheets, message boxes and choosers opened on it are
// shown there (a modal one runs a nested main loop of the default GLib
// context until it ends), and modeless dialogs of that thread appear while
// its GLib main loop runs. A message box asked for by another thread (a
// model thread) is shown by that loop while the thread waits for the
// answer, or goes to the host installed before when the loop does not take
// it up within two seconds. Dialogs of other threads keep the host that was
// installed before.

#include "platform/ui/export.h"

extern "C" {

// 1 when the desktop host is in use (also when chosen before), 0 when it
// cannot start: no display, or the library or GTK missing.
KVX_UI_API int UseDesktopUiHost(void);
// Why the last UseDesktopUiHost failed; empty when it did not.
KVX_UI_API const char* DesktopUiHostError(void);
}
