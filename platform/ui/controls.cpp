/*
 * Keeps the state of edits, statics, buttons, combo boxes and list boxes, and plays a person's
 * actions on them. Type, Click and Choose refuse when there is no window or it is disabled;
 * otherwise they change the state and tell the parent through NotifyParent, whose handlers can
 * read the control at once. The other setters send no such notification themselves. Combo and list
 * boxes both store their texts in an ItemList, but the combo box keeps its selection as an index
 * beside the list while the list box marks the items.
 */
#include "platform/ui/controls.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/bitmaps.h"

namespace ui {

namespace {

// Orders by the first differing letter, then by length, so "Ab" comes before "abc" and equals
// "AB".
int CompareNoCase(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // tolower is undefined for negative values, which a plain char above 127 may be; hence the
        // cast.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// The length test comes first so that a short text cannot match. An empty prefix matches any text.
bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace

// ---- CEdit ----

CEdit::CEdit() = default;
CEdit::~CEdit() = default;

bool CEdit::IsReadOnly() const { return (GetStyle() & ES_READONLY) != 0; }

void CEdit::SetReadOnly(bool readOnly)
{
    if (readOnly)
        ModifyStyle(0, ES_READONLY);
    else
        ModifyStyle(ES_READONLY, 0);
}

void CEdit::SetSel(int start, int end)
{
    const int length = static_cast<int>(GetWindowText().size());
    if (start < 0) {  // -1 removes the selection
        // The empty selection is placed at the end of the text.
        selStart_ = selEnd_ = length;
        return;
    }
    // For a text of 5 characters, (2, -1) selects 2 to 5 and (9, 9) becomes 5 to 5.
    if (end < 0 || end > length) end = length;
    selStart_ = std::min(start, length);
    selEnd_ = end;
}

void CEdit::GetSel(int& start, int& end) const
{
    start = selStart_;
    end = selEnd_;
}

void CEdit::SetWindowText(const std::string& text)
{
    CWnd::SetWindowText(text);
    // The old positions could lie beyond the end of the new text.
    selStart_ = selEnd_ = 0;
}

bool CEdit::Type(const std::string& text)
{
    // Typing replaces the whole text rather than inserting at the selection.
    if (!HasWindow() || IsReadOnly() || !IsWindowEnabled()) return false;
    std::string typed = text;
    const bool cut = static_cast<int>(typed.size()) > GetLimitText();
    // With a limit of 5, "abcdefg" is stored as "abcde"; the parent then gets EN_MAXTEXT followed
    // by EN_CHANGE, and both handlers find the shortened text.
    if (cut) typed.resize(GetLimitText());
    CWnd::SetWindowText(typed);
    selStart_ = selEnd_ = static_cast<int>(typed.size());
    if (cut) NotifyParent(EN_MAXTEXT);
    NotifyParent(EN_CHANGE);
    return true;
}

// ---- CStatic ----

void CStatic::SetBitmap(int imageId)
{
    image_ = imageId;
    // A picture made earlier is given another image.
    if (HasWindow()) NoteMissingPicture(imageId, (GetStyle() & SS_TYPEMASK) == SS_ICON);
}

// ---- CButton ----

bool CButton::IsCheckable() const
{
    const std::uint32_t k = Kind();
    return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE || IsRadio();
}

bool CButton::IsRadio() const
{
    const std::uint32_t k = Kind();
    return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON;
}

// The result is empty when the button has no parent or is not among the parent's children.
std::vector<CButton*> CButton::RadioGroup() const
{
    std::vector<CButton*> group;
    const HWND parent = platform::GetParent(m_hWnd);
    if (!parent) return group;
    const std::vector<HWND> siblings = platform::GetChildren(parent);
    auto self = std::find(siblings.begin(), siblings.end(), m_hWnd);
    if (self == siblings.end()) return group;
    // The walk back stops at the nearest sibling with WS_GROUP, which may be this button, or else
    // at the first child. For siblings A (WS_GROUP), B, C, D (WS_GROUP), a search from C starts at
    // A and ends before D.
    auto first = self;
    while (first != siblings.begin() && !(platform::GetWindowStyle(*first) & WS_GROUP)) --first;
    for (auto it = first; it != siblings.end(); ++it) {
        // The first sibling is exempt because its own WS_GROUP opens the group instead of ending
        // it.
        if (it != first && (platform::GetWindowStyle(*it) & WS_GROUP)) break;
        // Siblings of other kinds, such as a label between two radio buttons, are passed over
        // without ending the group.
        auto* button = dynamic_cast<CButton*>(CWnd::FromHandle(*it));
        if (button && button->IsRadio()) group.push_back(button);
    }
    return group;
}

bool CButton::Click()
{
    if (!HasWindow() || !IsWindowEnabled()) return false;
    switch (Kind()) {
    // A state other than checked, the third state included, turns into checked.
    case BS_AUTOCHECKBOX: check_ = check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED; break;
    // Cycles through 0, 1, 2 and back to 0.
    case BS_AUTO3STATE: check_ = (check_ + 1) % 3; break;
    case BS_AUTORADIOBUTTON:
        for (CButton* other : RadioGroup()) other->check_ = other == this ? BST_CHECKED : BST_UNCHECKED;
        break;
    case BS_GROUPBOX: return false;
    // Push buttons and the non-automatic kinds keep their check state; the parent's BN_CLICKED
    // handler has to change it if wanted.
    default: break;
    }
    NotifyParent(BN_CLICKED);
    return true;
}

// ---- ItemList ----

int ItemList::Add(const std::string& text, bool sorted)
{
    // The sorted place is before the first greater item, so equal texts keep their order of
    // arrival: "Beta" added to alpha, beta, gamma gets index 2. This relies on the list being in
    // order already.
    auto at = items_.end();
    if (sorted)
        at = std::find_if(items_.begin(), items_.end(),
                          [&](const Item& item) { return CompareNoCase(item.text, text) > 0; });
    // The insertion may move the items: begin() is taken after it.
    const auto inserted = items_.insert(at, Item{text, 0, false});
    return static_cast<int>(inserted - items_.begin());
}

int ItemList::Insert(int index, const std::string& text)
{
    if (index == -1) index = Count();
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > Count()) return -1;
    items_.insert(items_.begin() + index, Item{text, 0, false});
    return index;
}

int ItemList::Remove(int index)
{
    if (!Valid(index)) return -1;
    items_.erase(items_.begin() + index);
    // 0 means that the last item was removed, not that the call failed.
    return Count();
}

int ItemList::FindExact(int start, const std::string& text) const
{
    // With 3 items and start 1 the order is 2, 0, 1, so the start item itself is tried last. Start
    // -1 begins at 0. The i >= 0 test covers a start below -1, where % gives a negative result,
    // and an empty list skips the loop and so the division by zero.
    const int n = Count();
    for (int k = 1; k <= n; ++k) {
        const int i = (start + k) % n;
        if (i >= 0 && CompareNoCase(items_[i].text, text) == 0) return i;
    }
    return -1;
}

int ItemList::FindPrefix(int start, const std::string& prefix) const
{
    // Visits the items in the same order as FindExact.
    const int n = Count();
    for (int k = 1; k <= n; ++k) {
        const int i = (start + k) % n;
        if (i >= 0 && StartsWithNoCase(items_[i].text, prefix)) return i;
    }
    return -1;
}

// ---- CComboBox ----

int CComboBox::AddString(const std::string& text)
{
    const int index = items_.Add(text, (GetStyle() & CBS_SORT) != 0);
    // Keeps the same item selected when its index moves: with sel_ 2, an insertion at 1 makes it
    // 3. No selection (-1) stays as it is.
    if (sel_ >= index) ++sel_;
    return index;
}

int CComboBox::InsertString(int index, const std::string& text)
{
    const int at = items_.Insert(index, text);
    // Without the at >= 0 test a refused insertion (-1) would turn no selection (-1) into a
    // selection of item 0.
    if (at >= 0 && sel_ >= at) ++sel_;
    return at;
}

int CComboBox::DeleteString(int index)
{
    const int left = items_.Remove(index);
    if (left < 0) return CB_ERR;
    // Deleting the selected item clears the selection; deleting an earlier one moves the index
    // down, so sel_ 3 becomes 2 when item 1 goes.
    if (sel_ == index)
        sel_ = -1;
    else if (sel_ > index)
        --sel_;
    return left;
}

void CComboBox::ResetContent()
{
    items_.Clear();
    sel_ = -1;
    CWnd::SetWindowText("");
}

int CComboBox::SetCurSel(int index)
{
    if (index != -1 && !items_.Valid(index)) {
        // An index out of range drops the selection here, whereas CListBox::SetCurSel leaves its
        // selection alone.
        sel_ = -1;
        return CB_ERR;
    }
    sel_ = index;
    CWnd::SetWindowText(index == -1 ? std::string() : items_.At(index)->text);
    // Clearing also returns CB_ERR, so the result does not tell a wanted -1 from a bad index.
    return index == -1 ? CB_ERR : index;
}

std::string CComboBox::GetLBText(int index) const
{
    const ItemList::Item* item = items_.At(index);
    return item ? item->text : std::string();
}

int CComboBox::SetItemData(int index, std::uintptr_t data)
{
    ItemList::Item* item = items_.At(index);
    if (!item) return CB_ERR;
    item->data = data;
    return 0;
}

std::uintptr_t CComboBox::GetItemData(int index) const
{
    const ItemList::Item* item = items_.At(index);
    // Item data with this same value cannot be told from a missing item.
    return item ? item->data : static_cast<std::uintptr_t>(CB_ERR);
}

int CComboBox::SelectString(int start, const std::string& text)
{
    const int index = items_.FindPrefix(start, text);
    // A miss leaves the selection and the text as they were.
    if (index < 0) return CB_ERR;
    return SetCurSel(index);
}

bool CComboBox::Choose(int index)
{
    if (!HasWindow() || !IsWindowEnabled() || !items_.Valid(index)) return false;
    // The list counts as dropped during the first two notifications and as closed for CBN_CLOSEUP.
    // A CBN_DROPDOWN handler still sees the old selection, a CBN_SELCHANGE handler the new one.
    dropped_ = true;
    NotifyParent(CBN_DROPDOWN);
    SetCurSel(index);
    NotifyParent(CBN_SELCHANGE);
    dropped_ = false;
    NotifyParent(CBN_CLOSEUP);
    return true;
}

bool CComboBox::Type(const std::string& text)
{
    if (!HasWindow() || !IsWindowEnabled() || IsDropDownList()) return false;
    CWnd::SetWindowText(text);
    // Typed text belongs to no item, even if it equals one in the list.
    sel_ = -1;
    NotifyParent(CBN_EDITCHANGE);
    return true;
}

// ---- CListBox ----

int CListBox::AddString(const std::string& text) { return items_.Add(text, (GetStyle() & LBS_SORT) != 0); }
// The selected mark is part of the item and moves with it, so insertion and deletion need no index
// correction as in the combo box.
int CListBox::InsertString(int index, const std::string& text) { return items_.Insert(index, text); }
int CListBox::DeleteString(int index) { return items_.Remove(index); }
void CListBox::ResetContent() { items_.Clear(); }

std::string CListBox::GetText(int index) const
{
    const ItemList::Item* item = items_.At(index);
    return item ? item->text : std::string();
}

int CListBox::SetItemData(int index, std::uintptr_t data)
{
    ItemList::Item* item = items_.At(index);
    if (!item) return LB_ERR;
    item->data = data;
    return 0;
}

std::uintptr_t CListBox::GetItemData(int index) const
{
    const ItemList::Item* item = items_.At(index);
    return item ? item->data : static_cast<std::uintptr_t>(LB_ERR);
}

int CListBox::GetCurSel() const
{
    // In a multiple-selection box this gives the first selected item.
    for (int i = 0; i < items_.Count(); ++i)
        if (items_.At(i)->selected) return i;
    return LB_ERR;
}

int CListBox::SetCurSel(int index)
{
    if (index != -1 && !items_.Valid(index)) return LB_ERR;
    // An index of -1 equals no i and so clears all the marks.
    for (int i = 0; i < items_.Count(); ++i) items_.At(i)->selected = i == index;
    return index;
}

int CListBox::SetSel(int index, bool select)
{
    if (index == -1) {
        for (int i = 0; i < items_.Count(); ++i) items_.At(i)->selected = select;
        return 0;
    }
    ItemList::Item* item = items_.At(index);
    if (!item) return LB_ERR;
    item->selected = select;
    return 0;
}

bool CListBox::GetSel(int index) const
{
    const ItemList::Item* item = items_.At(index);
    return item && item->selected;
}

int CListBox::GetSelCount() const { return static_cast<int>(GetSelItems().size()); }

std::vector<int> CListBox::GetSelItems() const
{
    std::vector<int> selected;
    for (int i = 0; i < items_.Count(); ++i)
        if (items_.At(i)->selected) selected.push_back(i);
    return selected;
}

bool CListBox::Choose(int index, bool doubleClick)
{
    if (!HasWindow() || !IsWindowEnabled() || !items_.Valid(index)) return false;
    if (IsMultipleSelection())
        SetSel(index, !GetSel(index));
    else
        SetCurSel(index);
    // The selection is already updated when either notification goes out, and a double click is
    // reported after the change.
    NotifyParent(LBN_SELCHANGE);
    if (doubleClick) NotifyParent(LBN_DBLCLK);
    return true;
}

}  // namespace ui
