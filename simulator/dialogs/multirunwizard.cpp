/*
 * Runs the multiple-run wizard on a private copy of the settings. SetMultipleRun makes the copy,
 * adds the pages and picks the start page; the pages then reach copy and run through the sheet
 * pointer AddWizardPages gives them. Next pushes the id of the page being left and Back pops it,
 * so Back follows the path taken, not the page order. CopySettingsBack is the step that hands the
 * copy to the run.
 */
#include "simulator/dialogs/multirunwizard.h"

#include "mycstring.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/multirun/multiplerun.h"

namespace {

struct RunTypeEntry {
    const char* name;
    const char* topic;
};

constexpr char kWizardTopic[] = "Tools/MultipleRunWizard/MultipleRunWizard.htm";
constexpr char kMonteCarloTopic[] = "Tools/MultipleRunWizard/MonteCarloAnalysis.htm";

// Indexed directly by run type, so the entries must stand in the order of the run-type constants.
// A type without an entry would get null pointers.
constexpr RunTypeEntry kRunTypes[RunTypeCount] = {
    {"Parameter Sweep", "Tools/MultipleRunWizard/ParameterSweep.htm"},
    {"Optimization", "Tools/MultipleRunWizard/Optimization.htm"},
    {"Curve Fitting", "Tools/MultipleRunWizard/CurveFitting.htm"},
    {"Monte Carlo Analysis", kMonteCarloTopic},
    {"External Multiple Run (DLL)", "Tools/MultipleRunWizard/ExternalDLL.htm"},
    {"Parameter Tolerance Analysis", "Tools/MultipleRunWizard/Sensitivity.htm"},
    {"Single Parameter Tolerance Analysis", kWizardTopic},
    {"Multiple Parameter Tolerance Analysis", kWizardTopic},
    {"Allocation", kWizardTopic},
    {"Monte Carlo Analysis", kMonteCarloTopic},
    {"Variation Analysis", "Tools/MultipleRunWizard/VariationAnalysis.htm"},
};

// The run type and start page of each start choice 1 to 7.
struct StartChoice {
    int runType;
    int page;
};
// Entry 0 belongs to choice 1. Choice 4, for example, sets SensitivityRun and opens the parameters
// page.
constexpr StartChoice kStartChoices[] = {
    {SweepRun, kParsInitsPageId},       {OptimizationRun, kOptimizationPageId},
    {CurveFitRun, kOptimizationPageId}, {SensitivityRun, kParsInitsPageId},
    {ToleranceMonteCarloRun, kParsInitsPageId}, {ToleranceVarianceRun, kParsInitsPageId},
    {LibraryRun, kDllPageId},
};

}  // namespace

const char* MultipleRunTypeName(int runType)
{
    return runType >= 0 && runType < RunTypeCount ? kRunTypes[runType].name : "Unknown multiple run definition";
}

// A run type out of range falls back to the wizard's general topic, so there is always one to
// open.
const char* MultipleRunHelpTopic(int runType)
{
    return runType >= 0 && runType < RunTypeCount ? kRunTypes[runType].topic : kWizardTopic;
}

void ShowMultipleRunHelp(const CMultipleRunSettings& settings)
{
    ShowHelpTopic(MyCString(MultipleRunHelpTopic(settings.runType)), 1);
}

// ---- CMulrunWizardPage ----

CMulrunWizardPage::CMulrunWizardPage(int dialogId, const char* title) : CSettingsPage(dialogId, title) {}

bool CMulrunWizardPage::OnSetActive()
{
    if (wizard_) wizard_->SetWindowText(wizard_->Caption());
    return CSettingsPage::OnSetActive();
}

CMultipleRunSettings* CMulrunWizardPage::Settings() const { return wizard_ ? wizard_->WorkingCopy() : nullptr; }

CMultipleRun* CMulrunWizardPage::Run() const { return wizard_ ? wizard_->BoundRun() : nullptr; }

