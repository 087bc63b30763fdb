#pragma once
// A tab control whose tabs may stack in rows (TCS_MULTILINE): the layer
// draws the rows into the widget, as its pictures show them, and a click on
// a tab (or Left / Right with the keyboard) chooses it as a person's click
// does in the layer. The pages lie on top of the widget, as in the layer.
// For a dialog of another thread the control is read (and drawn) only when
// the mirror syncs; clicks and keys work from what was read then.

#include <gtk/gtk.h>

#include "platform/windows.h"

namespace kvxgtk {

class Mirror;

GtkWidget* NewTabStrip(Mirror& mirror, platform::HWND tab);
// Draws the strip afresh when what it shows changed.
void SyncTabStrip(GtkWidget* strip);

}  // namespace kvxgtk
