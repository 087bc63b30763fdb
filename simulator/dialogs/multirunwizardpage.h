#pragma once
// What the pages of the multiple-run wizard share: the sheet they belong
// to, the working copy of the settings they edit, the page history that
// Back retraces, and the run-type names and help topics.

#include <string>

#include "simulator/dialogs/settingspage.h"

class CMultipleRun;
class CMultipleRunSettings;
class CMultipleRunWizardSheet;

// The pages by dialog id.
enum MultipleRunPageId : int {
    kTypePageId = 201,
    kPropertiesPageId = 202,
    kParsInitsPageId = 203,
    kCriteriumPageId = 204,
    kTolerancePageId = 214,
    kOptimizationPageId = 215,
    kFinishPageId = 216,
    kDllPageId = 224,
};

// The name the finish page shows for a run type, and its help topic.
const char* MultipleRunTypeName(int runType);
const char* MultipleRunHelpTopic(int runType);
// Opens the help topic of the settings' run type in help book 1.
void ShowMultipleRunHelp(const CMultipleRunSettings& settings);

class CMulrunWizardPage : public CSettingsPage {
public:
    // Where every page of the wizard has its Help button (dialog units):
    // level with the foot of the pages' lowest groups, so that it stays put
    // from page to page.
    static constexpr ui::Rect kWizardHelpPlace{295, 158, 345, 172};

    CMulrunWizardPage(int dialogId, const char* title);
    void SetWizardSheet(CMultipleRunWizardSheet* sheet) { wizard_ = sheet; }
    CMultipleRunWizardSheet* WizardSheet() const { return wizard_; }
    // Takes the page's entries into the working copy; 0 after a refusal.
    virtual int WriteSettings() { return 1; }

protected:
    // The wizard's caption comes back on every page; the method page
    // renames it after this, for its own page only.
    bool OnSetActive() override;
    // Back keeps what the page holds, then shows the page left before.
    ui::LRESULT OnWizardBack() override { return WriteSettings() ? PreviousPage() : -1; }
    // The working copy and the bound run; null before the sheet is bound.
    CMultipleRunSettings* Settings() const;
    CMultipleRun* Run() const;
    void SetButtons(unsigned flags);
    // Next: the page's own id goes on the history; the page to show.
    ui::LRESULT NextPage(int next);
    // Back: the last page left with Next (201 when none).
    ui::LRESULT PreviousPage();
    // The button opens the help topic of the working copy's run type.
    void AddRunHelp(int buttonId);

private:
    CMultipleRunWizardSheet* wizard_ = nullptr;
};
