/*
 * Runs a set of pages inside one dialog, either behind tabs or as wizard steps. Activation meets
 * in ShowPage, which creates a page's window on first use, hides the previous page and then calls
 * OnSetActive. It doesn't ask the old page for consent, so callers do that first through
 * OnKillActive. Pages and sheet share the sheet_ link and the modified_ flag, which drives the
 * Apply button. Pages can run code that re-enters the sheet, so several methods set active_ early
 * or walk a copy of pages_.
 */
#include "platform/ui/propertysheet.h"

#include <algorithm>

#include "platform/ui/controls.h"
#include "platform/ui/tabctrl.h"

namespace ui {

// ---- CPropertyPage ----

CPropertyPage::CPropertyPage(int templateId, const char* title) : CDialog(templateId)
{
    SetCaption(title ? title : "");
}

CPropertyPage::~CPropertyPage() = default;

bool CPropertyPage::OnSetActive()
{
    // CreatePage raises this flag, so the first activation leaves the fresh controls alone. Later
    // ones copy the members into the controls again, showing what other pages changed meanwhile.
    if (firstSetActive_)
        firstSetActive_ = false;
    else
        UpdateData(false);
    return true;
}

bool CPropertyPage::OnKillActive() { return UpdateData(true); }
bool CPropertyPage::OnApply()
{
    // Routes Apply to the page's OnOK, so a page that overrides only OnOK still takes part.
    // OnReset does the same with OnCancel.
    OnOK();
    return true;
}
void CPropertyPage::OnReset() { OnCancel(); }
bool CPropertyPage::OnQueryCancel() { return true; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
bool CPropertyPage::OnWizardFinish() { return true; }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

void CPropertyPage::SetModified(bool modified)
{
    modified_ = modified;
    if (sheet_) sheet_->UpdateApplyButton();
}

bool CPropertyPage::CreatePage(CPropertySheet* sheet)
{
    // Set before the window is made, so that the page's initialisation can already reach its
    // sheet.
    sheet_ = sheet;
    firstSetActive_ = true;
    if (!CreateDialogWindow(sheet, true, false)) return false;
    // A wizard's page fills the top of the sheet; a sheet's sits inside the
    // tab control, below its tabs.
    if (sheet && sheet->IsWizard()) {
        MoveWindow(MapDialogRect(sheet->pageArea_));
    } else if (auto* tab = sheet ? dynamic_cast<CTabCtrl*>(sheet->GetDlgItem(AFX_IDC_TAB_CONTROL)) : nullptr) {
        // Works in pixels, unlike the wizard branch. With the tab control's top at 10 and two
        // rows, the page starts at 14 plus two tab heights.
        const Rect t = tab->GetWindowRect();
        MoveWindow({t.left + 4, t.top + 4 + tab->RowCount() * CTabCtrl::kTabHeight, t.right - 4, t.bottom - 4});
    }
    return true;
}

// ---- CPropertySheet ----

CPropertySheet::CPropertySheet(const std::string& caption, CWnd* parent, int startPage)
    : CDialog(0, parent), startPage_(startPage)
{
    SetCaption(caption);
    SetSize(260, 200);
    // A non-zero answer refuses the tab change. By the time TCN_SELCHANGE arrives the page has
    // already agreed, so that handler goes straight to ShowPage without asking again.
    OnNotify(AFX_IDC_TAB_CONTROL, TCN_SELCHANGING, [this](NMHDR&) -> LRESULT {
        return active_ && !active_->OnKillActive() ? 1 : 0;
    });
    OnNotify(AFX_IDC_TAB_CONTROL, TCN_SELCHANGE, [this](NMHDR&) -> LRESULT {
        if (CPropertyPage* page = GetPage(GetTabControl()->GetCurSel())) ShowPage(page);
        return 0;
    });
    OnCommand(ID_APPLY_NOW, BN_CLICKED, [this] { Apply(); });
    OnCommand(ID_WIZBACK, BN_CLICKED, [this] { WizardStep(-1); });
    OnCommand(ID_WIZNEXT, BN_CLICKED, [this] { WizardStep(1); });
    OnCommand(ID_WIZFINISH, BN_CLICKED, [this] { Finish(); });
}

// The pages may be gone already (they are not owned): only the window goes.
CPropertySheet::~CPropertySheet() { DestroyWindow(); }

void CPropertySheet::AddPage(CPropertyPage* page)
{
    // Null and repeated pages are ignored. The lookups rely on this: a null page is never found,
    // and each page has one index.
    if (!page || std::find(pages_.begin(), pages_.end(), page) != pages_.end()) return;
    page->sheet_ = this;
    pages_.push_back(page);
    // Before the window exists there is no tab control, and OnInitDialog later fills in the tabs
    // through SyncTabs.
    if (CTabCtrl* tab = GetTabControl()) tab->InsertItem(tab->GetItemCount(), page->Title());
}

void CPropertySheet::RemovePage(int index) { RemovePage(GetPage(index)); }

void CPropertySheet::RemovePage(CPropertyPage* page)
{
    const int index = GetPageIndex(page);
    if (index < 0) return;
    if (page == active_) {
        // Its values are read as on any leaving; it goes even if it refuses.
        if (page->HasWindow()) page->OnKillActive();
        // Cleared first so that ShowPage has no previous page to hide or fall back to. The
        // neighbour is chosen while the page is still in the list: removing index 3 shows 2,
        // removing index 0 shows 1.
        active_ = nullptr;
        if (GetPageCount() > 1) ShowPage(GetPage(index > 0 ? index - 1 : 1));
    }
    // Showing the neighbour runs page code that may have activated this page again, and active_
    // must not keep pointing at a removed page.
    if (page == active_) active_ = nullptr;
    page->DestroyWindow();
    page->firstSetActive_ = true;
    pages_.erase(pages_.begin() + index);
    SyncTabs();
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? pages_[index] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const
{
    auto it = std::find(pages_.begin(), pages_.end(), page);
    return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

bool CPropertySheet::SetActivePage(int index)
{
    // Also catches the -1 that GetPageIndex gives for a page that isn't in this sheet, and a
    // wizard step past either end.
    if (index < 0 || index >= GetPageCount()) return false;
    if (!HasWindow()) {
        startPage_ = index;
        return true;
    }
    CPropertyPage* page = pages_[index];
    // Choosing the active page again succeeds without OnKillActive or OnSetActive being called.
    if (page == active_) return true;
    if (active_ && !active_->OnKillActive()) return false;
    return ShowPage(page);
}

bool CPropertySheet::SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

bool CPropertySheet::ShowPage(CPropertyPage* page)
{
    CPropertyPage* previous = active_;
    // Set before the page is created, so that a SetActivePage call from its initialisation sees it
    // as the active one. If creation fails, the previous page and its tab are restored.
    active_ = page;
    if (CTabCtrl* tab = GetTabControl()) tab->SetCurSel(GetPageIndex(page));
    if (!page->HasWindow()) {
        if (!page->CreatePage(this)) {
            active_ = previous;
            if (CTabCtrl* tab = GetTabControl()) tab->SetCurSel(GetPageIndex(previous));
            return false;
        }
        // Its initialisation may have shown another page already.
        if (active_ != page) return true;
    }
    if (previous && previous != page && previous->HasWindow()) previous->ShowWindow(false);
    page->ShowWindow(true);
    page->OnSetActive();
    return true;
}

void CPropertySheet::SyncTabs()
{
    // A wizard has no tab control and returns here. Otherwise the tabs are rebuilt from pages_,
    // keeping tab index and page index equal, and the selection is set anew.
    CTabCtrl* tab = GetTabControl();
    if (!tab) return;
    tab->DeleteAllItems();
    for (CPropertyPage* page : pages_) tab->InsertItem(tab->GetItemCount(), page->Title());
    if (active_) tab->SetCurSel(GetPageIndex(active_));
}

CTabCtrl* CPropertySheet::GetTabControl() const { return Control<CTabCtrl>(AFX_IDC_TAB_CONTROL); }

void CPropertySheet::SetWizardButtons(unsigned flags)
{
    // Kept even without a window, for OnInitDialog to apply later.
    wizardButtons_ = flags;
    if (!HasWindow() || !wizard_) return;
    // Either finish flag swaps Next for Finish, but only PSWIZB_FINISH enables it. PSWIZB_BACK |
    // PSWIZB_DISABLEDFINISH (9) gives an enabled Back and a visible, greyed Finish.
    const bool finish = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    EnableDlgItem(ID_WIZBACK, (flags & PSWIZB_BACK) != 0);
    ShowDlgItem(ID_WIZNEXT, !finish);
    EnableDlgItem(ID_WIZNEXT, (flags & PSWIZB_NEXT) != 0);
    ShowDlgItem(ID_WIZFINISH, finish);
    EnableDlgItem(ID_WIZFINISH, (flags & PSWIZB_FINISH) != 0);
}

// Has to come before the window is made, since CreateControls reads the list once for both the
// sheet's width and its button row.
void CPropertySheet::AddExtraButton(int id, const std::string& text) { extraButtons_.emplace_back(id, text); }

namespace {

// The frame of sheets and wizards in dialog units, as the classic ones are
// laid out: a margin all round, buttons of one size in a row along the
// bottom, right-aligned.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;
// A wizard's Back and Next touch; Cancel stands apart from them.
constexpr int kWizardGap = 7;

}  // namespace

void CPropertySheet::CreateControls()
{
    // The sheet grows to hold its largest page, as sheets size themselves to
    // their pages; a combo box counts with its closed height.
    int pageRight = 0, pageBottom = 0;
    // Uses the declared controls, because the pages have no windows yet at this point.
    for (CPropertyPage* page : pages_)
        for (const ControlDecl& d : page->Declarations()) {
            pageRight = std::max(pageRight, d.rect.right);
            pageBottom = std::max(pageBottom, d.kind == ControlKind::ComboBox ? d.rect.top + 12 : d.rect.bottom);
        }
    // Without extras the row takes 3 * 50 + 7 = 157 units in a wizard and 3 * 50 + 2 * 4 = 158 in
    // a sheet. Each extra button adds 54.
    const int extras = static_cast<int>(extraButtons_.size());
    // Back and Next (Finish takes Next's place), Cancel; or OK, Cancel, Apply.
    const int buttonsWidth = wizard_ ? 3 * kButtonWidth + kWizardGap + extras * (kButtonWidth + kButtonGap)
                                     : (3 + extras) * kButtonWidth + (2 + extras) * kButtonGap;
    int width = 0, buttonsTop = 0;
    if (wizard_) {
        // The page fills the top of the sheet (its controls keep their own
        // margins); an etched line parts it from the buttons.
        width = std::max({252, pageRight + kMargin, buttonsWidth + 2 * kMargin});
        // With small pages the line stands at 140, the buttons at 148, and the wizard comes to 252
        // by 169 units.
        const int lineTop = std::max(140, pageBottom + kMargin);
        pageArea_ = {0, 0, width, lineTop};
        ControlDecl line;
        line.kind = ControlKind::Static;
        line.id = ID_WIZSEPARATOR;
        line.rect = {kMargin, lineTop, width - kMargin, lineTop + 1};
        line.style = SS_ETCHEDHORZ;
        AddControl(line);
        buttonsTop = lineTop + 1 + kMargin;
    } else {
        // With small pages and one tab row this gives 259, and the sheet comes to 266 by 201
        // units. The additions to pageRight and pageBottom leave room for the tab control's frame
        // and tabs around the page.
        const int tabRight = std::max({kMargin + 252, pageRight + kMargin + 8, buttonsWidth + kMargin});
        // Stacked tab rows beyond the first push the pages down.
        const int tabWidth = MapDialogRect({kMargin, 0, tabRight, 0}).Width();
        std::vector<std::string> titles;
        for (CPropertyPage* page : pages_) titles.push_back(page->Title());
        // Rows are counted against the width in pixels, while tabBottom is in dialog units, so the
        // height of the further rows is scaled by 8/13 before it is added.
        const int moreRows = CTabCtrl::RowsFor(CTabCtrl::SlotWidthsFor(titles), tabWidth, stackedTabs_) - 1;
        const int tabBottom =
            std::max(kMargin + 166, pageBottom + kMargin + 18) + moreRows * MulDiv(CTabCtrl::kTabHeight, 8, 13);
        ControlDecl tab;
        tab.kind = ControlKind::Tab;
        tab.id = AFX_IDC_TAB_CONTROL;
        tab.rect = {kMargin, kMargin, tabRight, tabBottom};
        tab.style = stackedTabs_ ? static_cast<std::uint32_t>(TCS_MULTILINE) : 0u;
        AddControl(tab);
        width = tabRight + kMargin;
        buttonsTop = tabBottom + kMargin;
    }
    const int height = buttonsTop + kButtonHeight + kMargin;
    // 260 by 200 is the size set in the constructor. Any other result resizes the window, keeping
    // its top left corner in place.
    if (width != 260 || height != 200) {
        SetSize(width, height);
        const Rect now = GetWindowRect();
        const Rect size = MapDialogRect({0, 0, width, height});
        MoveWindow({now.left, now.top, now.left + size.right, now.top + size.bottom});
    }

    // The row is laid from the right edge leftwards.
    int right = width - kMargin;
    // Each call places a button ending at right, then moves right past it and the gap. In a sheet
    // 266 wide, Apply spans 209 to 259, Cancel 155 to 205 and OK 101 to 151.
    auto button = [this, buttonsTop, &right](int id, const std::string& text, ControlKind kind, int gapBefore) {
        ControlDecl d;
        d.kind = kind;
        d.id = id;
        d.text = text;
        d.rect = {right - kButtonWidth, buttonsTop, right, buttonsTop + kButtonHeight};
        d.style = WS_TABSTOP;
        right -= kButtonWidth + gapBefore;
        return d;
    };
    std::vector<ControlDecl> row;  // right to left
    // Walked backwards because the row fills from the right, so the extras read left to right in
    // the order they were added.
    for (auto it = extraButtons_.rbegin(); it != extraButtons_.rend(); ++it)
        row.push_back(button(it->first, it->second, ControlKind::PushButton, kButtonGap));
    if (wizard_) {
        row.push_back(button(IDCANCEL, "Cancel", ControlKind::PushButton, kWizardGap));
        // Finish takes Next's place.
        const ControlDecl finish = button(ID_WIZFINISH, "Finish", ControlKind::DefPushButton, 0);
        // Gives the slot back, so that Next gets the same rectangle as Finish. SetWizardButtons
        // then shows one of the two.
        right += kButtonWidth;
        row.push_back(finish);
        row.push_back(button(ID_WIZNEXT, "&Next >", ControlKind::DefPushButton, 0));
        row.push_back(button(ID_WIZBACK, "< &Back", ControlKind::PushButton, 0));
    } else {
        row.push_back(button(ID_APPLY_NOW, "&Apply", ControlKind::PushButton, kButtonGap));
        row.push_back(button(IDCANCEL, "Cancel", ControlKind::PushButton, kButtonGap));
        row.push_back(button(IDOK, "OK", ControlKind::DefPushButton, kButtonGap));
    }
    // Made left to right, so that the tab order runs as the eye reads.
    for (auto it = row.rbegin(); it != row.rend(); ++it) AddControl(*it);
    if (!wizard_) EnableDlgItem(ID_APPLY_NOW, false);
    CDialog::CreateControls();
}

bool CPropertySheet::OnInitDialog()
{
    SyncTabs();
    // Comes before the first page is shown, so that buttons chosen in that page's OnSetActive
    // aren't overwritten.
    if (wizard_) SetWizardButtons(wizardButtons_);
    if (!pages_.empty()) {
        // A start index outside the list falls back to the first page.
        const int start = startPage_ >= 0 && startPage_ < GetPageCount() ? startPage_ : 0;
        ShowPage(pages_[start]);
    }
    return true;
}

bool CPropertySheet::ApplyPages()
{
    if (active_ && !active_->OnKillActive()) return false;
    // A page may remove pages while applying: walk a copy.
    const std::vector<CPropertyPage*> pages = pages_;
    for (CPropertyPage* page : pages) {
        // Skips pages never opened and pages removed during the loop, whose windows are gone. The
        // page objects themselves must stay alive until the loop ends.
        if (!page->HasWindow()) continue;
        if (!page->OnApply()) {
            // Brings the refusing page forward. Pages before it have already applied their values,
            // and that isn't undone.
            SetActivePage(page);
            return false;
        }
    }
    return true;
}

void CPropertySheet::OnOK()
{
    // A wizard ends through Finish, so OK does nothing there.
    if (wizard_) return;
    if (ApplyPages()) EndDialog(IDOK);
}

void CPropertySheet::Apply()
{
    if (!ApplyPages()) return;
    // Reached only when no page refused, so a failed Apply leaves the flags and the button as they
    // were.
    for (CPropertyPage* page : pages_) page->modified_ = false;
    UpdateApplyButton();
}

void CPropertySheet::OnCancel()
{
    // Only the active page can veto closing; the others just get OnReset.
    if (active_ && !active_->OnQueryCancel()) return;
    const std::vector<CPropertyPage*> pages = pages_;
    for (CPropertyPage* page : pages)
        if (page->HasWindow()) page->OnReset();
    EndDialog(IDCANCEL);
}

void CPropertySheet::WizardStep(int direction)
{
    if (!wizard_ || !active_) return;
    // Runs before SetActivePage calls OnKillActive, so by default the page's members don't hold
    // its latest control values yet. Finish uses the opposite order.
    const LRESULT answer = direction > 0 ? active_->OnWizardNext() : active_->OnWizardBack();
    if (answer == -1) return;
    int target = GetActiveIndex() + direction;
    if (answer != 0) {
        // An id that matches no page leaves -1, which SetActivePage rejects, so the wizard stays
        // where it is.
        target = -1;
        for (int i = 0; i < GetPageCount(); ++i)
            if (pages_[i]->TemplateId() == static_cast<int>(answer)) target = i;
    }
    SetActivePage(target);
}

void CPropertySheet::Finish()
{
    if (!wizard_ || !active_) return;
    if (!active_->OnKillActive() || !active_->OnWizardFinish()) return;
    EndDialog(ID_WIZFINISH);
}

void CPropertySheet::UpdateApplyButton()
{
    const bool modified = std::any_of(pages_.begin(), pages_.end(), [](CPropertyPage* p) { return p->modified_; });
    EnableDlgItem(ID_APPLY_NOW, modified);
}

bool CPropertySheet::PressButton(int button)
{
    // Indexed by the PSBTN_ values, so the order must follow that enum.
    static const int ids[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, ID_APPLY_NOW, IDCANCEL};
    if (button < 0 || button > PSBTN_CANCEL) return false;
    auto* control = Control<CButton>(ids[button]);
    return control && control->IsWindowVisible() && control->Click();
}

bool CPropertySheet::TurnPage(int direction)
{
    const int count = GetPageCount(), active = GetActiveIndex();
    CTabCtrl* tab = GetTabControl();
    if (wizard_ || count < 2 || active < 0 || !tab || direction == 0) return false;
    // The extra + count handles the negative remainder in C++: with 4 pages, going back from 0
    // gives (-1 + 4) % 4 = 3.
    const int target = ((active + (direction > 0 ? 1 : -1)) % count + count) % count;
    // The page being left may refuse, so success is judged by the page that is active afterwards.
    return tab->Choose(target) && GetActiveIndex() == target;
}

void CPropertySheet::OnDestroy()
{
    active_ = nullptr;
    for (CPropertyPage* page : pages_) {
        page->firstSetActive_ = true;
        // A page added to another sheet since then keeps its link to that one. pages_ itself stays
        // filled, and CreatePage restores the link if this sheet opens again.
        if (page->sheet_ == this) page->sheet_ = nullptr;
    }
    CDialog::OnDestroy();
}

}  // namespace ui
