#pragma once
// An owner-drawn combo box (CBS_OWNERDRAWFIXED / VARIABLE) on the desktop:
// its owner draws each item (WM_DRAWITEM), in the closed field and in the
// dropped list alike, as in the layer's pictures; the person chooses in the
// list as in any combo box.

#include <gtk/gtk.h>

#include "platform/windows.h"

namespace kvxgtk {

class Mirror;

GtkWidget* NewOwnerDrawnCombo(Mirror& mirror, platform::HWND combo);
// Draws the items afresh when they, their data or the selection changed,
// and shows the selection.
void SyncOwnerDrawnCombo(GtkWidget* box);

}  // namespace kvxgtk
