/*
 * Mirrors a combo box of the layer as a GTK combo box whose list store holds one picture per item,
 * painted by the item's owner. A record attached to the widget ties it to the layer's window and
 * remembers what was last painted. Each sync compares a signature of the combo with that record
 * and repaints the rows only when it differs, then sets the active row in either case.
 */
#include "platform/ui/gtk/ownerdrawncombo.h"

#include <algorithm>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/drawcontext.h"
#include "platform/ui/gtk/mirror.h"
#include "platform/ui/gtk/picture.h"

namespace kvxgtk {

namespace {

// Room the desktop's combo box takes beside its items (frame, padding and
// arrow), in the layer's pixels; an item's height.
constexpr int kBesideItems = 32;
constexpr int kItemHeight = 15;

// Lives as long as the widget it is attached to, and holds its own reference to the store besides
// the widget's.
struct Drawn {
    platform::HWND window = 0;
    GtkListStore* store = nullptr;
    std::string shown;
    ~Drawn()
    {
        if (store) g_object_unref(store);
    }
};

Drawn* DrawnOf(GtkWidget* box) { return static_cast<Drawn*>(g_object_get_data(G_OBJECT(box), "kvx-drawn")); }

// The owner's drawing of an item.
GdkPixbuf* ItemPixbuf(ui::CComboBox& combo, int index, int width)
{
    // The owner's drawing runs twice per item, on white and on black, so it has to give the same
    // result both times.
    return ClearPixbuf(width, kItemHeight, [&combo, index, width](ui::DrawContext& dc) {
        // The chosen item shows as chosen, in the field and in the list.
        const int state =
            (index == combo.GetCurSel() ? ui::ODS_SELECTED : 0) | (combo.IsWindowEnabled() ? 0 : ui::ODS_DISABLED);
        ui::DrawComboItem(combo, dc, index, state, {0, 0, width, kItemHeight});
    });
}

std::string Signature(const ui::CComboBox& combo, int width)
{
    // Holds what the pictures depend on: width 88, item 2 chosen and enabled begins "88:2e", then
    // each item adds its text and data. The selection counts because the chosen item is painted
    // differently.
    std::string out = std::to_string(width) + ':' + std::to_string(combo.GetCurSel()) + (combo.IsWindowEnabled() ? "e" : "d");
    for (int i = 0; i < combo.GetCount(); ++i)
        out += '\x1f' + combo.GetLBText(i) + '\x1e' + std::to_string(combo.GetItemData(i));
    return out;
}

}  // namespace

GtkWidget* NewOwnerDrawnCombo(Mirror&, platform::HWND combo)
{
    // The owner's colours as drawn: no lighter items under the pointer.
    static const bool styled = [] {
        // The provider applies to the whole screen, so it is added once, and the class in the
        // selector limits it to these boxes.
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, ".kvx-drawn-combo cellview { -gtk-icon-effect: none; }", -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
        return true;
    }();
    (void)styled;
    auto* d = new Drawn;
    d->window = combo;
    d->store = gtk_list_store_new(1, GDK_TYPE_PIXBUF);
    GtkWidget* box = gtk_combo_box_new_with_model(GTK_TREE_MODEL(d->store));
    gtk_style_context_add_class(gtk_widget_get_style_context(box), "kvx-drawn-combo");
    g_object_set_data_full(G_OBJECT(box), "kvx-drawn", d, +[](gpointer p) { delete static_cast<Drawn*>(p); });
    GtkCellRenderer* cell = gtk_cell_renderer_pixbuf_new();
    gtk_cell_renderer_set_alignment(cell, 0.0f, 0.5f);
    gtk_cell_renderer_set_padding(cell, 0, 0);
    gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(box), cell, TRUE);
    gtk_cell_layout_add_attribute(GTK_CELL_LAYOUT(box), cell, "pixbuf", 0);
    return box;
}

void SyncOwnerDrawnCombo(GtkWidget* box)
{
    Drawn* d = DrawnOf(box);
    // Without a record, or once the window is no longer a combo box, the widget stays as it is.
    auto* combo = d ? dynamic_cast<ui::CComboBox*>(ui::CWnd::FromHandle(d->window)) : nullptr;
    if (!combo) return;
    // A window 120 wide leaves 88 for the item; one 30 wide gets the minimum of 8 instead of -2.
    const int width = std::max(8, combo->GetWindowRect().Width() - kBesideItems);
    const std::string signature = Signature(*combo, width);
    if (signature != d->shown) {
        d->shown = signature;
        GtkTreeModel* model = GTK_TREE_MODEL(d->store);
        // Drawn again in place while the items stay, so that an open list stays.
        if (gtk_tree_model_iter_n_children(model, nullptr) != combo->GetCount()) gtk_list_store_clear(d->store);
        for (int i = 0; i < combo->GetCount(); ++i) {
            GtkTreeIter iter;
            // After a clear no row is found, so each is appended in order; otherwise the existing
            // row is overwritten.
            if (!gtk_tree_model_iter_nth_child(model, &iter, nullptr, i)) gtk_list_store_append(d->store, &iter);
            GdkPixbuf* item = ItemPixbuf(*combo, i, width);
            gtk_list_store_set(d->store, &iter, 0, item, -1);
            // The store took its own reference.
            if (item) g_object_unref(item);
        }
    }
    const int sel = combo->GetCurSel();
    // Comes after the rows are filled, since clearing the store also loses the active row.
    if (gtk_combo_box_get_active(GTK_COMBO_BOX(box)) != sel) gtk_combo_box_set_active(GTK_COMBO_BOX(box), sel);
}

}  // namespace kvxgtk
