#pragma once
// Pictures of lists. A list view in report mode: the header, the rows shown
// from the top row on with their check boxes, images and texts, and the
// selection (in a view without the focus only with LVS_SHOWSELALWAYS). A
// list box: its items from the first on, the selected ones highlighted.

#include "platform/ui/drawcontext.h"

namespace ui {

class CListBox;
class CListCtrl;
class CTreeCtrl;

// rect: the control's rectangle in the picture's coordinates.
void PaintListView(const CListCtrl& list, DrawContext& dc, const Rect& rect);
void PaintListBox(const CListBox& list, DrawContext& dc, const Rect& rect);
// A tree: the items shown from the top row on, a box before each item with
// children, then the item's picture from the tree's image list (the
// selected image for the selected item), the selection as in a list view.
void PaintTreeView(const CTreeCtrl& tree, DrawContext& dc, const Rect& rect);

}  // namespace ui
