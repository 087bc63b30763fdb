#pragma once
// The multiple-run wizard: a wizard-mode sheet of eight pages that edits a
// working copy of a run's settings and copies it back on Finish only.

#include <memory>
#include <vector>

#include "platform/ui/propertysheet.h"
#include "simulator/dialogs/multiruncriteriumpage.h"
#include "simulator/dialogs/multirunpages.h"
#include "simulator/dialogs/multirunparspage.h"

class CMultipleRun;
class CMultipleRunSettings;

class CMultipleRunWizardSheet : public ui::CPropertySheet {
public:
    explicit CMultipleRunWizardSheet(const char* caption, ui::CWnd* parent = nullptr, int startPage = 0);
    ~CMultipleRunWizardSheet() override;

    // Binds the run, makes the working copy, adds the pages and picks the
    // start page by the choice (1 to 7; others open on the kind of run).
    void SetMultipleRun(CMultipleRun* run, int choice);
    void AddWizardPages();
    void PushPage(int pageId) { history_.push_back(pageId); }
    // The last page left with Next; 201 when none.
    int PopPage();
    const std::vector<int>& History() const { return history_; }
    // Finish: the working copy becomes the run's settings.
    int CopySettingsBack();

    CMultipleRun* BoundRun() const { return run_; }
    CMultipleRunSettings* WorkingCopy() const { return copy_.get(); }

    CMulrunTypePage typePage;
    CMultipleRunOptimizationPage optimizationPage;
    CMulrunPropertiesPage propertiesPage;
    CMultipleRunDllPage dllPage;
    CMulrunParsInitsPage parsInitsPage;
    CMulrunCriteriumPage criteriumPage;
    CMulrunToleranceAnalysisPage tolerancePage;
    CMulrunFinishPage finishPage;

protected:
    bool OnInitDialog() override;

private:
    CMultipleRun* run_ = nullptr;
    std::unique_ptr<CMultipleRunSettings> copy_;
    std::vector<int> history_;
};

// Runs the wizard on a run (the opener holds the model lock).
void RunMultipleRunWizard(CMultipleRun* run, int choice);
