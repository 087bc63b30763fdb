#pragma once
// Property sheets and their pages.
//
// A page is a child dialog of its sheet, made when it is first activated
// (OnInitDialog) and kept until the sheet closes or the page is removed;
// its members outlive its window. Leaving a page (another tab, OK, Apply,
// wizard buttons) asks it OnKillActive, which by default reads its
// controls; a refusal keeps the page. OK and Apply then call OnApply of
// every page whose window exists, in page order; Cancel calls OnReset of
// those pages. Wizard mode replaces the tabs with Back, Next and Finish
// below an etched line. The buttons sit right-aligned along the bottom.

#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/export.h"

namespace ui {

class CPropertySheet;
class CTabCtrl;

// Wizard buttons (SetWizardButtons) and the buttons of PressButton.
enum : unsigned { PSWIZB_BACK = 1, PSWIZB_NEXT = 2, PSWIZB_FINISH = 4, PSWIZB_DISABLEDFINISH = 8 };
enum : int { PSBTN_BACK = 0, PSBTN_NEXT = 1, PSBTN_FINISH = 2, PSBTN_OK = 3, PSBTN_APPLYNOW = 4, PSBTN_CANCEL = 5 };

class KVX_UI_API CPropertyPage : public CDialog {
public:
    CPropertyPage(int templateId, const char* title);
    // Destroyed in the library, so that a program that links it on first use
    // needs none of its data (platform/lazylink/).
    ~CPropertyPage() override;

    const std::string& Title() const { return Caption(); }
    int DialogId() const { return TemplateId(); }
    CPropertySheet* GetSheet() const { return sheet_; }

    // Called by the sheet.
    virtual bool OnSetActive();
    virtual bool OnKillActive();
    virtual bool OnApply();
    virtual void OnReset();
    virtual bool OnQueryCancel();
    // 0: the next (previous) page; -1: stay; else the template id of the
    // page to go to.
    virtual LRESULT OnWizardNext();
    virtual LRESULT OnWizardBack();
    virtual bool OnWizardFinish();

    // Enables the sheet's Apply button while any page is modified.
    void SetModified(bool modified = true);
    bool IsModified() const { return modified_; }

    // The sheet's doing: makes the page's window inside the sheet.
    bool CreatePage(CPropertySheet* sheet);

protected:
    void OnOK() override;
    void OnCancel() override;

private:
    friend class CPropertySheet;
    CPropertySheet* sheet_ = nullptr;
    bool firstSetActive_ = true;
    bool modified_ = false;
};

class KVX_UI_API CPropertySheet : public CDialog {
public:
    explicit CPropertySheet(const std::string& caption, CWnd* parent = nullptr, int startPage = 0);
    ~CPropertySheet() override;

    // Pages are not owned.
    void AddPage(CPropertyPage* page);
    // Destroys the page's window; when it was active, a neighbour becomes
    // active first.
    void RemovePage(CPropertyPage* page);
    void RemovePage(int index);
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;
    CPropertyPage* GetActivePage() const { return active_; }
    int GetActiveIndex() const { return GetPageIndex(active_); }
    // Before the window exists: the page shown first. Afterwards: leaves
    // the active page (which may refuse: false) and shows this one.
    bool SetActivePage(int index);
    bool SetActivePage(CPropertyPage* page);

    // Single scrolling tab row (false) or stacked rows (true, the default).
    void EnableStackedTabs(bool stacked) { stackedTabs_ = stacked; }
    bool StackedTabs() const { return stackedTabs_; }
    void SetWizardMode() { wizard_ = true; }
    bool IsWizard() const { return wizard_; }
    void SetWizardButtons(unsigned flags);
    // A button beside the standard ones, at the right end of their row (as
    // a sheet's Help); its clicks come to the sheet's OnCommand handlers.
    void AddExtraButton(int id, const std::string& text);
    CTabCtrl* GetTabControl() const;

    // Presses a button as the person would (PSBTN_*); false when the
    // button is missing or disabled.
    bool PressButton(int button);
    // Ctrl+Tab or Ctrl+Page Down (+1), Ctrl+Shift+Tab or Ctrl+Page Up (-1):
    // the next or previous page, round from the last to the first, as a
    // click on its tab (the page left may refuse). False in wizard mode,
    // with fewer than two pages, or when the page stays.
    bool TurnPage(int direction);

protected:
    void CreateControls() override;
    // Shows the start page.
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;

private:
    friend class CPropertyPage;
    bool ShowPage(CPropertyPage* page);
    bool ApplyPages();
    void Apply();
    void WizardStep(int direction);
    void Finish();
    void UpdateApplyButton();
    void SyncTabs();

    std::vector<CPropertyPage*> pages_;
    CPropertyPage* active_ = nullptr;
    int startPage_;
    bool stackedTabs_ = true;
    bool wizard_ = false;
    unsigned wizardButtons_ = PSWIZB_BACK | PSWIZB_NEXT;
    std::vector<std::pair<int, std::string>> extraButtons_;
    // Where a wizard's pages sit, in dialog units (CreateControls).
    Rect pageArea_;
};

}  // namespace ui
