/*
 * Holds a report view's columns and rows and works out its geometry from them, without drawing
 * anything here. The header height, row height, column widths and first shown row (top_) together
 * place each cell, and the hit tests run the same sums backwards. State changes pass through
 * ChangeState, which tells the parent about real changes. The simulated clicks at the end build on
 * these parts: they scroll the row into view, move the pointer and focus, change the selection and
 * then notify the parent.
 */
#include "platform/ui/listctrl.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/dialogimage.h"
#include "platform/ui/imagelist.h"

namespace ui {

namespace {

std::string Lower(std::string s)
{
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char beyond ASCII can have.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// These lie within LVIS_STATEIMAGEMASK, apart from the focus and selection bits, so a check mark
// changes without touching those.
constexpr unsigned kUnchecked = 0x1000;
constexpr unsigned kChecked = 0x2000;
// Room around a column's text: the pictures' and the desktop's cells and
// header buttons set their texts in by less.
constexpr int kMargin = 12;

}  // namespace

// Without a header the rows start at 0; the cell rectangles, hit tests and scrolling all take
// their offset from here.
int CListCtrl::HeaderHeight() const { return (GetStyle() & LVS_NOCOLUMNHEADER) ? 0 : kHeaderHeight; }

int CListCtrl::InsertColumn(int index, const std::string& text, int format, int width)
{
    if (index < 0) return -1;
    index = std::min(index, GetColumnCount());
    if (width < 0) width = MeasureDialogText(text) + kMargin;
    columns_.insert(columns_.begin() + index, Column{text, format, width});
    // The rows' texts shift along with the columns. A row whose texts end before the index needs
    // no change, since missing texts read as empty.
    for (Row& row : rows_)
        if (static_cast<int>(row.texts.size()) > index) row.texts.insert(row.texts.begin() + index, std::string());
    return index;
}

bool CListCtrl::DeleteColumn(int index)
{
    if (index < 0 || index >= GetColumnCount()) return false;
    columns_.erase(columns_.begin() + index);
    for (Row& row : rows_)
        if (static_cast<int>(row.texts.size()) > index) row.texts.erase(row.texts.begin() + index);
    return true;
}

std::string CListCtrl::GetColumnText(int index) const
{
    return index >= 0 && index < GetColumnCount() ? columns_[index].text : std::string();
}

int CListCtrl::GetColumnFormat(int index) const
{
    // Column 0 fails the test on purpose and reports left, whatever format it was inserted with.
    return index > 0 && index < GetColumnCount() ? columns_[index].format : LVCFMT_LEFT;
}

bool CListCtrl::SetColumnWidth(int index, int width)
{
    if (index < 0 || index >= GetColumnCount()) return false;
    // With a widest text of 50 pixels a column becomes 62 wide; a first column whose rows have
    // check boxes but no images becomes 62 + 16 = 78.
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        int widest = width == LVSCW_AUTOSIZE_USEHEADER ? MeasureDialogText(columns_[index].text) : 0;
        for (const Row& row : rows_)
            if (index < static_cast<int>(row.texts.size())) widest = std::max(widest, MeasureDialogText(row.texts[index]));
        width = widest + kMargin;
        // The first column's texts follow the rows' check boxes and images.
        if (index == 0) width += GetLabelIndent();
    }
    // Negative widths other than the two autosize codes are refused and leave the column as it
    // was.
    if (width < 0) return false;
    columns_[index].width = width;
    return true;
}

void CListCtrl::WidenColumnsToTexts()
{
    for (int c = 0; c < GetColumnCount(); ++c) {
        // The old width is kept aside because SetColumnWidth overwrites it and may shrink the
        // column; the larger of the two then stays.
        const int width = columns_[c].width;
        SetColumnWidth(c, LVSCW_AUTOSIZE_USEHEADER);
        columns_[c].width = std::max(width, columns_[c].width);
    }
}

int CListCtrl::GetColumnWidth(int index) const
{
    return index >= 0 && index < GetColumnCount() ? columns_[index].width : 0;
}

int CListCtrl::InsertItem(int index, const std::string& text, int image)
{
    if (index < 0) return -1;
    index = std::min(index, GetItemCount());
    const std::uint32_t style = GetStyle();
    // A sorting style overrides the index asked for, though a negative one is still refused. Case
    // is ignored and a new row goes after its equals: "b" put into "a", "B", "c" in ascending
    // order lands at 2. With both styles set, ascending wins.
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        const bool ascending = (style & LVS_SORTASCENDING) != 0;
        const std::string key = Lower(text);
        index = 0;
        while (index < GetItemCount()) {
            const std::string other = Lower(rows_[index].texts[0]);
            if (ascending ? key < other : key > other) break;
            ++index;
        }
    }
    Row row;
    // A row gets at least one text even when there are no columns yet, so that texts[0] can hold
    // its label.
    row.texts.assign(std::max(1, GetColumnCount()), std::string());
    row.texts[0] = text;
    row.image = image;
    // The state is set at insertion, so a row added before the check box style has no state image;
    // GetCheck reports it as unchecked.
    if (extended_ & LVS_EX_CHECKBOXES) row.state = kUnchecked;
    rows_.insert(rows_.begin() + index, std::move(row));
    return index;
}

