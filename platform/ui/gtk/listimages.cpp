/*
 * Turns images of the layer's lists into pixbufs and packs the cells that show them in GTK list
 * and tree views. For a list, RowImage makes one row's pixbuf, and the cell from PackImageCell
 * reads such a pixbuf straight from a model column. For a tree, a data function chooses between
 * two model columns whenever the view sets up a cell. The signatures are strings to compare with
 * earlier ones.
 */
#include "platform/ui/gtk/listimages.h"

#include <algorithm>
#include <cstdint>

#include "platform/ui/dialogimage.h"
#include "platform/ui/gtk/picture.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/listctrl.h"

namespace kvxgtk {

GdkPixbuf* ImagePixbuf(const ui::CImageList* list, int image)
{
    if (!list || image < 0 || image >= list->GetImageCount()) return nullptr;
    ui::WindowPicture picture;
    picture.width = list->GetImageWidth();
    picture.height = list->GetImageHeight();
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
    // Row by row from the top, so pixel (x, y) lands at index y * width + x.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(list->GetPixel(image, x, y));
    return PixbufOf(picture);
}

std::string ImageListSignature(const ui::CImageList* list)
{
    if (!list) return {};
    return std::to_string(reinterpret_cast<std::uintptr_t>(list)) + ':' + std::to_string(list->GetImageCount()) + ':';
}

// Three images and rows showing 0 and 2 give the list's address, then ":3:0,2,". Without a small
// image list the result is empty, whatever the rows hold.
std::string RowImagesSignature(const ui::CListCtrl& list)
{
    const ui::CImageList* images = list.GetImageList(ui::LVSIL_SMALL);
    if (!images) return {};
    std::string out = ImageListSignature(images);
    for (int row = 0; row < list.GetItemCount(); ++row) out += std::to_string(list.GetItemImage(row)) + ',';
    return out;
}

GdkPixbuf* RowImage(const ui::CListCtrl& list, int row)
{
    return ImagePixbuf(list.GetImageList(ui::LVSIL_SMALL), list.GetItemImage(row));
}

void PackImageCell(GtkTreeViewColumn* column, int modelColumn, int margin)
{
    GtkCellRenderer* cell = gtk_cell_renderer_pixbuf_new();
    // The view leaves 2 pixels before a column's first cell and 1 above a
    // row's cells; a picture the layer keeps margin pixels off the frame
    // gets the rest as padding, a smaller one a pixel either side.
    const int across = margin ? std::max(0, margin - 2) : 1, down = margin ? std::max(0, margin - 1) : 0;
    // A margin of 4 gives 2 across and 3 down; a margin of 0 gives 1 and 0.
    gtk_cell_renderer_set_padding(cell, across, down);
    gtk_tree_view_column_pack_start(column, cell, FALSE);
    gtk_tree_view_column_add_attribute(column, cell, "pixbuf", modelColumn);
}

namespace {

// The two ints are model column numbers, not image indices.
struct TreeImages {
    GtkTreeSelection* selection;
    int image;
    int selectedImage;
};

void ShowTreeImage(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* model, GtkTreeIter* iter, gpointer data)
{
    const auto* t = static_cast<const TreeImages*>(data);
    GdkPixbuf* shown = nullptr;
    if (gtk_tree_selection_iter_is_selected(t->selection, iter)) gtk_tree_model_get(model, iter, t->selectedImage, &shown, -1);
    // Reached for unselected rows, and for a selected row whose own picture is null.
    if (!shown) gtk_tree_model_get(model, iter, t->image, &shown, -1);
    // Items without a picture give its room to the label.
    g_object_set(cell, "pixbuf", shown, "visible", shown != nullptr, nullptr);
    // gtk_tree_model_get handed out a reference of its own; the cell holds another by now.
    if (shown) g_object_unref(shown);
}

}  // namespace

GtkCellRenderer* PackTreeImageCell(GtkTreeView* view, GtkTreeViewColumn* column, int image, int selectedImage)
{
    GtkCellRenderer* cell = gtk_cell_renderer_pixbuf_new();
    gtk_cell_renderer_set_padding(cell, 1, 0);
    gtk_tree_view_column_pack_start(column, cell, FALSE);
    // Must outlive this call, so it is on the heap; the column frees it through the destroy notify
    // below.
    auto* t = new TreeImages{gtk_tree_view_get_selection(view), image, selectedImage};
    gtk_tree_view_column_set_cell_data_func(column, cell, ShowTreeImage, t,
                                            +[](gpointer p) { delete static_cast<TreeImages*>(p); });
    return cell;
}

}  // namespace kvxgtk
