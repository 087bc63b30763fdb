#pragma once
// The layer's menus as GTK menus: a popup menu or a window's menu bar,
// with mnemonics, separators, check marks, greyed items and sub-menus.

#include <gtk/gtk.h>

#include <functional>

#include "platform/ui/menu.h"

namespace kvxgtk {

// Appends the menu's items to the shell; picking an item calls picked with
// its command id (on the desktop's thread, as GTK activates it).
void FillMenuShell(GtkMenuShell* shell, const ui::CMenu& menu, const std::function<void(int)>& picked);

}  // namespace kvxgtk