bool CListCtrl::DeleteItem(int index)
{
    if (index < 0 || index >= GetItemCount()) return false;
    rows_.erase(rows_.begin() + index);
    // Keeps the first shown row within the rows left, or at 0 when none are.
    top_ = std::min(top_, std::max(0, GetItemCount() - 1));
    return true;
}

void CListCtrl::DeleteAllItems()
{
    rows_.clear();
    top_ = 0;
}

bool CListCtrl::SetItemText(int row, int subItem, const std::string& text)
{
    if (row < 0 || row >= GetItemCount() || subItem < 0 || subItem >= std::max(1, GetColumnCount())) return false;
    std::vector<std::string>& texts = rows_[row].texts;
    // A row inserted before some of the columns can hold fewer texts than there are columns, so it
    // grows when a later one is set.
    if (static_cast<int>(texts.size()) <= subItem) texts.resize(subItem + 1);
    texts[subItem] = text;
    return true;
}

std::string CListCtrl::GetItemText(int row, int subItem) const
{
    if (row < 0 || row >= GetItemCount() || subItem < 0) return {};
    const std::vector<std::string>& texts = rows_[row].texts;
    return subItem < static_cast<int>(texts.size()) ? texts[subItem] : std::string();
}

bool CListCtrl::SetItemData(int row, std::uintptr_t data)
{
    if (row < 0 || row >= GetItemCount()) return false;
    rows_[row].data = data;
    return true;
}

std::uintptr_t CListCtrl::GetItemData(int row) const
{
    return row >= 0 && row < GetItemCount() ? rows_[row].data : 0;
}

int CListCtrl::GetItemImage(int row) const { return row >= 0 && row < GetItemCount() ? rows_[row].image : -1; }

CImageList* CListCtrl::SetImageList(CImageList* list, int kind)
{
    if (kind < LVSIL_NORMAL || kind > LVSIL_STATE) return nullptr;
    CImageList* before = GetImageList(kind);
    // The list's lifetime token is stored beside the plain pointer, since the control doesn't own
    // the list and has to notice when it goes.
    imageLists_[kind] = list ? ImageListRef{list, list->Lifetime()} : ImageListRef{};
    return before;
}

CImageList* CListCtrl::GetImageList(int kind) const
{
    if (kind < LVSIL_NORMAL || kind > LVSIL_STATE) return nullptr;
    const ImageListRef& ref = imageLists_[kind];
    // The pointer is handed out just while the token lives; otherwise it would point at a
    // destroyed list.
    return ref.alive.expired() ? nullptr : ref.list;
}

