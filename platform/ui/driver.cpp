/*
 * Keeps one process-wide record of the installed modal driver, the modeless host and the open
 * dialogs, and carries out the actions a DialogDriver performs on one dialog. A dialog is entered
 * in the record by RegisterOpenDialog and leaves it by UnregisterOpenDialog; the finders search
 * what lies between. One mutex guards the record and is held only to read or change it, so
 * drivers, hosts and dialogs are called with it released. DialogDriver keeps no state but its
 * dialog: each call looks the control up again by id, casts it to the kind it needs and, for
 * actions on controls, requires it to be enabled and visible.
 */
#include "platform/ui/driver.h"

#include <algorithm>
#include <mutex>
#include <sstream>

#include "platform/threads.h"
#include "platform/ui/controls.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/tabctrl.h"
#include "platform/ui/treectrl.h"

namespace ui {

namespace {

// The mutex guards the other fields. Entry i of open and entry i of threads describe the same
// dialog, so both are changed together under one lock. The pointers are not owned.
struct DriverState {
    std::mutex mutex;
    ModalDriver driver;
    std::vector<CDialog*> open;  // oldest first
    std::vector<std::uint64_t> threads;  // of open, in step
    ModelessHost* modeless = nullptr;
};

// Never destroyed: dialogs may close while the process ends.
DriverState& State()
{
    // A local static is initialised once even when several threads make the first call together.
    static DriverState* state = new DriverState;
    return *state;
}

}  // namespace

ModalDriver SetModalDriver(ModalDriver driver)
{
    DriverState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The swap happens under the lock, so of two threads installing drivers at once each gets back
    // exactly the one it replaced, and can restore it later.
    return std::exchange(s.driver, std::move(driver));
}

bool HasModalDriver()
{
    DriverState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<bool>(s.driver);
}

void RunModalDriver(CDialog& dialog)
{
    // The driver is copied under the lock and called after it is released. A driver may open
    // another modal dialog, which comes back here and would deadlock on the non-recursive mutex.
    // The copy also stays valid if another driver is installed while this one runs.
    ModalDriver driver;
    {
        DriverState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        driver = s.driver;
    }
    // Calling an empty std::function would throw.
    if (driver) driver(dialog);
}

ModelessHost* SetModelessHost(ModelessHost* host)
{
    DriverState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Only the pointer changes hands: neither the old nor the new host is deleted here.
    return std::exchange(s.modeless, host);
}

namespace detail {

void RegisterOpenDialog(CDialog* dialog)
{
    DriverState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.open.push_back(dialog);
    // The calling thread is taken as the dialog's thread, so registration must happen on the
    // thread that makes the window; OpenDialogsOf relies on it.
    s.threads.push_back(platform::GetCurrentThreadId());
}

bool UnregisterOpenDialog(CDialog* dialog)
{
    DriverState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    bool found = false;
    // Going from the back, an erase shifts only entries already visited. With three entries i
    // takes 2, 1, 0; with none the test fails before the unsigned index is used. The loop does not
    // stop at a match, so a dialog registered twice is removed entirely.
    for (std::size_t i = s.open.size(); i-- > 0;)
        if (s.open[i] == dialog) {
            s.open.erase(s.open.begin() + static_cast<std::ptrdiff_t>(i));
            s.threads.erase(s.threads.begin() + static_cast<std::ptrdiff_t>(i));
            found = true;
        }
    return found;
}

namespace {

// Hands out the pointer with the lock already released, so that Opened and Closed may themselves
// call OpenDialogs or the finders.
ModelessHost* CurrentModelessHost()
{
    DriverState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.modeless;
}

}  // namespace

void ModelessOpened(CDialog* dialog)
{
    if (ModelessHost* host = CurrentModelessHost()) host->Opened(*dialog);
}

void ModelessClosed(CDialog* dialog)
{
    if (ModelessHost* host = CurrentModelessHost()) host->Closed(*dialog);
}

}  // namespace detail

std::vector<CDialog*> OpenDialogs()
{
    DriverState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A snapshot in reverse order of registration. It does not keep the dialogs alive.
    return {s.open.rbegin(), s.open.rend()};
}

std::vector<CDialog*> OpenDialogsOf(std::uint64_t thread)
{
    DriverState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<CDialog*> out;
    // With open A, B, C and threads 7, 9, 7, asking for thread 7 gives C, A.
    for (std::size_t i = s.open.size(); i-- > 0;)
        if (s.threads[i] == thread) out.push_back(s.open[i]);
    return out;
}

CDialog* FindDialog(const std::string& caption)
{
    // The loop runs over a copy, so the dialogs' own methods are called without the lock. The
    // comparison is exact, case included, and the newest match wins.
    for (CDialog* dialog : OpenDialogs())
        if (dialog->GetWindowText() == caption) return dialog;
    return nullptr;
}

CDialog* FindDialogByClass(const std::string& windowClass)
{
    for (CDialog* dialog : OpenDialogs())
        if (dialog->GetClassName() == windowClass) return dialog;
    return nullptr;
}

// ---- DialogDriver ----

CPropertySheet* DialogDriver::Sheet() const { return dynamic_cast<CPropertySheet*>(&dialog_); }

CWnd* DialogDriver::Control(int id) const
{
    // An id present on both the sheet and its active page means the sheet's control. Controls on
    // the other pages are not found until their page is active.
    if (CWnd* control = dialog_.GetDlgItem(id)) return control;
    if (CPropertySheet* sheet = Sheet())
        if (CPropertyPage* page = sheet->GetActivePage()) return page->GetDlgItem(id);
    return nullptr;
}

namespace {

// Accepts null, so callers can pass the result of a lookup or a failed cast directly.
bool Usable(CWnd* control) { return control && control->IsWindowEnabled() && control->IsWindowVisible(); }

}  // namespace

bool DialogDriver::Focus(int id)
{
    CWnd* control = Control(id);
    if (!Usable(control)) return false;
    control->SetFocus();
    return true;
}

bool DialogDriver::SetText(int id, const std::string& text)
{
    CWnd* control = Control(id);
    if (!Usable(control)) return false;
    // The focus moves before the kind of control is known, so it has moved even when the control
    // takes no text and the result is false.
    control->SetFocus();
    if (auto* edit = dynamic_cast<CEdit*>(control)) return edit->Type(text);
    if (auto* combo = dynamic_cast<CComboBox*>(control)) return combo->Type(text);
    return false;
}

bool DialogDriver::Enter(int id, const std::string& text)
{
    if (!SetText(id, text)) return false;
    // Leaving the field: the focus goes to the dialog itself.
    CWnd* control = Control(id);
    if (CWnd* parent = control->GetParent()) parent->SetFocus();
    return true;
}

bool DialogDriver::Click(int id)
{
    auto* button = dynamic_cast<CButton*>(Control(id));
    if (!Usable(button)) return false;
    button->SetFocus();
    return button->Click();
}

bool DialogDriver::Check(int id, bool checked)
{
    auto* button = dynamic_cast<CButton*>(Control(id));
    if (!Usable(button) || !button->IsCheckable()) return false;
    // Already as wanted: success without a click, so no click handler runs. Any state other than
    // BST_CHECKED counts as unchecked here.
    if ((button->GetCheck() == BST_CHECKED) == checked) return true;
    return Click(id);
}

bool DialogDriver::Choose(int id, int index)
{
    CWnd* control = Control(id);
    if (!Usable(control)) return false;
    if (auto* combo = dynamic_cast<CComboBox*>(control)) {
        combo->SetFocus();
        return combo->Choose(index);
    }
    if (auto* list = dynamic_cast<CListBox*>(control)) {
        list->SetFocus();
        return list->Choose(index);
    }
    // Unlike the two kinds above, a tab control is not given the focus first.
    if (auto* tab = dynamic_cast<CTabCtrl*>(control)) return tab->Choose(index);
    return false;
}

bool DialogDriver::ChooseText(int id, const std::string& text)
{
    CWnd* control = Control(id);
    // Starting after -1 searches from the first item. Whether the control is usable is checked in
    // Choose.
    if (auto* combo = dynamic_cast<CComboBox*>(control)) return Choose(id, combo->FindStringExact(-1, text));
    if (auto* list = dynamic_cast<CListBox*>(control)) return Choose(id, list->FindStringExact(-1, text));
    return false;
}

bool DialogDriver::DoubleClickItem(int listBoxId, int index)
{
    auto* list = dynamic_cast<CListBox*>(Control(listBoxId));
    return Usable(list) && list->Choose(index, true);
}

bool DialogDriver::Spin(int id, int delta)
{
    auto* spin = dynamic_cast<CSpinButtonCtrl*>(Control(id));
    return Usable(spin) && spin->Step(delta);
}

bool DialogDriver::Scroll(int id, int code, int thumbPos)
{
    auto* bar = dynamic_cast<CRangeCtrl*>(Control(id));
    return Usable(bar) && bar->Scroll(code, thumbPos);
}

bool DialogDriver::SelectPage(int index)
{
    CPropertySheet* sheet = Sheet();
    if (!sheet || !sheet->GetTabControl()) return false;
    // A successful click is not enough: the sheet must also end up on the page asked for, which
    // fails if the change is refused.
    return sheet->GetTabControl()->Choose(index) && sheet->GetActiveIndex() == index;
}

bool DialogDriver::TurnPage(int direction)
{
    CPropertySheet* sheet = Sheet();
    return sheet && sheet->TurnPage(direction);
}

int DialogDriver::ActivePage() const
{
    CPropertySheet* sheet = Sheet();
    return sheet ? sheet->GetActiveIndex() : -1;
}

std::vector<std::string> DialogDriver::PageTitles() const
{
    std::vector<std::string> titles;
    if (CPropertySheet* sheet = Sheet())
        for (int i = 0; i < sheet->GetPageCount(); ++i) titles.push_back(sheet->GetPage(i)->Title());
    return titles;
}

std::uintptr_t DialogDriver::FindTreeItem(int id, const std::string& path) const
{
    auto* tree = dynamic_cast<CTreeCtrl*>(Control(id));
    if (!tree) return 0;
    std::stringstream parts(path);
    std::string part;
    HTREEITEM parent = TVI_ROOT;
    HTREEITEM found = 0;
    // Each part is looked for among the children of the item found before: "Model/k" finds "Model"
    // under the root, then "k" under it. Among siblings with equal texts the first wins. An empty
    // path gives 0, a trailing '/' changes nothing, and a text that itself contains '/' cannot be
    // reached.
    while (std::getline(parts, part, '/')) {
        found = 0;
        for (HTREEITEM h = tree->GetChildItem(parent); h; h = tree->GetNextSiblingItem(h))
            if (tree->GetItemText(h) == part) {
                found = h;
                break;
            }
        if (!found) return 0;
        parent = found;
    }
    return found;
}

bool DialogDriver::SelectTreeItem(int id, std::uintptr_t item)
{
    auto* tree = dynamic_cast<CTreeCtrl*>(Control(id));
    // The selection is read back, since the click alone does not prove that it moved to the item.
    return Usable(tree) && tree->Click(item) && tree->GetSelectedItem() == item;
}

bool DialogDriver::ExpandTreeItem(int id, std::uintptr_t item, bool expand)
{
    auto* tree = dynamic_cast<CTreeCtrl*>(Control(id));
    return Usable(tree) && tree->Expand(item, expand ? TVE_EXPAND : TVE_COLLAPSE);
}

bool DialogDriver::RightClickTreeItem(int id, std::uintptr_t item)
{
    auto* tree = dynamic_cast<CTreeCtrl*>(Control(id));
    return Usable(tree) && tree->RightClick(item);
}

bool DialogDriver::DoubleClickTreeItem(int id, std::uintptr_t item)
{
    auto* tree = dynamic_cast<CTreeCtrl*>(Control(id));
    return Usable(tree) && tree->DoubleClick(item);
}

bool DialogDriver::EditTreeLabel(int id, std::uintptr_t item, const std::string* text)
{
    auto* tree = dynamic_cast<CTreeCtrl*>(Control(id));
    if (!Usable(tree)) return false;
    // An edit already open on this item is carried on; otherwise one is started, and a refusal
    // ends here.
    if (tree->GetEditingItem() != item && !tree->EditLabel(item)) return false;
    return tree->EndEditLabel(text);
}

bool DialogDriver::ClickListItem(int id, int row, int subItem)
{
    auto* list = dynamic_cast<CListCtrl*>(Control(id));
    return Usable(list) && list->Click(row, subItem);
}

bool DialogDriver::DoubleClickListItem(int id, int row, int subItem)
{
    auto* list = dynamic_cast<CListCtrl*>(Control(id));
    return Usable(list) && list->DoubleClick(row, subItem);
}

bool DialogDriver::RightClickListItem(int id, int row, int subItem)
{
    auto* list = dynamic_cast<CListCtrl*>(Control(id));
    return Usable(list) && list->RightClick(row, subItem);
}

bool DialogDriver::CheckListItem(int id, int row, bool checked)
{
    auto* list = dynamic_cast<CListCtrl*>(Control(id));
    if (!Usable(list)) return false;
    // As in Check, a row already in the wanted state is left unclicked.
    return list->GetCheck(row) == checked || list->ClickCheckBox(row);
}

bool DialogDriver::ClickHeader(int id, int column)
{
    auto* list = dynamic_cast<CListCtrl*>(Control(id));
    return Usable(list) && list->ClickHeader(column);
}

// The reading methods work on disabled and hidden controls too. A missing control reads as empty
// text; Exists tells the two apart.
std::string DialogDriver::Text(int id) const
{
    CWnd* control = Control(id);
    return control ? control->GetWindowText() : std::string();
}

bool DialogDriver::Enabled(int id) const
{
    CWnd* control = Control(id);
    return control && control->IsWindowEnabled();
}

bool DialogDriver::Visible(int id) const
{
    CWnd* control = Control(id);
    return control && control->IsWindowVisible();
}

int DialogDriver::Checked(int id) const
{
    auto* button = dynamic_cast<CButton*>(Control(id));
    // 0 is also BST_UNCHECKED, so a missing control or one that is no button reads as unchecked.
    return button ? button->GetCheck() : 0;
}

// Range, spin and progress controls give their position instead of an index, so -1 need not mean
// "none" for them.
int DialogDriver::Selection(int id) const
{
    CWnd* control = Control(id);
    if (auto* combo = dynamic_cast<CComboBox*>(control)) return combo->GetCurSel();
    if (auto* list = dynamic_cast<CListBox*>(control)) return list->GetCurSel();
    if (auto* tab = dynamic_cast<CTabCtrl*>(control)) return tab->GetCurSel();
    if (auto* range = dynamic_cast<CRangeCtrl*>(control)) return range->GetPos();
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(control)) return spin->GetPos();
    if (auto* progress = dynamic_cast<CProgressCtrl*>(control)) return progress->GetPos();
    // With several rows selected this is the first of them.
    if (auto* listView = dynamic_cast<CListCtrl*>(control)) return listView->GetNextItem(-1, LVNI_SELECTED);
    return -1;
}

int DialogDriver::Count(int id) const
{
    CWnd* control = Control(id);
    if (auto* combo = dynamic_cast<CComboBox*>(control)) return combo->GetCount();
    if (auto* list = dynamic_cast<CListBox*>(control)) return list->GetCount();
    if (auto* tab = dynamic_cast<CTabCtrl*>(control)) return tab->GetItemCount();
    if (auto* listView = dynamic_cast<CListCtrl*>(control)) return listView->GetItemCount();
    if (auto* tree = dynamic_cast<CTreeCtrl*>(control)) return tree->GetCount();
    // Kinds without items, such as sliders, count as 0, like an empty list.
    return 0;
}

std::string DialogDriver::ItemText(int id, int index) const
{
    CWnd* control = Control(id);
    if (auto* combo = dynamic_cast<CComboBox*>(control)) return combo->GetLBText(index);
    if (auto* list = dynamic_cast<CListBox*>(control)) return list->GetText(index);
    if (auto* tab = dynamic_cast<CTabCtrl*>(control)) return tab->GetItemText(index);
    // Only the first column; the other sub-items are not read here.
    if (auto* listView = dynamic_cast<CListCtrl*>(control)) return listView->GetItemText(index, 0);
    return {};
}

}  // namespace ui
