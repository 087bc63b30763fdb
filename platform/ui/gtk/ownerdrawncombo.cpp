#include "platform/ui/gtk/ownerdrawncombo.h"

#include <algorithm>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/gtk/host.h"
#include "platform/ui/gtk/mirror.h"

namespace kvxgtk {

namespace {

// Room the desktop's combo box takes beside its items (frame, padding and
// arrow), in the layer's pixels; an item's height.
constexpr int kBesideItems = 32;
constexpr int kItemHeight = 15;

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

ui::WindowPicture ItemOn(ui::CComboBox& combo, int index, int width, ui::COLORREF background)
{
    return ui::PictureOfDrawing(width, kItemHeight, background, [&combo, index, width](ui::DrawContext& dc) {
        ui::CWnd* parent = combo.GetParent();
        if (!parent) return;
        ui::DRAWITEMSTRUCT item;
        item.CtlType = ui::ODT_COMBOBOX;
        item.CtlID = combo.GetDlgCtrlID();
        item.itemID = index;
        // The chosen item shows as chosen, in the field and in the list.
        item.itemState = (index == combo.GetCurSel() ? ui::ODS_SELECTED : 0) | (combo.IsWindowEnabled() ? 0 : ui::ODS_DISABLED);
        item.hwndItem = combo.GetSafeHwnd();
        item.dc = &dc;
        item.rcItem = {0, 0, width, kItemHeight};
        item.itemData = combo.GetItemData(index);
        parent->SendMessage(ui::WM_DRAWITEM, static_cast<platform::WPARAM>(item.CtlID), reinterpret_cast<platform::LPARAM>(&item));
    });
}

// The owner's drawing of an item on a clear ground: drawn on white and on
// black, what differs is the ground (wholly or, at a text's soft edges, in
// part).
GdkPixbuf* ItemPixbuf(ui::CComboBox& combo, int index, int width)
{
    const ui::WindowPicture white = ItemOn(combo, index, width, ui::RGB(255, 255, 255));
    const ui::WindowPicture black = ItemOn(combo, index, width, ui::RGB(0, 0, 0));
    if (white.width <= 0 || white.width != black.width || white.height != black.height) return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, white.width, white.height);
    guchar* px = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < white.height; ++y)
        for (int x = 0; x < white.width; ++x) {
            const ui::COLORREF w = white.Pixel(x, y), b = black.Pixel(x, y);
            guchar* p = px + y * stride + x * 4;
            // Per channel: white = c a + 255 (1 - a), black = c a.
            int alpha = 0;
            for (int shift : {0, 8, 16})
                alpha = std::max(alpha, 255 - (static_cast<int>((w >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
            alpha = std::clamp(alpha, 0, 255);
            for (int c = 0; c < 3; ++c) {
                const int value = static_cast<int>((b >> (8 * c)) & 0xFF);
                p[c] = static_cast<guchar>(alpha ? std::min(255, value * 255 / alpha) : 0);
            }
            p[3] = static_cast<guchar>(alpha);
        }
    if (Scale() == 1.0) return pixbuf;
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, std::max(1, Scaled(white.width)), std::max(1, Scaled(white.height)),
                                                GDK_INTERP_BILINEAR);
    g_object_unref(pixbuf);
    return scaled;
}

std::string Signature(const ui::CComboBox& combo, int width)
{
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
    auto* combo = d ? dynamic_cast<ui::CComboBox*>(ui::CWnd::FromHandle(d->window)) : nullptr;
    if (!combo) return;
    const int width = std::max(8, combo->GetWindowRect().Width() - kBesideItems);
    const std::string signature = Signature(*combo, width);
    if (signature != d->shown) {
        d->shown = signature;
        GtkTreeModel* model = GTK_TREE_MODEL(d->store);
        // Drawn again in place while the items stay, so that an open list stays.
        if (gtk_tree_model_iter_n_children(model, nullptr) != combo->GetCount()) gtk_list_store_clear(d->store);
        for (int i = 0; i < combo->GetCount(); ++i) {
            GtkTreeIter iter;
            if (!gtk_tree_model_iter_nth_child(model, &iter, nullptr, i)) gtk_list_store_append(d->store, &iter);
            GdkPixbuf* item = ItemPixbuf(*combo, i, width);
            gtk_list_store_set(d->store, &iter, 0, item, -1);
            if (item) g_object_unref(item);
        }
    }
    const int sel = combo->GetCurSel();
    if (gtk_combo_box_get_active(GTK_COMBO_BOX(box)) != sel) gtk_combo_box_set_active(GTK_COMBO_BOX(box), sel);
}

}  // namespace kvxgtk