int CListCtrl::GetImageMargin() const
{
    const CImageList* images = GetImageList(LVSIL_SMALL);
    // An image 16 high fits a 17 pixel row and gets no margin; from 17 on it gets 2 pixels on each
    // side.
    return images && images->GetImageHeight() >= kRowHeight ? 2 : 0;
}

int CListCtrl::GetLabelIndent() const
{
    const CImageList* images = GetImageList(LVSIL_SMALL);
    const int state = (extended_ & LVS_EX_CHECKBOXES) ? kStateWidth : 0;
    if (!images) return state;
    // The picture a pixel past the check box, or its margin off the frame;
    // a small one without a check box where the column's title starts (4
    // pixels in, as the desktop shows it: 1 pixel in, it stood on the frame
    // and left of the title). The label a pixel after the picture.
    constexpr int kTitleIndent = 4;
    const int margin = GetImageMargin();
    // For images 16 x 16 the label starts at 4 + 16 + 1 = 21, or with a check box at 16 + 1 + 16 +
    // 1 = 34. For 32 x 32 without a check box it starts at 0 + 1 + 2 + 32 + 1 = 36.
    const int picture = state || margin ? state + 1 + margin : kTitleIndent;
    return picture + images->GetImageWidth() + 1;
}

int CListCtrl::GetRowHeight() const
{
    const CImageList* images = GetImageList(LVSIL_SMALL);
    if (!images) return kRowHeight;
    const int margin = GetImageMargin();
    // Images 16 high keep rows of 17, while images 32 high make them 32 + 2 * 2 = 36.
    return margin ? images->GetImageHeight() + 2 * margin : std::max(kRowHeight, images->GetImageHeight() + 1);
}

// The row must be valid, as it isn't checked here. Bits outside the mask keep their value, and a
// call that changes nothing sends nothing. The new state is stored before the parent is told, so a
// handler that asks for it gets the new one.
void CListCtrl::ChangeState(int row, unsigned state, unsigned mask)
{
    Row& r = rows_[row];
    const unsigned old = r.state;
    const unsigned next = (old & ~mask) | (state & mask);
    if (next == old) return;
    r.state = next;
    NMLISTVIEW info;
    info.iItem = row;
    info.uNewState = next;
    info.uOldState = old;
    info.uChanged = LVIF_STATE;
    info.lParam = r.data;
    NotifyParent(info.hdr, LVN_ITEMCHANGED);
}

bool CListCtrl::SetItemState(int row, unsigned state, unsigned mask)
{
    if (row == -1) {
        // Each row goes through the full rules, so focusing all rows, or selecting all in a
        // single-selection list, leaves just the last one so marked.
        for (int i = 0; i < GetItemCount(); ++i) SetItemState(i, state, mask);
        return true;
    }
    if (row < 0 || row >= GetItemCount()) return false;
    // One row has the focus; a single-selection list one selected row.
    if ((mask & state & LVIS_FOCUSED))
        for (int i = 0; i < GetItemCount(); ++i)
            if (i != row && (rows_[i].state & LVIS_FOCUSED)) ChangeState(i, 0, LVIS_FOCUSED);
    // The other rows lose their selection first, so the parent hears of the deselection before the
    // new selection.
    if ((mask & state & LVIS_SELECTED) && (GetStyle() & LVS_SINGLESEL))
        for (int i = 0; i < GetItemCount(); ++i)
            if (i != row && (rows_[i].state & LVIS_SELECTED)) ChangeState(i, 0, LVIS_SELECTED);
    ChangeState(row, state, mask);
    return true;
}

unsigned CListCtrl::GetItemState(int row, unsigned mask) const
{
    return row >= 0 && row < GetItemCount() ? rows_[row].state & mask : 0;
}

bool CListCtrl::SetCheck(int row, bool checked)
{
    return SetItemState(row, checked ? kChecked : kUnchecked, LVIS_STATEIMAGEMASK);
}

// The whole state image field is compared, so a row without a state image counts as unchecked.
bool CListCtrl::GetCheck(int row) const { return GetItemState(row, LVIS_STATEIMAGEMASK) == kChecked; }

