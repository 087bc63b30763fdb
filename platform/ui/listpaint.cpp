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
constexpr int kListBoxRowHeight = 15;

constexpr char kEllipsis[] = "\xE2\x80\xA6";

// The longest beginning of the text, of whole characters, that the context
// draws within the width.
std::string Beginning(DrawContext& dc, const std::string& text, int width)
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

// The text as a cell of the width shows it: whole, or cut to whole
// characters with an ellipsis after them, so that a cut text cannot read
// as a whole one (a cut "Message Type" as its neighbour "Message").
std::string Fit(DrawContext& dc, const std::string& text, int width)
{
    if (width <= 0) return {};
    if (dc.TextWidth(text) <= width) return text;
    const int mark = dc.TextWidth(kEllipsis);
    if (mark > width) return Beginning(dc, text, width);
    return Beginning(dc, text, width - mark) + kEllipsis;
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

// A right-aligned or centred text keeps to the left while its cell runs
// past the view, so the part a person sees starts with the text's start.
void Cell(DrawContext& dc, const Rect& cell, const Rect& client, const std::string& text, COLORREF colour,
          int format = LVCFMT_LEFT)
{
    const Rect shown = Clip(cell, client);
    if (Empty(shown) || text.empty() || cell.bottom > client.bottom) return;
    const std::string fitted = Fit(dc, text, shown.Width() - 2 * kCellMargin);
    if (fitted.empty()) return;
    int x = cell.left + kCellMargin;
    if (format != LVCFMT_LEFT && shown.left == cell.left && shown.right == cell.right) {
        const int room = cell.Width() - 2 * kCellMargin - dc.TextWidth(fitted);
        x += format == LVCFMT_RIGHT ? room : room / 2;
    }
    dc.TextOut(x, cell.top + 2, fitted, colour);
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

// Which scroll bars a list needs for content that ends at (right, bottom)
// when not scrolled, and the area left for the content. A bar needs room
// for its arrows across the control.
struct Bars {
    bool horizontal = false;
    bool vertical = false;
    Rect view;
    int contentRight = 0;  // where the content ends, not scrolled
};

Bars PlaceBars(const Rect& client, int contentRight, int contentBottom)
{
    Bars b;
    b.contentRight = contentRight;
    // Each bar takes room from the other direction: settle in a few passes.
    for (int pass = 0; pass < 3; ++pass) {
        const int right = client.right - (b.vertical ? kScrollBarSize : 0);
        const int bottom = client.bottom - (b.horizontal ? kScrollBarSize : 0);
        b.vertical = contentBottom > bottom && client.Width() >= 2 * kScrollBarSize;
        b.horizontal = contentRight > right && client.Height() >= 2 * kScrollBarSize;
    }
    b.view = {client.left, client.top, client.right - (b.vertical ? kScrollBarSize : 0),
              client.bottom - (b.horizontal ? kScrollBarSize : 0)};
    return b;
}

// The bars placed: the horizontal one in pixels, the vertical one in rows.
struct Extent {
    int total = 0;
    int page = 0;
    int first = 0;
};

void PaintBars(DrawContext& dc, const Rect& client, const Bars& b, Extent across, Extent down, COLORREF arrow)
{
    if (b.vertical)
        PaintScrollBarShape(dc, {b.view.right, client.top, client.right, b.view.bottom}, true, 0,
                            std::max(0, down.total - 1), down.page, down.first, arrow);
    if (b.horizontal)
        PaintScrollBarShape(dc, {client.left, b.view.bottom, b.view.right, client.bottom}, false, 0,
                            std::max(0, across.total - 1), across.page, across.first, arrow);
    if (b.vertical && b.horizontal) dc.FillRect({b.view.right, b.view.bottom, client.right, client.bottom}, kFace);
}

// The width a cell shows its text in (as Cell fits it): to the view's
// edge when the list cannot scroll there.
int ShownWidth(const Rect& cell, const Bars& b)
{
    const int right = b.horizontal ? cell.right : std::min(cell.right, b.view.right);
    return right - std::max(cell.left, b.view.left) - 2 * kCellMargin;
}

void NoteCut(DrawContext& dc, const CWnd& control, const std::string& text, int width, std::vector<std::string>& cut)
{
    if (text.empty()) return;
    const int needs = dc.TextWidth(text);
    if (needs > width)
        cut.push_back(std::to_string(control.GetDlgCtrlID()) + " \"" + text + "\" needs " + std::to_string(needs) +
                      " px, has " + std::to_string(std::max(0, width)));
}

// Where a list view's parts go.
struct ViewLayout {
    Rect client;
    std::vector<int> left;  // of each column, and the right of the last
    int headerTop = 0;
    int top = 0;  // of the rows
    int rowHeight = 0;
    int labelLeft = 0;
    int firstRight = 0;
    Bars bars;
};

ViewLayout LayOutView(const CListCtrl& list, const Rect& rect)
{
    ViewLayout l;
    l.client = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    const int columns = list.GetColumnCount();
    l.left.assign(1, rect.left);
    for (int c = 0; c < columns; ++c) l.left.push_back(l.left.back() + list.GetColumnWidth(c));
    // Without a header the rows begin inside the frame.
    const bool header = !(list.GetStyle() & LVS_NOCOLUMNHEADER);
    l.headerTop = rect.top;
    l.top = header ? rect.top + CListCtrl::kHeaderHeight : l.client.top;
    l.rowHeight = list.GetRowHeight();
    l.labelLeft = l.left[0] + list.GetLabelIndent();
    l.firstRight = columns ? l.left[1] : rect.right;
    l.bars = PlaceBars(l.client, columns ? l.left.back() : rect.left, l.top + list.GetItemCount() * l.rowHeight);
    return l;
}

// A first column's label stands 2 pixels after its picture or check box;
// without either it starts where the column's title does, as the other
// columns' texts do.
Rect LabelCell(const ViewLayout& l, int c, int y)
{
    if (c == 0 && l.labelLeft > l.left[0]) return {l.labelLeft - kCellMargin + 2, y, l.firstRight, y + l.rowHeight};
    return {l.left[c], y, c == 0 ? l.firstRight : l.left[c + 1], y + l.rowHeight};
}

// A list box's rows and how far its widest text reaches.
Bars ListBoxBars(const CListBox& list, DrawContext& dc, const Rect& client)
{
    int right = client.left;
    for (int i = 0; i < list.GetCount(); ++i)
        right = std::max(right, client.left + dc.TextWidth(list.GetText(i)) + 2 * kCellMargin);
    return PlaceBars(client, right, client.top + list.GetCount() * kListBoxRowHeight);
}

// A tree's rows: the first one shown, and how far the widest label reaches.
struct TreeExtent {
    Bars bars;
    int rows = 0;
    int first = 0;
};

TreeExtent TreeBars(const CTreeCtrl& tree, DrawContext& dc, const Rect& rect, const Rect& client)
{
    TreeExtent t;
    const std::vector<HTREEITEM> items = tree.VisibleItems();
    t.rows = static_cast<int>(items.size());
    int right = client.left;
    for (HTREEITEM item : items) {
        Rect label;
        if (!tree.GetItemRect(item, label, true)) continue;
        if (item == items.front()) t.first = std::max(0, -(label.top - CTreeCtrl::kTopInset) / CTreeCtrl::kRowHeight);
        right = std::max(right, rect.left + label.left - kCellMargin + 2 + dc.TextWidth(tree.GetItemText(item)) +
                                    2 * kCellMargin);
    }
    t.bars = PlaceBars(client, right, rect.top + CTreeCtrl::kTopInset + t.rows * CTreeCtrl::kRowHeight);
    return t;
}

}  // namespace

void PaintListView(const CListCtrl& list, DrawContext& dc, const Rect& rect)
{
    dc.FillRect(rect, kWindow);
    const COLORREF text = list.IsWindowEnabled() ? kText : kGrayText;
    const ViewLayout l = LayOutView(list, rect);
    const Rect& view = l.bars.view;
    const std::vector<int>& left = l.left;
    const int columns = list.GetColumnCount();
    const int rowsRight = columns ? left.back() : rect.right;

    if (!(list.GetStyle() & LVS_NOCOLUMNHEADER)) {
        const int top = l.headerTop;
        const Rect header = Clip({rect.left, top, rect.right, top + CListCtrl::kHeaderHeight}, view);
        if (!Empty(header)) dc.FillRect(header, kFace);
        for (int c = 0; c < columns; ++c) {
            const Rect cell{left[c], top, left[c + 1], top + CListCtrl::kHeaderHeight};
            Cell(dc, {cell.left, cell.top + 2, cell.right, cell.bottom}, view, list.GetColumnText(c), text,
                 list.GetColumnFormat(c));
            if (cell.right - 1 < view.right) dc.Line({cell.right - 1, cell.top}, {cell.right - 1, cell.bottom - 1}, kFrame);
        }
        if (!Empty(header)) dc.Line({header.left, header.bottom - 1}, {header.right, header.bottom - 1}, kFrame);
    }

    const bool focused = CWnd::GetFocus() == &list;
    const bool selectionShown = focused || (list.GetStyle() & LVS_SHOWSELALWAYS);
    const bool fullRow = (list.GetExtendedStyle() & LVS_EX_FULLROWSELECT) != 0;
    const bool checkBoxes = (list.GetExtendedStyle() & LVS_EX_CHECKBOXES) != 0;
    const CImageList* images = list.GetImageList(LVSIL_SMALL);
    const int rowHeight = l.rowHeight;
    const int textTop = (rowHeight - CListCtrl::kRowHeight) / 2;
    for (int row = list.GetTopIndex(); row < list.GetItemCount(); ++row) {
        const int y = l.top + (row - list.GetTopIndex()) * rowHeight;
        if (y >= view.bottom) break;
        const Rect line{rect.left, y, rowsRight, y + rowHeight};

        const bool selected = selectionShown && (list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED);
        COLORREF colour = text;
        if (selected) {
            const Rect mark =
                Clip({fullRow ? line.left : l.labelLeft, y, fullRow ? line.right : l.firstRight, line.bottom}, view);
            if (!Empty(mark)) dc.FillRect(mark, focused ? kHighlight : kInactiveHighlight);
            if (focused) colour = kHighlightText;
        }
        // The first column: check box, image, then the label.
        if (checkBoxes && line.bottom <= view.bottom && left[0] + 2 + kCheckBoxSize <= view.right)
            CheckBox(dc, {left[0] + 2, y + textTop + 2}, list.GetCheck(row));
        const int image = list.GetItemImage(row);
        if (images && image >= 0 && image < images->GetImageCount()) {
            // The label stands a pixel after the picture.
            const Point at{l.labelLeft - 1 - images->GetImageWidth(), y + (rowHeight - images->GetImageHeight()) / 2};
            if (Inside({at.x, at.y, at.x + images->GetImageWidth(), at.y + images->GetImageHeight()}, view))
                images->Draw(dc, image, at);
        }
        for (int c = 0; c < std::max(1, columns); ++c) {
            Rect cell = LabelCell(l, c, y);
            cell.top += textTop;
            Cell(dc, cell, view, list.GetItemText(row, c), c == 0 || fullRow ? colour : text, list.GetColumnFormat(c));
        }
    }
    PaintBars(dc, l.client, l.bars, {rowsRight - rect.left, view.right - rect.left, 0},
              {list.GetItemCount(), std::max(1, (view.bottom - l.top) / rowHeight), list.GetTopIndex()}, text);
    dc.FrameRect(rect, kFrame);
}

void PaintListBox(const CListBox& list, DrawContext& dc, const Rect& rect)
{
    dc.FillRect(rect, kWindow);
    const COLORREF text = list.IsWindowEnabled() ? kText : kGrayText;
    const Rect client{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    const Bars bars = ListBoxBars(list, dc, client);
    const Rect& view = bars.view;
    for (int i = 0; i < list.GetCount(); ++i) {
        const Rect line{client.left, client.top + i * kListBoxRowHeight, view.right,
                        client.top + (i + 1) * kListBoxRowHeight};
        if (line.top >= view.bottom) continue;
        const bool selected = list.IsMultipleSelection() ? list.GetSel(i) : list.GetCurSel() == i;
        if (selected) dc.FillRect(Clip(line, view), kHighlight);
        Cell(dc, {line.left - kCellMargin + 2, line.top - 1, line.right, line.bottom}, view, list.GetText(i),
             selected ? kHighlightText : text);
    }
    PaintBars(dc, client, bars, {bars.contentRight - client.left, view.Width(), 0},
              {list.GetCount(), std::max(1, view.Height() / kListBoxRowHeight), 0}, text);
    dc.FrameRect(rect, kFrame);
}

void PaintTreeView(const CTreeCtrl& tree, DrawContext& dc, const Rect& rect)
{
    dc.FillRect(rect, kWindow);
    const COLORREF text = tree.IsWindowEnabled() ? kText : kGrayText;
    const Rect client{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    const TreeExtent extent = TreeBars(tree, dc, rect, client);
    const Rect& view = extent.bars.view;
    const bool focused = CWnd::GetFocus() == &tree;
    const bool selectionShown = focused || (tree.GetStyle() & TVS_SHOWSELALWAYS);
    const CImageList* images = tree.GetImageList(TVSIL_NORMAL);
    for (HTREEITEM item : tree.VisibleItems()) {
        Rect label;
        if (!tree.GetItemRect(item, label, true)) continue;
        const Rect cell{rect.left + label.left, rect.top + label.top, rect.left + label.right, rect.top + label.bottom};
        if (cell.top >= view.bottom || cell.bottom <= view.top) continue;
        // The item's picture between its box and its label: the selected
        // image while the item is selected.
        Rect picture;
        const bool hasPicture = tree.GetItemImageRect(item, picture);
        if (hasPicture && images) {
            int image = -1, selectedImage = -1;
            tree.GetItemImage(item, image, selectedImage);
            if (tree.GetSelectedItem() == item && selectedImage >= 0) image = selectedImage;
            // Cut to the client area, where a scroll bar covers a row.
            const Rect place{rect.left + picture.left, rect.top + picture.top, rect.left + picture.right,
                             rect.top + picture.bottom};
            const Rect shown = Clip(place, view);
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
            if (Inside(box, view)) {
                dc.FrameRect(box, kFrame);
                dc.Line({x + 2, y + 4}, {x + 7, y + 4}, text);
                if (!(tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED))
                    dc.Line({x + 4, y + 2}, {x + 4, y + 7}, text);
            }
        }
        COLORREF colour = text;
        if (selectionShown && tree.GetSelectedItem() == item) {
            const Rect mark = Clip(cell, view);
            if (!Empty(mark)) dc.FillRect(mark, focused ? kHighlight : kInactiveHighlight);
            if (focused) colour = kHighlightText;
        }
        const Rect labelCell{cell.left - kCellMargin + 2, cell.top, view.right, cell.bottom};
        Cell(dc, labelCell, view, tree.GetItemText(item), colour);
    }
    PaintBars(dc, client, extent.bars, {extent.bars.contentRight - rect.left, view.right - rect.left, 0},
              {extent.rows, std::max(1, (view.bottom - rect.top - CTreeCtrl::kTopInset) / CTreeCtrl::kRowHeight),
               extent.first},
              text);
    dc.FrameRect(rect, kFrame);
}

void CutTextsOfList(const CWnd& control, DrawContext& dc, const Rect& rect, std::vector<std::string>& cut)
{
    const Rect client{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    if (auto* list = dynamic_cast<const CListCtrl*>(&control)) {
        const ViewLayout l = LayOutView(*list, rect);
        for (int c = 0; c < list->GetColumnCount(); ++c) {
            if (!(list->GetStyle() & LVS_NOCOLUMNHEADER)) {
                // The last column's title, begun in sight, is whole there,
                // scroll bar or not: a list that lacks a few pixels for its
                // columns cut it ("Message T" at its edge).
                const Rect title{l.left[c], l.headerTop, l.left[c + 1], l.top};
                Bars inSight = l.bars;
                inSight.horizontal = false;
                const bool shownInPart = c == list->GetColumnCount() - 1 && ShownWidth(title, inSight) > 0;
                NoteCut(dc, control, list->GetColumnText(c), ShownWidth(title, shownInPart ? inSight : l.bars), cut);
            }
            for (int row = 0; row < list->GetItemCount(); ++row)
                NoteCut(dc, control, list->GetItemText(row, c), ShownWidth(LabelCell(l, c, l.top), l.bars), cut);
        }
    } else if (auto* box = dynamic_cast<const CListBox*>(&control)) {
        // Scrolled sideways, every item can be read whole.
        const Bars bars = ListBoxBars(*box, dc, client);
        if (bars.horizontal) return;
        for (int i = 0; i < box->GetCount(); ++i)
            NoteCut(dc, control, box->GetText(i), ShownWidth({client.left - kCellMargin + 2, 0, bars.view.right, 0}, bars),
                    cut);
    } else if (auto* tree = dynamic_cast<const CTreeCtrl*>(&control)) {
        const Bars bars = TreeBars(*tree, dc, rect, client).bars;
        if (bars.horizontal) return;
        for (HTREEITEM item : tree->VisibleItems()) {
            Rect label;
            if (!tree->GetItemRect(item, label, true)) continue;
            const int left = rect.left + label.left - kCellMargin + 2;
            NoteCut(dc, control, tree->GetItemText(item), ShownWidth({left, 0, bars.view.right, 0}, bars), cut);
        }
    }
}

}  // namespace ui
