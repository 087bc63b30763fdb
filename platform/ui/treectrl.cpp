/*
 * Keeps a tree of labelled items in memory and answers where each one would be drawn. Items live
 * in a map keyed by handle, while the order within a level is a list of handles, either the root
 * list or the parent item's children. Row positions, hit tests and scrolling all start from the
 * flattened list of expanded rows and the index of the first row shown. Simulated clicks scroll to
 * the item, move the cursor to its label, select it unless it is a right click, and then notify
 * the parent. Notification handlers may refuse a change or alter the tree, so items are looked up
 * again after them.
 */
#include "platform/ui/treectrl.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/imagelist.h"

namespace ui {

namespace {

// Orders byte by byte with case folded, so "apple" comes before "Banana" and a prefix before the
// longer text. The casts are needed because tolower is undefined for negative char values.
bool LessNoCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

// Both TVI_ROOT and 0 mean the root level, which lets a stored parent of 0 be passed straight back
// in. An unknown handle gives null. The pointer refers to the live list, so changes through it
// reorder the tree itself.
std::vector<HTREEITEM>* CTreeCtrl::Siblings(HTREEITEM parent)
{
    if (parent == TVI_ROOT || parent == 0) return &roots_;
    auto it = items_.find(parent);
    return it == items_.end() ? nullptr : &it->second.children;
}

const std::vector<HTREEITEM>* CTreeCtrl::Siblings(HTREEITEM parent) const
{
    return const_cast<CTreeCtrl*>(this)->Siblings(parent);
}

// Returns 0 and changes nothing when the parent is unknown or when the item to insert after is not
// on that level.
HTREEITEM CTreeCtrl::InsertItem(const std::string& text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM after)
{
    std::vector<HTREEITEM>* level = Siblings(parent);
    if (!level) return 0;
    auto at = level->end();
    if (after == TVI_FIRST) {
        at = level->begin();
    } else if (after == TVI_SORT) {
        // Stops at the first sibling that sorts after the new text, so equal texts keep insertion
        // order: "b" put into A, B, C lands between B and C. The place is right only if the level
        // is already sorted.
        at = std::find_if(level->begin(), level->end(),
                          [&](HTREEITEM h) { return LessNoCase(text, items_.at(h).text); });
    } else if (after != TVI_LAST) {
        auto found = std::find(level->begin(), level->end(), after);
        if (found == level->end()) return 0;
        at = found + 1;
    }
    // The handle is drawn only after the parent and position have been accepted, so a failed
    // insertion uses none up.
    const HTREEITEM handle = next_++;
    Item item;
    item.text = text;
    item.image = image;
    item.selectedImage = selectedImage;
    // Root items store 0 as their parent, which is what ends the loops that walk up through
    // GetParentItem.
    item.parent = parent == TVI_ROOT ? 0 : parent;
    level->insert(at, handle);
    items_.emplace(handle, std::move(item));
    return handle;
}

// Removes the branch from the bottom up, so no item outlives its parent. A selection or label edit
// inside the branch is dropped without notifying the parent window.
bool CTreeCtrl::DeleteItem(HTREEITEM item)
{
    if (item == TVI_ROOT) {
        DeleteAllItems();
        return true;
    }
    auto it = items_.find(item);
    if (it == items_.end()) return false;
    // A copy is needed because each recursive call erases its item from the very list being
    // walked.
    const std::vector<HTREEITEM> children = it->second.children;
    for (HTREEITEM child : children) DeleteItem(child);
    std::vector<HTREEITEM>* level = Siblings(it->second.parent);
    level->erase(std::remove(level->begin(), level->end(), item), level->end());
    if (selected_ == item) selected_ = 0;
    if (editing_ == item) editing_ = 0;
    items_.erase(item);
    return true;
}

void CTreeCtrl::DeleteAllItems()
{
    items_.clear();
    roots_.clear();
    selected_ = 0;
    editing_ = 0;
    topRow_ = 0;
}

// Starts an edit only with TVS_EDITLABELS set and if the parent answers TVN_BEGINLABELEDIT with 0.
// The second IsItem check covers a handler that deletes the item.
bool CTreeCtrl::EditLabel(HTREEITEM item)
{
    if (!IsItem(item) || !(GetStyle() & TVS_EDITLABELS)) return false;
    NMTVDISPINFO info;
    info.item = item;
    info.text = GetItemText(item);
    info.hasText = true;
    if (NotifyParent(info.hdr, TVN_BEGINLABELEDIT) != 0 || !IsItem(item)) return false;
    editing_ = item;
    return true;
}

// Null text means the edit was cancelled; the parent is told either way. Here a nonzero answer
// accepts the text, the reverse of the begin notification. The result says only that an edit was
// open, not that the label changed.
bool CTreeCtrl::EndEditLabel(const std::string* text)
{
    const HTREEITEM item = editing_;
    if (!item) return false;
    // Cleared before notifying, so a handler that calls back in finds no edit in progress.
    editing_ = 0;
    NMTVDISPINFO info;
    info.item = item;
    info.hasText = text != nullptr;
    if (text) info.text = *text;
    if (NotifyParent(info.hdr, TVN_ENDLABELEDIT) != 0 && text && IsItem(item)) SetItemText(item, *text);
    return true;
}

std::string CTreeCtrl::GetItemText(HTREEITEM item) const
{
    auto it = items_.find(item);
    return it == items_.end() ? std::string() : it->second.text;
}

bool CTreeCtrl::SetItemText(HTREEITEM item, const std::string& text)
{
    auto it = items_.find(item);
    if (it == items_.end()) return false;
    it->second.text = text;
    return true;
}

std::uintptr_t CTreeCtrl::GetItemData(HTREEITEM item) const
{
    auto it = items_.find(item);
    return it == items_.end() ? 0 : it->second.data;
}

bool CTreeCtrl::SetItemData(HTREEITEM item, std::uintptr_t data)
{
    auto it = items_.find(item);
    if (it == items_.end()) return false;
    it->second.data = data;
    return true;
}

bool CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    auto it = items_.find(item);
    if (it == items_.end()) return false;
    image = it->second.image;
    selectedImage = it->second.selectedImage;
    return true;
}

bool CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    auto it = items_.find(item);
    if (it == items_.end()) return false;
    it->second.image = image;
    it->second.selectedImage = selectedImage;
    return true;
}

