#include "platform/ui/tabctrl.h"

#include <algorithm>

namespace ui {

int CTabCtrl::InsertItem(int index, const std::string& text, int image)
{
    if (index < 0) return -1;
    if (index > GetItemCount()) index = GetItemCount();
    items_.insert(items_.begin() + index, Item{text, image});
    if (sel_ >= index) ++sel_;
    return index;
}

bool CTabCtrl::DeleteItem(int index)
{
    if (index < 0 || index >= GetItemCount()) return false;
    items_.erase(items_.begin() + index);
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
    const int previous = sel_;
    sel_ = index;
    return previous;
}

bool CTabCtrl::Choose(int index)
{
    if (!HasWindow() || !IsWindowEnabled() || index < 0 || index >= GetItemCount()) return false;
    if (index == sel_) return true;
    NMHDR header;
    if (NotifyParent(header, TCN_SELCHANGING) != 0) return false;
    sel_ = index;
    NotifyParent(header, TCN_SELCHANGE);
    return true;
}

int CTabCtrl::RowsFor(int count, int width, bool multiLine)
{
    const int perRow = std::max(1, width / kTabWidth);
    return multiLine && count > perRow ? (count + perRow - 1) / perRow : 1;
}

int CTabCtrl::RowCount() const { return RowsFor(GetItemCount(), GetWindowRect().Width(), IsMultiLine()); }

bool CTabCtrl::HasScrollArrows() const
{
    return RowCount() == 1 && GetItemCount() * kTabWidth > GetWindowRect().Width();
}

int CTabCtrl::ShownCount() const
{
    if (!HasScrollArrows()) return GetItemCount();
    return std::max(1, (GetWindowRect().Width() - kScrollArrowsWidth) / kTabWidth);
}

int CTabCtrl::FirstShown() const
{
    if (!HasScrollArrows() || sel_ < 0) return 0;
    return std::clamp(sel_ - ShownCount() + 1, 0, std::max(0, GetItemCount() - ShownCount()));
}

Rect CTabCtrl::GetItemRect(int index) const
{
    if (RowCount() == 1) {
        const int column = index - FirstShown();
        return {column * kTabWidth, 0, (column + 1) * kTabWidth - 2, kTabHeight};
    }
    const int perRow = std::max(1, GetWindowRect().Width() / kTabWidth);
    const int row = index / perRow, column = index % perRow;
    return {column * kTabWidth, row * kTabHeight, (column + 1) * kTabWidth - 2, (row + 1) * kTabHeight};
}

}  // namespace ui