int CListCtrl::GetNextItem(int start, unsigned flags) const
{
    // The search begins after start, so passing the last result walks through the matches. Given
    // both flags a row must meet both; with LVNI_ALL the next row matches.
    for (int i = std::max(0, start + 1); i < GetItemCount(); ++i) {
        if ((flags & LVNI_SELECTED) && !(rows_[i].state & LVIS_SELECTED)) continue;
        if ((flags & LVNI_FOCUSED) && !(rows_[i].state & LVIS_FOCUSED)) continue;
        return i;
    }
    return -1;
}

int CListCtrl::GetSelectedCount() const
{
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; }));
}

bool CListCtrl::EnsureVisible(int row)
{
    if (row < 0 || row >= GetItemCount()) return false;
    // Counts the rows that fit whole, at least one. With a height of 105, a header of 20 and rows
    // of 17, five fit; from top 0, asking for row 7 moves the top to 3.
    const int shown = std::max(1, (GetWindowRect().Height() - HeaderHeight()) / GetRowHeight());
    if (row < top_) top_ = row;
    if (row >= top_ + shown) top_ = row - shown + 1;
    return true;
}

int CListCtrl::FindItem(const std::string& text, int start, bool partial) const
{
    const std::string key = Lower(text);
    for (int i = std::max(0, start + 1); i < GetItemCount(); ++i) {
        const std::string t = Lower(rows_[i].texts[0]);
        // An empty text with partial matches the next row, because every text begins with it.
        if (partial ? t.compare(0, key.size(), key) == 0 : t == key) return i;
    }
    return -1;
}

bool CListCtrl::GetSubItemRect(int row, int subItem, Rect& rect) const
{
    if (row < 0 || row >= GetItemCount() || subItem < 0 || subItem >= std::max(1, GetColumnCount())) return false;
    int x = 0;
    for (int c = 0; c < subItem; ++c) x += columns_[c].width;
    // Without columns the single cell takes the window's width.
    const int width = GetColumnCount() ? columns_[subItem].width : GetWindowRect().Width();
    // Rows scrolled off above the top get a y above the first row's place. With top 2, a header of
    // 20 and rows of 17, row 4 starts at 20 + 2 * 17 = 54.
    const int y = HeaderHeight() + (row - top_) * GetRowHeight();
    rect = {x, y, x + width, y + GetRowHeight()};
    return true;
}

bool CListCtrl::GetItemRect(int row, Rect& rect) const
{
    if (!GetSubItemRect(row, 0, rect)) return false;
    int width = 0;
    for (const Column& c : columns_) width += c.width;
    // The rectangle of the first cell is stretched over all the columns; without columns it keeps
    // the window's width.
    rect.right = rect.left + std::max(width, rect.Width());
    return true;
}

int CListCtrl::SubItemHitTest(LVHITTESTINFO& info) const
{
    info.iItem = -1;
    info.iSubItem = 0;
    info.flags = LVHT_NOWHERE;
    if (info.pt.y < HeaderHeight() || info.pt.x < 0) return -1;
    // The inverse of GetSubItemRect: y 54 with a header of 20, rows of 17 and top 2 gives 34 / 17
    // + 2 = row 4.
    const int row = (info.pt.y - HeaderHeight()) / GetRowHeight() + top_;
    if (row >= GetItemCount()) {
        info.flags = LVHT_BELOW;
        return -1;
    }
    int x = 0;
    for (int c = 0; c < GetColumnCount(); ++c) {
        if (info.pt.x >= x && info.pt.x < x + columns_[c].width) {
            info.iItem = row;
            info.iSubItem = c;
            const bool checkBox = c == 0 && (extended_ & LVS_EX_CHECKBOXES) && info.pt.x < 16;
            info.flags = checkBox ? LVHT_ONITEMSTATEICON : LVHT_ONITEMLABEL;
            // Only the first column is the item unless whole rows select.
            if (c > 0 && !(extended_ & LVS_EX_FULLROWSELECT)) info.flags = LVHT_NOWHERE;
            // The row and column are reported even where the flags say nowhere, so a caller can
            // find the cell under the point without full-row selection.
            return row;
        }
        x += columns_[c].width;
    }
    return -1;
}

