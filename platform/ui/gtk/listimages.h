#pragma once
// The images of a list view's rows (its small image list, as the layer's
// report rows show them) in the first column of the desktop's view, between
// the check box and the label; a tree's items' images before their labels,
// the selected image while the item is selected.

#include <gtk/gtk.h>

#include <string>

namespace ui {
class CImageList;
class CListCtrl;
}

namespace kvxgtk {

// An image of the list as a pixbuf of the desktop's scale, transparent where
// the list's image is; null for no list or an image it does not have. The
// caller owns it.
GdkPixbuf* ImagePixbuf(const ui::CImageList* list, int image);
// Which list it is and how many images it has (empty for none).
std::string ImageListSignature(const ui::CImageList* list);
// What the rows' images are (the list and each row's image), to know when
// they are to be shown afresh.
std::string RowImagesSignature(const ui::CListCtrl& list);
// The row's image, or null (the caller owns it).
GdkPixbuf* RowImage(const ui::CListCtrl& list, int row);
// A cell in the view's column showing the pixbufs of the model's column,
// margin pixels off the column's edge and the row's top, where the layer
// keeps the list's pictures (CListCtrl::GetImageMargin).
void PackImageCell(GtkTreeViewColumn* column, int modelColumn, int margin);
// A cell in the tree view's column showing the pixbuf of the model's column
// image, or of selectedImage on the selected row when it has one; the cell.
GtkCellRenderer* PackTreeImageCell(GtkTreeView* view, GtkTreeViewColumn* column, int image, int selectedImage);

}  // namespace kvxgtk
