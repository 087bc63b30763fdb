#include "platform/ui/listpaint.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/palette.h"
#include "platform/ui/treectrl.h"

namespace ui {

namespace {

using namespace palette;

constexpr int kCellMargin = 4;
constexpr int kCheckBoxSize = 13;
constexpr int kStateWidth = 16;
constexpr int kListBoxRowHeight = 15;

// The longest beginning of the text, of whole characters, that the context
// draws within the width.
std::string Fit(DrawContext& dc, const std::string& text, int width)
{
    if (width <= 0) return {};
    if (dc.TextWidth(text) <= width) return text;
    // Where each character of the UTF-8 text ends.
    std::vector<std::size_t> ends;
    for (std::size_t i = 1; i <= text.size(); ++i)
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ends.push_back(i);
    // The most characters that fit: widths grow with the characters.
    std::size_t fit = 0, over = ends.size();
    while (over - fit > 1) {
        const std::size_t middle = (fit + over) / 2;
        if (dc.TextWidth(text.substr(0, ends[middle - 1])) <= width)
            fit = middle;
        else
            over = middle;
    }
    return fit ? text.substr(0, ends[fit - 1]) : std::string();
}

Rect Clip(Rect r, const Rect& to)
{
    r.left = std::max(r.left, to.left);
    r.top = std::max(r.top, to.top);
    r.right = std::min(r.right, to.right);
    r.bottom = std::min(r.bottom, to.bottom);
    return r;
}

bool Empty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

bool Inside(const Rect& r, const Rect& in)
{
    return r.left >= in.left && r.top >= in.top && r.right <= in.right && r.bottom <= in.bottom;
}

void Cell(DrawContext& dc, const Rect& cell, const Rect& client, const std::string& text, COLORREF colour)
{
    const Rect shown = Clip(cell, client);
    if (Empty(shown) || text.empty() || cell.bottom > client.bottom) return;
    const std::string fitted = Fit(dc, text, shown.Width() - 2 * kCellMargin);
    if (!fitted.empty()) dc.TextOut(cell.left + kCellMargin, cell.top + 2, fitted, colour);
}

void CheckBox(DrawContext& dc, Point at, bool checked)
{
    const Rect box{at.x, at.y, at.x + kCheckBoxSize, at.y + kCheckBoxSize};
    dc.FillRect(box, kWindow);
    dc.FrameRect(box, kFrame);
    if (!checked) return;
    for (int d = 0; d < 2; ++d) {
        dc.Line({box.left + 3, box.top + 6 + d}, {box.left + 5, box.top + 8 + d}, kText);
        dc.Line({box.left + 5, box.top + 8 + d}, {box.left + 10, box.top + 3 + d}, kText);
    }
}

}  // namespace

void PaintListView(const CListCtrl& list, DrawContext& dc, const Rect& rect)
{
    dc.FillRect(rect, kWindow);
    const COLORREF text = list.IsWindowEnabled() ? kText : kGrayText;
    const Rect client{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    const int columns = list.GetColumnCount();
    std::vector<int> left(1, rect.left);
    for (int c = 0; c < columns; ++c) left.push_back(left.back() + list.GetColumnWidth(c));
    const int rowsRight = columns ? left.back() : rect.right;

    // Without a header the rows begin inside the frame.
    int top = client.top;
    if (!(list.GetStyle() & LVS_NOCOLUMNHEADER)) {
        top = rect.top;
        const Rect header = Clip({rect.left, top, rect.right, top + CListCtrl::kHeaderHeight}, client);
        if (!Empty(header)) dc.FillRect(header, kFace);
        for (int c = 0; c < columns; ++c) {
            const Rect cell{left[c], top, left[c + 1], top + CListCtrl::kHeaderHeight};
            Cell(dc, {cell.left, cell.top + 2, cell.right, cell.bottom}, client, list.GetColumnText(c), text);
            if (cell.right - 1 < client.right) dc.Line({cell.right - 1, cell.top}, {cell.right - 1, cell.bottom - 1}, kFrame);
        }
        if (!Empty(header)) dc.Line({header.left, header.bottom - 1}, {header.right, header.bottom - 1}, kFrame);
        top += CListCtrl::kHeaderHeight;
    }

    const bool focused = CWnd::GetFocus() == &list;
    const bool selectionShown = focused || (list.GetStyle() & LVS_SHOWSELALWAYS);
    const bool fullRow = (list.GetExtendedStyle() & LVS_EX_FULLROWSELECT) != 0;
    const bool checkBoxes = (list.GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0;
    const CImageList* images = list.GetImageList(LVSIL_SMALL);
    const int firstRight = columns ? left[1] : rect.right;
    const int stateWidth = checkBoxes ? kStateWidth : 0;
    const int imageWidth = images ? images->GetImageWidth() + 2 : 0;
    const int labelLeft = left[0] + stateWidth + imageWidth;
    const int rowHeight = list.GetRowHeight();
    const int textTop = (rowHeight - CListCtrl::kRowHeight) / 2;
    for (int row = list.GetTopIndex(); row < list.GetItemCount(); ++row) {
        const int y = top + (row - list.GetTopIndex()) * rowHeight;
        if (y >= client.bottom) break;
        const Rect line{rect.left, y, rowsRight, y + rowHeight};

        const bool selected = selectionShown && (list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED);
        COLORREF colour = text;
        if (selected) {
            const Rect mark = Clip({fullRow ? line.left : labelLeft, y, fullRow ? line.right : firstRight, line.bottom}, client);
            if (!Empty(mark)) dc.FillRect(mark, focused ? kHighlight : kInactiveHighlight);
            if (focused) colour = kHighlightText;
        }
        // The first column: check box, image, then the label.
        if (checkBoxes && line.bottom <= client.bottom) CheckBox(dc, {left[0] + 2, y + textTop + 2}, list.GetCheck(row));
        const int image = list.GetItemImage(row);
        if (images && image >= 0 && image < images->GetImageCount()) {
            const Point at{left[0] + stateWidth + 1, y + (rowHeight - images->GetImageHeight()) / 2};
            if (Inside({at.x, at.y, at.x + images->GetImageWidth(), at.y + images->GetImageHeight()}, client))
                images->Draw(dc, image, at);
        }
        Cell(dc, {labelLeft - kCellMargin + 2, y + textTop, firstRight, line.bottom}, client, list.GetItemText(row, 0), colour);
        for (int c = 1; c < columns; ++c)
            Cell(dc, {left[c], y + textTop, left[c + 1], line.bottom}, client, list.GetItemText(row, c), fullRow ? colour : text);
    }
    dc.FrameRect(rect, kFrame);
}

void PaintListBox(const CListBox& list, DrawContext& dc, const Rect& rect)
{
    dc.FillRect(rect, kWindow);
    const COLORREF text = list.IsWindowEnabled() ? kText : kGrayText;
    const Rect client{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    for (int i = 0; i < list.GetCount(); ++i) {
        const Rect line{client.left, client.top + i * kListBoxRowHeight, client.right,
                        client.top + (i + 1) * kListBoxRowHeight};
        if (line.top >= client.bottom) break;
        const bool selected = list.IsMultipleSelection() ? list.GetSel(i) : list.GetCurSel() == i;
        if (selected) dc.FillRect(Clip(line, client), kHighlight);
        Cell(dc, {line.left - kCellMargin + 2, line.top - 1, line.right, line.bottom}, client, list.GetText(i),
             selected ? kHighlightText : text);
    }
    dc.FrameRect(rect, kFrame);
}

void PaintTreeView(const CTreeCtrl& tree, DrawContext& dc, const Rect& rect)
{
    dc.FillRect(rect, kWindow);
    const COLORREF text = tree.IsWindowEnabled() ? kText : kGrayText;
    const Rect client{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    const bool focused = CWnd::GetFocus() == &tree;
    const bool selectionShown = focused || (tree.GetStyle() & TVS_SHOWSELALWAYS);
    const CImageList* images = tree.GetImageList(TVSIL_NORMAL);
    for (HTREEITEM item : tree.VisibleItems()) {
        Rect label;
        if (!tree.GetItemRect(item, label, true)) continue;
        const Rect cell{rect.left + label.left, rect.top + label.top, rect.left + label.right, rect.top + label.bottom};
        if (cell.top >= client.bottom) break;
        if (cell.bottom <= client.top) continue;
        // The item's picture between its box and its label: the selected
        // image while the item is selected.
        Rect picture;
        const bool hasPicture = tree.GetItemImageRect(item, picture);
        if (hasPicture && images) {
            int image = -1, selectedImage = -1;
            tree.GetItemImage(item, image, selectedImage);
            if (tree.GetSelectedItem() == item && selectedImage >= 0) image = selectedImage;
            // Cut to the client area: the first row's image meets the border.
            const Rect place{rect.left + picture.left, rect.top + picture.top, rect.left + picture.right,
                             rect.top + picture.bottom};
            const Rect shown = Clip(place, client);
            if (!Empty(shown) && image >= 0 && image < images->GetImageCount()) {
                std::vector<COLORREF> pixels;
                for (int y = shown.top; y < shown.bottom; ++y)
                    for (int x = shown.left; x < shown.right; ++x)
                        pixels.push_back(images->GetPixel(image, x - place.left, y - place.top));
                dc.DrawPixels(shown, pixels);
            }
        }
        // A box before an item with children: "+" closed, "-" open.
        if (tree.ItemHasChildren(item)) {
            const int x = (hasPicture ? rect.left + picture.left : cell.left) - 14, y = cell.top + 4;
            const Rect box{x, y, x + 9, y + 9};
            if (Inside(box, client)) {
                dc.FrameRect(box, kFrame);
                dc.Line({x + 2, y + 4}, {x + 7, y + 4}, text);
                if (!(tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED))
                    dc.Line({x + 4, y + 2}, {x + 4, y + 7}, text);
            }
        }
        COLORREF colour = text;
        if (selectionShown && tree.GetSelectedItem() == item) {
            const Rect mark = Clip(cell, client);
            if (!Empty(mark)) dc.FillRect(mark, focused ? kHighlight : kInactiveHighlight);
            if (focused) colour = kHighlightText;
        }
        const Rect labelCell{cell.left - kCellMargin + 2, cell.top, client.right, cell.bottom};
        Cell(dc, labelCell, client, tree.GetItemText(item), colour);
    }
    dc.FrameRect(rect, kFrame);
}

}  // namespace ui
