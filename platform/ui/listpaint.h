#pragma once
// Pictures of lists. A list view in report mode: the header, the rows shown
// from the top row on with their check boxes, images and texts, and the
// selection (in a view without the focus only with LVS_SHOWSELALWAYS). A
// list box: its items from the first on, the selected ones highlighted.
// A list whose rows or columns do not fit shows scroll bars inside its
// frame, as on a screen, so a person sees that there is more.

#include <string>
#include <vector>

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

// The texts of a list view (header and cells), a list box or a tree that
// its picture cuts where the list cannot be scrolled to the rest of them:
// a text wider than its column, or running past the list's right edge
// when the list has no horizontal scroll bar. Each as
// "<id> "<text>" needs <w> px, has <w>".
void CutTextsOfList(const CWnd& control, DrawContext& dc, const Rect& rect, std::vector<std::string>& cut);

// Scroll bars, as the pictures draw them: arrow buttons at the ends, the
// track between them and a thumb as long against the track as the page is
// against the range, placed at the position.
inline constexpr int kScrollBarSize = 17;
void PaintScrollBarShape(DrawContext& dc, const Rect& rect, bool vertical, int minimum, int maximum, int page, int pos,
                         COLORREF arrow);

}  // namespace ui