void CMulrunWizardPage::SetButtons(unsigned flags)
{
    if (wizard_) wizard_->SetWizardButtons(flags);
}

// Leaving page 201 for 203 puts 201 on the history, and Back on 203 then returns to 201. Call it
// only once the page is really to be left, or Back would show a page twice.
ui::LRESULT CMulrunWizardPage::NextPage(int next)
{
    if (wizard_) wizard_->PushPage(DialogId());
    return next;
}

ui::LRESULT CMulrunWizardPage::PreviousPage() { return wizard_ ? wizard_->PopPage() : kTypePageId; }

void CMulrunWizardPage::AddRunHelp(int buttonId)
{
    OnCommand(buttonId, ui::BN_CLICKED, [this] {
        if (CMultipleRunSettings* s = Settings()) ShowMultipleRunHelp(*s);
    });
}

// ---- CMultipleRunWizardSheet ----

CMultipleRunWizardSheet::CMultipleRunWizardSheet(const char* caption, ui::CWnd* parent, int startPage)
    : ui::CPropertySheet(caption ? caption : "", parent, startPage)
{
}

CMultipleRunWizardSheet::~CMultipleRunWizardSheet()
{
    // The pages are members: the window goes before they do.
    DestroyWindow();
}

// Must run before the sheet is shown, as it adds the pages. A null run is only stored.
void CMultipleRunWizardSheet::SetMultipleRun(CMultipleRun* run, int choice)
{
    run_ = run;
    if (!run_) return;
    // A later call assigns into the existing copy, so pointers obtained from WorkingCopy stay
    // valid.
    if (!copy_)
        copy_ = std::make_unique<CMultipleRunSettings>(*run_->settings);
    else
        *copy_ = *run_->settings;
    AddWizardPages();
    if (choice < 1 || choice > 7) return;
    const StartChoice& start = kStartChoices[choice - 1];
    // Changes the copy only; the run keeps its type until the copy is taken back.
    copy_->runType = start.runType;
    // The page is looked up by dialog id, so the start choices do not depend on the order of the
    // pages.
    for (int i = 0; i < GetPageCount(); ++i)
        if (GetPage(i)->DialogId() == start.page) SetActivePage(i);
}

// Empties the sheet first, so a repeated call does not add the same member pages twice.
void CMultipleRunWizardSheet::AddWizardPages()
{
    while (GetPageCount() > 0) RemovePage(GetPageCount() - 1);
    CMulrunWizardPage* pages[] = {&typePage,      &optimizationPage, &propertiesPage, &dllPage,
                                  &parsInitsPage, &tolerancePage,    &criteriumPage,  &finishPage};
    // Wizard order: 201, 215, 202, 224, 203, 214, 204, 216.
    for (CMulrunWizardPage* page : pages) {
        AddPage(page);
        page->SetWizardSheet(this);
    }
    SetWizardMode();
}

int CMultipleRunWizardSheet::PopPage()
{
    // The history is empty when the wizard opened directly on a later page; Back then leads to the
    // run-type page.
    if (history_.empty()) return kTypePageId;
    const int page = history_.back();
    history_.pop_back();
    return page;
}

int CMultipleRunWizardSheet::CopySettingsBack()
{
    // Assigns into the run's settings object instead of replacing it, so references to it remain
    // valid.
    if (copy_ && run_) *run_->settings = *copy_;
    return 1;
}

bool CMultipleRunWizardSheet::OnInitDialog()
{
    ui::CPropertySheet::OnInitDialog();
    ModifyStyleEx(0, ui::WS_EX_TOPMOST);
    return true;
}

void RunMultipleRunWizard(CMultipleRun* run, int choice)
{
    CMultipleRunWizardSheet sheet("Multiple Run Wizzard", nullptr, 0);
    sheet.SetMultipleRun(run, choice);
    sheet.DoModal();
}
