/*
 * Keeps the tabs and the selected index, and works out where each tab lies. Nothing of the layout
 * is stored: text widths give slots, slots and the control's width give row starts, and from these
 * come the row count, the scroll position and the rectangles, so a changed text or size shows at
 * the next call. SetCurSel changes the selection silently, while Choose asks and tells the parent.
 */
#include "platform/ui/tabctrl.h"

#include <algorithm>
#include <numeric>

#include "platform/ui/dialogimage.h"
#include "platform/ui/drawcontext.h"

namespace ui {

int CTabCtrl::InsertItem(int index, const std::string& text, int image)
{
    if (index < 0) return -1;
    if (index > GetItemCount()) index = GetItemCount();
    items_.insert(items_.begin() + index, Item{text, image});
    // The selection stays with its tab: with tab 1 selected, inserting at 0 or 1 makes it 2,
    // inserting at 2 leaves it. An index is at least 0 here, so "none" (-1) is never moved.
    if (sel_ >= index) ++sel_;
    return index;
}

bool CTabCtrl::DeleteItem(int index)
{
    if (index < 0 || index >= GetItemCount()) return false;
    items_.erase(items_.begin() + index);
    // No neighbour takes over when the selected tab goes.
    if (sel_ == index)
        sel_ = -1;
    else if (sel_ > index)
        --sel_;
    return true;
}

void CTabCtrl::DeleteAllItems()
{
    items_.clear();
    sel_ = -1;
}

std::string CTabCtrl::GetItemText(int index) const
{
    return index >= 0 && index < GetItemCount() ? items_[index].text : std::string();
}

bool CTabCtrl::SetItemText(int index, const std::string& text)
{
    if (index < 0 || index >= GetItemCount()) return false;
    items_[index].text = text;
    return true;
}

int CTabCtrl::SetCurSel(int index)
{
    if (index < 0 || index >= GetItemCount()) return -1;
    // -1 also comes back from a successful call when nothing was selected before.
    const int previous = sel_;
    sel_ = index;
    return previous;
}

bool CTabCtrl::Choose(int index)
{
    if (!HasWindow() || !IsWindowEnabled() || index < 0 || index >= GetItemCount()) return false;
    // Choosing the selected tab again succeeds without notifying.
    if (index == sel_) return true;
    NMHDR header;
    // The parent is asked while sel_ still holds the old tab and told once it holds the new one,
    // so GetCurSel gives the right answer in both handlers.
    if (NotifyParent(header, TCN_SELCHANGING) != 0) return false;
    sel_ = index;
    NotifyParent(header, TCN_SELCHANGE);
    return true;
}

std::vector<int> CTabCtrl::SlotWidthsFor(const std::vector<std::string>& texts)
{
    std::vector<int> slots;
    // A text 30 pixels wide takes 30 + 12 + 2 = 44.
    for (const std::string& t : texts) slots.push_back(MeasureDialogText(WithoutMnemonics(t)) + 2 * kTabPadding + kTabGap);
    return slots;
}

std::vector<int> CTabCtrl::SlotWidths() const
{
    std::vector<std::string> texts;
    for (const Item& item : items_) texts.push_back(item.text);
    return SlotWidthsFor(texts);
}

std::vector<int> CTabCtrl::RowStarts(const std::vector<int>& slots, int width)
{
    std::vector<int> starts;
    int used = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // A row holds at least one tab, however narrow the control.
        if (starts.empty() || used + slots[i] > width) {
            starts.push_back(static_cast<int>(i));
            used = 0;
        }
        used += slots[i];
    }
    return starts;
}

int CTabCtrl::RowsFor(const std::vector<int>& slots, int width, bool multiLine)
{
    // A control without tabs still counts as one row.
    return multiLine ? std::max<int>(1, static_cast<int>(RowStarts(slots, width).size())) : 1;
}

int CTabCtrl::RowCount() const { return RowsFor(SlotWidths(), GetWindowRect().Width(), IsMultiLine()); }

bool CTabCtrl::HasScrollArrows() const
{
    if (RowCount() != 1) return false;
    const std::vector<int> slots = SlotWidths();
    return std::accumulate(slots.begin(), slots.end(), 0) > GetWindowRect().Width();
}

int CTabCtrl::FirstShown() const
{
    if (!HasScrollArrows() || sel_ < 0) return 0;
    // From the start when the selected tab fits there, else as far on as
    // it needs to end before the arrows.
    const std::vector<int> slots = SlotWidths();
    const int room = GetWindowRect().Width() - kScrollArrowsWidth;
    // With slots of 50, room for 100 and tab 3 selected, used starts at 200; dropping tabs 0 and 1
    // brings it to 100, so tab 2 is the first shown.
    int first = 0, used = std::accumulate(slots.begin(), slots.begin() + sel_ + 1, 0);
    while (first < sel_ && used > room) used -= slots[first++];
    return first;
}

int CTabCtrl::ShownCount() const
{
    if (!HasScrollArrows()) return GetItemCount();
    const std::vector<int> slots = SlotWidths();
    const int room = GetWindowRect().Width() - kScrollArrowsWidth;
    int shown = 0, used = 0;
    for (int i = FirstShown(); i < GetItemCount() && used + slots[i] <= room; ++i, ++shown) used += slots[i];
    // A tab wider than the room still counts as shown.
    return std::max(1, shown);
}

Rect CTabCtrl::GetItemRect(int index) const
{
    const std::vector<int> slots = SlotWidths();
    if (index < 0 || index >= GetItemCount()) return {};
    auto span = [&](int from, int to) { return std::accumulate(slots.begin() + from, slots.begin() + to, 0); };
    if (RowCount() == 1) {
        const int first = FirstShown();
        // Tabs scrolled off get negative positions: with slots of 50 and tab 2 first, tab 0 starts
        // at -100.
        const int left = index >= first ? span(first, index) : -span(index, first);
        return {left, 0, left + slots[index] - kTabGap, kTabHeight};
    }
    const int width = GetWindowRect().Width();
    const std::vector<int> starts = RowStarts(slots, width);
    const int rows = static_cast<int>(starts.size());
    // The row is the one before the first start beyond i: for starts 0, 3, 5 tab 3 is in row 1.
    auto rowOf = [&](int i) { return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), i) - starts.begin()) - 1; };
    const int row = rowOf(index);
    const int begin = starts[row], end = row + 1 < rows ? starts[row + 1] : GetItemCount();
    // Stacked rows are stretched to the control's width, the room left
    // shared out among their tabs, and the selected tab's row is turned
    // next to the page: the rows after it move up, those before it go
    // round to the top, in their order.
    const int extra = std::max(0, width + kTabGap - span(begin, end));
    const int n = end - begin;
    // Shares are cumulative, so rounding loses no pixel: 10 over three tabs gives offsets 0, 3, 6,
    // 10, and the last tab ends exactly at the width.
    auto share = [&](int k) { return extra * k / n; };
    const int left = span(begin, index) + share(index - begin);
    const int right = span(begin, index + 1) + share(index - begin + 1) - kTabGap;
    // Without a selection the last row counts as selected, which leaves the rows in their order.
    const int selectedRow = sel_ >= 0 ? rowOf(sel_) : rows - 1;
    // Of three rows with row 0 selected, row 0 lands at 2, row 1 at 0 and row 2 at 1. Adding 2 *
    // rows keeps the left side of % from going negative.
    const int shown = (row - selectedRow - 1 + 2 * rows) % rows;
    return {left, shown * kTabHeight, right, (shown + 1) * kTabHeight};
}

}  // namespace ui
