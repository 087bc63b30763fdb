#pragma once
// The desktop host's shared pieces: the desktop's thread, its scale, and
// the dialogs shown now.

#include <gtk/gtk.h>

#include <string>

#include "platform/ui/dialog.h"

namespace kvxgtk {

// True on the thread that chose the desktop host (the only one that may
// touch GTK).
bool OnDesktopThread();

// Pixels of the desktop per pixel of the layer (96 dpi): the desktop's
// resolution over 96.
double Scale();
int Scaled(int layerPixels);

// The top-level GTK window showing a dialog's window, or null.
GtkWindow* WindowOf(platform::HWND dialog);
// The window a new dialog or box is kept above: that of the newest dialog
// shown, or null.
GtkWindow* TopWindow();

// The busy cursor over the dialogs' windows, from any thread: at once on
// the desktop's thread, else at the next turn of its loop.
void ShowBusyCursor(bool busy);

class Mirror;
// Every mirror is known from its making to its end (newest last).
void Shown(Mirror* mirror, bool shown);

// A text of the layer with '&' mnemonics as GTK writes them ('_').
std::string Mnemonic(const std::string& text);
// A text of the layer without its mnemonic marks.
std::string Plain(const std::string& text);

}  // namespace kvxgtk
