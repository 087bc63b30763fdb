/*
 * Builds GTK menu items from a menu of the layer, calling itself for submenus. An item that is
 * neither a separator nor a popup carries its command id and passes it to picked when activated.
 * The widgets take the flags as they are during the fill.
 */
#include "platform/ui/gtk/menus.h"

#include "platform/ui/gtk/host.h"

namespace kvxgtk {

void FillMenuShell(GtkMenuShell* shell, const ui::CMenu& menu, const std::function<void(int)>& picked)
{
    for (const ui::CMenu::Item& item : menu.Items()) {
        GtkWidget* widget;
        if (item.flags & ui::MF_SEPARATOR) {
            widget = gtk_separator_menu_item_new();
        } else if (item.flags & ui::MF_CHECKED) {
            widget = gtk_check_menu_item_new_with_mnemonic(Mnemonic(item.text).c_str());
            // Setting the check emits "activate", so this has to come before the handler is
            // connected below; otherwise filling the menu would already call picked.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), TRUE);
        } else {
            widget = gtk_menu_item_new_with_mnemonic(Mnemonic(item.text).c_str());
        }
        if (item.flags & (ui::MF_GRAYED | ui::MF_DISABLED)) gtk_widget_set_sensitive(widget, FALSE);
        if (item.popup) {
            GtkWidget* sub = gtk_menu_new();
            FillMenuShell(GTK_MENU_SHELL(sub), *item.popup, picked);
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), sub);
        } else if (!(item.flags & ui::MF_SEPARATOR)) {
            g_object_set_data(G_OBJECT(widget), "kvx-id", GINT_TO_POINTER(item.id));
            // Each item owns a copy, since the handler runs after the caller's reference may be
            // gone; the closure's notify deletes it.
            auto* call = new std::function<void(int)>(picked);
            g_signal_connect_data(
                widget, "activate", G_CALLBACK(+[](GtkMenuItem* w, gpointer data) {
                    (*static_cast<std::function<void(int)>*>(data))(
                        GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "kvx-id")));
                }),
                call, +[](gpointer data, GClosure*) { delete static_cast<std::function<void(int)>*>(data); },
                GConnectFlags(0));
        }
        gtk_menu_shell_append(shell, widget);
    }
}

}  // namespace kvxgtk