int CListCtrl::HitTest(Point point, unsigned* flags) const
{
    LVHITTESTINFO info;
    info.pt = point;
    SubItemHitTest(info);
    if (flags) *flags = info.flags;
    // Goes by the flags and not by iItem, so a point on a later column counts as a miss unless
    // whole rows select.
    return (info.flags & LVHT_ONITEM) ? info.iItem : -1;
}

bool CListCtrl::SortItems(const std::function<int(std::uintptr_t, std::uintptr_t)>& compare)
{
    if (!compare) return false;
    // Rows that compare equal keep their order. Whole rows move, so texts, image, data and state
    // stay together, while the first shown position remains.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) { return compare(a.data, b.data) < 0; });
    return true;
}

bool CListCtrl::Activate(int row, int subItem, int code)
{
    Rect cell;
    // GetSubItemRect also serves as the range check here, before anything is changed.
    if (!HasWindow() || !IsWindowEnabled() || !GetSubItemRect(row, subItem, cell)) return false;
    EnsureVisible(row);
    // Scrolling may have moved the row, so its rectangle is taken again before the pointer is
    // placed.
    GetSubItemRect(row, subItem, cell);
    // At most 20 pixels into the cell: a cell 100 wide is hit at 20, one 30 wide at its middle,
    // 15.
    const Point at{cell.left + std::min(cell.Width() / 2, 20), (cell.top + cell.bottom) / 2};
    SetCursorPos(at);
    SetFocus();
    // Clears the other rows where several may be selected; for a single-selection list
    // SetItemState does this itself.
    if (!(GetStyle() & LVS_SINGLESEL))
        for (int i = 0; i < GetItemCount(); ++i)
            if (i != row && (rows_[i].state & LVIS_SELECTED)) ChangeState(i, 0, LVIS_SELECTED);
    SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    NMITEMACTIVATE info;
    info.iItem = row;
    info.iSubItem = subItem;
    info.ptAction = at;
    // A double click reports NM_CLICK first and then NM_DBLCLK, a plain click NM_CLICK once, and a
    // right click NM_RCLICK alone. The selection is already changed when they arrive.
    if (code != NM_RCLICK) NotifyParent(info.hdr, NM_CLICK);
    if (code != NM_CLICK) NotifyParent(info.hdr, code);
    return true;
}

bool CListCtrl::Click(int row, int subItem) { return Activate(row, subItem, NM_CLICK); }
bool CListCtrl::DoubleClick(int row, int subItem) { return Activate(row, subItem, NM_DBLCLK); }
bool CListCtrl::RightClick(int row, int subItem) { return Activate(row, subItem, NM_RCLICK); }

bool CListCtrl::ClickCheckBox(int row)
{
    if (!HasWindow() || !IsWindowEnabled() || !(extended_ & LVS_EX_CHECKBOXES)) return false;
    if (row < 0 || row >= GetItemCount()) return false;
    // Toggles the mark through the item state, so the parent gets LVN_ITEMCHANGED but no NM_CLICK,
    // and the selection and focus stay as they are.
    return SetCheck(row, !GetCheck(row));
}

bool CListCtrl::ClickHeader(int column)
{
    if (!HasWindow() || !IsWindowEnabled() || column < 0 || column >= GetColumnCount() || HeaderHeight() == 0)
        return false;
    // The item stays at its default of -1, since a header click belongs to a column and to no row.
    // Nothing is sorted here; that is left to the parent.
    NMLISTVIEW info;
    info.iSubItem = column;
    NotifyParent(info.hdr, LVN_COLUMNCLICK);
    return true;
}

}  // namespace ui