unsigned CTreeCtrl::GetItemState(HTREEITEM item, unsigned mask) const
{
    auto it = items_.find(item);
    if (it == items_.end()) return 0;
    unsigned state = 0;
    if (item == selected_) state |= TVIS_SELECTED;
    if (it->second.expanded) state |= TVIS_EXPANDED;
    return state & mask;
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int kind)
{
    if (kind != TVSIL_NORMAL) return nullptr;
    CImageList* before = GetImageList(kind);
    images_ = list;
    // The list is held by plain pointer, so its lifetime token is kept beside it to tell later
    // whether the list still exists.
    imagesAlive_ = list ? list->Lifetime() : std::weak_ptr<const void>();
    return before;
}

CImageList* CTreeCtrl::GetImageList(int kind) const
{
    return kind == TVSIL_NORMAL && images_ && !imagesAlive_.expired() ? images_ : nullptr;
}

// Width set aside for an image plus a 2 pixel gap before the label: 18 with no list, as 16 is then
// assumed.
int CTreeCtrl::ImageSlot() const
{
    const CImageList* list = GetImageList(TVSIL_NORMAL);
    return (list ? list->GetImageWidth() : 16) + 2;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const
{
    auto it = items_.find(item);
    return it == items_.end() ? 0 : it->second.parent;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const
{
    const std::vector<HTREEITEM>* level = Siblings(item);
    return level && !level->empty() ? level->front() : 0;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    auto it = items_.find(item);
    if (it == items_.end()) return 0;
    // Dereferencing is fine here because a stored item's parent is either 0 or still in the map.
    const std::vector<HTREEITEM>& level = *Siblings(it->second.parent);
    auto pos = std::find(level.begin(), level.end(), item);
    return pos + 1 == level.end() ? 0 : *(pos + 1);
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const
{
    auto it = items_.find(item);
    if (it == items_.end()) return 0;
    const std::vector<HTREEITEM>& level = *Siblings(it->second.parent);
    auto pos = std::find(level.begin(), level.end(), item);
    return pos == level.begin() ? 0 : *(pos - 1);
}

// Asking for the state the item already has succeeds without notifications. An unknown code, an
// unknown item or a refusal by the parent returns false.
bool CTreeCtrl::Expand(HTREEITEM item, unsigned code)
{
    auto it = items_.find(item);
    if (it == items_.end()) return false;
    bool expand = code == TVE_EXPAND || (code == TVE_TOGGLE && !it->second.expanded);
    if (code != TVE_EXPAND && code != TVE_COLLAPSE && code != TVE_TOGGLE) return false;
    if (expand == it->second.expanded) return true;
    NMTREEVIEW info;
    info.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
    info.itemNew = item;
    info.newData = it->second.data;
    if (NotifyParent(info.hdr, TVN_ITEMEXPANDING) != 0) return false;
    auto again = items_.find(item);  // the handler may have changed the tree
    if (again == items_.end()) return false;
    again->second.expanded = expand;
    // A collapsed branch cannot keep the selection hidden inside it.
    if (!expand && selected_) {
        // Walks up from the selection to see whether it lies under this item. SelectItem opens
        // only the ancestors of what it selects, so choosing the item itself leaves it collapsed.
        for (HTREEITEM p = GetParentItem(selected_); p; p = GetParentItem(p))
            if (p == item) {
                SelectItem(item);
                break;
            }
    }
    NotifyParent(info.hdr, TVN_ITEMEXPANDED);
    return true;
}

// Item 0 clears the selection. Reselecting the current item succeeds silently, and a nonzero
// answer to TVN_SELCHANGING keeps the old selection.
bool CTreeCtrl::SelectItem(HTREEITEM item, unsigned action)
{
    if (item != 0 && !IsItem(item)) return false;
    if (item == selected_) return true;
    NMTREEVIEW info;
    info.action = action;
    info.itemOld = selected_;
    info.itemNew = item;
    info.oldData = GetItemData(selected_);
    info.newData = GetItemData(item);
    if (NotifyParent(info.hdr, TVN_SELCHANGING) != 0) return false;
    if (item != 0 && !IsItem(item)) return false;
    selected_ = item;
    // Opens the ancestors directly, without expanding notifications, so that the selected item has
    // a row.
    for (HTREEITEM p = GetParentItem(item); p; p = GetParentItem(p)) items_[p].expanded = true;
    NotifyParent(info.hdr, TVN_SELCHANGED);
    return true;
}

// Sorts one level only, not the branches below it; texts that differ only in case keep their
// order.
bool CTreeCtrl::SortChildren(HTREEITEM item)
{
    std::vector<HTREEITEM>* level = Siblings(item);
    if (!level) return false;
    std::stable_sort(level->begin(), level->end(),
                     [this](HTREEITEM a, HTREEITEM b) { return LessNoCase(items_.at(a).text, items_.at(b).text); });
    return true;
}

// Lists a parent before its children and skips those of collapsed items, so an index in the result
// is a row number counted from the top of the tree.
void CTreeCtrl::Collect(const std::vector<HTREEITEM>& level, std::vector<HTREEITEM>& out) const
{
    for (HTREEITEM h : level) {
        out.push_back(h);
        const Item& item = items_.at(h);
        if (item.expanded) Collect(item.children, out);
    }
}

std::vector<HTREEITEM> CTreeCtrl::VisibleItems() const
{
    std::vector<HTREEITEM> out;
    Collect(roots_, out);
    return out;
}

int CTreeCtrl::Level(HTREEITEM item) const
{
    int level = 0;
    for (HTREEITEM p = GetParentItem(item); p; p = GetParentItem(p)) ++level;
    return level;
}

// Fails for an item inside a collapsed branch, but not for one scrolled out of view: with topRow_
// at 3, the item in row 1 gets row -2 and a top above the control.
bool CTreeCtrl::GetItemRect(HTREEITEM item, Rect& rect, bool textOnly) const
{
    const std::vector<HTREEITEM> rows = VisibleItems();
    auto pos = std::find(rows.begin(), rows.end(), item);
    if (pos == rows.end()) return false;
    const int row = static_cast<int>(pos - rows.begin()) - topRow_;
    const Item& it = items_.at(item);
    int x = Level(item) * kIndent + ((GetStyle() & TVS_LINESATROOT) ? kIndent : kLeftInset);
    const int top = kTopInset + row * kRowHeight;
    if (!textOnly) {
        rect = {0, top, GetWindowRect().Width(), top + kRowHeight};
        return true;
    }
    if (it.image >= 0) x += ImageSlot();
    // Label width is estimated at 6 pixels per byte plus 4, so "Copy" takes 28.
    const int width = static_cast<int>(it.text.size()) * 6 + 4;
    rect = {x, top, x + width, top + kRowHeight};
    return true;
}

bool CTreeCtrl::GetItemImageRect(HTREEITEM item, Rect& rect) const
{
    Rect label;
    if (!IsItem(item) || items_.at(item).image < 0 || !GetItemRect(item, label, true)) return false;
    const CImageList* list = GetImageList(TVSIL_NORMAL);
    const int width = list ? list->GetImageWidth() : 16, height = list ? list->GetImageHeight() : 16;
    const int left = label.left - ImageSlot();
    // Centres the image in the row; one taller than the row sticks out above and below.
    const int top = label.top + (kRowHeight - height) / 2;
    rect = {left, top, left + width, top + height};
    return true;
}

// The whole width of a row counts as its item, and the flags tell which part was hit. Points above
// the first row must be turned away first, since integer division rounds toward zero and would put
// them in row 0.
HTREEITEM CTreeCtrl::HitTest(Point point, unsigned* flags) const
{
    if (flags) *flags = TVHT_NOWHERE;
    if (point.y < kTopInset) return 0;
    const std::vector<HTREEITEM> rows = VisibleItems();
    const int row = (point.y - kTopInset) / kRowHeight + topRow_;
    if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
    const HTREEITEM item = rows[row];
    Rect label;
    GetItemRect(item, label, true);
    const bool hasImage = items_.at(item).image >= 0;
    unsigned where = TVHT_ONITEMRIGHT;
    if (point.x >= label.left && point.x < label.right)
        where = TVHT_ONITEMLABEL;
    else if (hasImage && point.x >= label.left - ImageSlot() && point.x < label.left)
        where = TVHT_ONITEMICON;
    else if (point.x < label.left)
        where = TVHT_ONITEMINDENT;
    if (flags) *flags = where;
    return item;
}

void CTreeCtrl::EnsureVisible(HTREEITEM item)
{
    if (!IsItem(item)) return;
    // Without open ancestors the item would be missing from the rows searched next.
    for (HTREEITEM p = GetParentItem(item); p; p = GetParentItem(p)) items_[p].expanded = true;
    const std::vector<HTREEITEM> rows = VisibleItems();
    const int row = static_cast<int>(std::find(rows.begin(), rows.end(), item) - rows.begin());
    const int shown = std::max(1, (GetWindowRect().Height() - kTopInset) / kRowHeight);
    if (row < topRow_) topRow_ = row;
    // Scrolls just far enough to make the item the last full row: with 5 rows shown, row 7 gives a
    // top row of 3.
    if (row >= topRow_ + shown) topRow_ = row - shown + 1;
}

// Does nothing without an enabled window. The label is measured after scrolling so that the cursor
// lands on the row's final place. The click is notified even when the parent refused the
// selection.
bool CTreeCtrl::ClickWith(HTREEITEM item, int code)
{
    if (!HasWindow() || !IsWindowEnabled() || !IsItem(item)) return false;
    EnsureVisible(item);
    Rect label;
    GetItemRect(item, label, true);
    const Point at{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
    SetCursorPos(at);
    SetFocus();
    // A left click selects before the notification; a right click leaves
    // the selection to the handler, as the system's tree does.
    if (code != NM_RCLICK) SelectItem(item, TVC_BYMOUSE);
    NMITEMACTIVATE info;
    info.ptAction = at;
    NotifyParent(info.hdr, code);
    return true;
}

bool CTreeCtrl::Click(HTREEITEM item) { return ClickWith(item, NM_CLICK); }

// Sends a full single click first, then NM_DBLCLK. A nonzero answer to that stops the default
// toggling of the branch.
bool CTreeCtrl::DoubleClick(HTREEITEM item)
{
    if (!ClickWith(item, NM_CLICK)) return false;
    NMITEMACTIVATE info;
    info.ptAction = GetCursorPos();
    if (NotifyParent(info.hdr, NM_DBLCLK) == 0) Expand(item, TVE_TOGGLE);
    return true;
}

bool CTreeCtrl::RightClick(HTREEITEM item) { return ClickWith(item, NM_RCLICK); }

}  // namespace ui
