#pragma once
// Editing a tree's labels in place (TVS_EDITLABELS) on the desktop, as the
// layer's tree does it: a slow second click on the selected item's label,
// F2, or the owner's EditLabel starts the edit (TVN_BEGINLABELEDIT may
// refuse it); Enter, or leaving the edit for another control, ends it with
// the text typed and Escape cancels it (TVN_ENDLABELEDIT, whose answer
// keeps or drops the text). For a dialog of another thread the tree is read
// only when the mirror syncs; the person's clicks and keys work from what
// was read then, and the edit's notifications come on the tree's thread.

#include <gtk/gtk.h>

#include "platform/windows.h"

namespace kvxgtk {

class Mirror;

// The view shows the tree's items in its first column, their handles in
// the model's column 1.
void ConnectTreeEditing(Mirror& mirror, platform::HWND tree, GtkTreeView* view);
// Starts or ends the desktop's edit as the layer's tree edits or not.
void SyncTreeEditing(GtkTreeView* view);
// A label's edit has the keyboard: Enter and Escape are the edit's, not
// the dialog's.
bool EditingInPlace(GtkWidget* focus);

}  // namespace kvxgtk
