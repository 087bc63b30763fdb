/*
 * Builds the wizard pages that choose the kind of multiple run, its method or library, and its
 * steps, and closes with a summary. On activation a page loads the shared Settings() into its
 * members and controls; Next reads the controls back, stores them and names the following page, or
 * returns -1 to stay. The run type chosen early decides both the route and what later pages show,
 * so pages read it anew at each activation. Settings() may be null, which the loading and storing
 * methods check. Finish asks the sheet to copy the settings back.
 */
#include "simulator/dialogs/multirunpages.h"

#include <initializer_list>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "mycstring.h"
#include "platform/messagebox.h"
#include "platform/ui/bitmaps.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/rangecontrols.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/multirunwizard.h"
#include "simulator/dialogs/spinstep.h"
#include "simulator/multirun/multiplerun.h"

using ui::ControlKind;

namespace {

// Shared by the controls that the code never addresses again; a control that is read, written,
// shown or hidden needs an id of its own.
constexpr int kStatic = -1;

// ---- Kind of run ----

constexpr const char* kKindNames[] = {"Parameter Sweep", "Optimization", "Curve Fitting", "Tolerance Analysis",
                                      "External (DLL)"};
// Indexed by the radio button's position, like the names, topics, run types and next pages of this
// section. A new kind needs an entry at the same place in all five tables, and the count 5 in
// CMulrunTypePage has to follow.
constexpr const char* kKindDescriptions[] = {
    "Parameter Sweep: Perform a parameter sweep and monitor results.",
    "Optimization: Optimize a given result by changing parameters/intial values.",
    "Curve Fitting: Fit your model to a given result by changing parameter/initial values.",
    "Tolerance Analysis: Analyse the effects of parameter variation on the performance of your model.",
    "External (DLL): Let the multiple run be controlled by a user-defined function in a DLL.",
};
constexpr const char* kKindTopics[] = {
    "Tools/MultipleRunWizard/ParameterSweep.htm", "Tools/MultipleRunWizard/Optimization.htm",
    "Tools/MultipleRunWizard/CurveFitting.htm",   "Tools/MultipleRunWizard/Sensitivity.htm",
    "Tools/MultipleRunWizard/ExternalDLL.htm",
};
// The run type each kind sets, and the page Next leads to.
constexpr int kKindRunTypes[] = {SweepRun, OptimizationRun, CurveFitRun, SensitivityRun, LibraryRun};
// Optimization and curve fitting share one page, which adapts itself to the run type. A sweep has
// no page of its own and goes straight to the parameters.
constexpr int kKindNextPages[] = {kParsInitsPageId, kOptimizationPageId, kOptimizationPageId, kTolerancePageId,
                                  kDllPageId};

// Guards the table lookups by kind; a kind of -1, no button chosen, fails here and gets the
// caller's fallback.
bool ValidKind(int kind, int count) { return kind >= 0 && kind < count; }

// ---- Kind of tolerance analysis ----

constexpr const char* kToleranceNames[] = {"Sensitivity", "Single Parameter Tolerance", "Multiple Parameter Tolerance",
                                           "Allocation",  "Monte Carlo",                "Variation Analysis"};
// Same order as kToleranceNames and kToleranceRunTypes; the button's position is the index into
// all three.
constexpr const char* kToleranceExplanations[] = {
    "Sensitivity: Change parameters with a given percentage and observe the results.",
    "Define a bandwidth for the result variable and check how much the selected parameters may deviate. Change one "
    "parameter at the time. Answer is the bandwidth for each parameter.",
    "Define a bandwidth for the result variable and check how much the selected parameters may deviate. Change "
    "parameters simultaneously using their given minimum and maximum. Answer is the bandwidth for each parameter.",
    "Define a bandwidth for the result variable. Obtain the distribution for each parameter such that the result "
    "variable is within a given percentage of its bandwith.",
    "Monte Carlo Analysis: Change parameters statistically and observe the results.",
    "Variation Analysis: Find the statistical range of parameters to yield a given result.",
};
// The first four must be consecutive run types in this order, because ReadSettings of the
// tolerance page finds their index by subtracting SensitivityRun. The last two are matched one by
// one there.
constexpr int kToleranceRunTypes[] = {SensitivityRun, SingleToleranceRun, MultipleToleranceRun,
                                      AllocationRun,  ToleranceMonteCarloRun, ToleranceVarianceRun};

// ---- Optimisation methods ----

constexpr const char* kMethodNames[kMethodCount] = {
    "Broydon Fletcher Goldfarb Shanno", "Davidson Fletcher Powel", "Polack Ribiere", "Newton Raphson",
    "Continious Descent",               "Steepest Descent",        "Line Climber",   "Perpendicular Search",
};
// This text and the next begin with a space because they are appended directly to the method's
// name and to each other.
constexpr char kSecondOrder[] =
    " method not only uses the gradient of a function, but also the second order gradient to determine the search "
    "direction.";
constexpr char kEstimated[] =
    " The second order gradient is estimated based on previous search directions. The search direction is kept for "
    "each new step until a minimum has been found. Then a new search direction is determined and the process "
    "continues.";

// The number is the position in kMethodNames, which is also the combo box index and the stored
// optimizationMethod. Reordering the names would therefore change the meaning of stored models as
// well as these texts.
std::string MethodDescription(int method)
{
    switch (method) {
    case 0:
    case 1:
    case 2:
    case 3: {
        // The second-order methods share one text around their name.
        const std::string name = kMethodNames[method];
        const std::string head = name + " (gradient search):\nThe " + name + kSecondOrder;
        // Methods 0 to 2 estimate the second order gradient and share that paragraph; method 3,
        // Newton Raphson, gets an ending of its own with the note on convergence.
        if (method < 3) return head + kEstimated;
        return head +
               " This direction is kept for each new step until a minimum has been found. Then a new search direction "
               "is determined and the process continues. Note: The method only converges for a positive second order "
               "gradient, i.e. near the minimum.";
    }
    case 4:
        return "Continuous Descent (gradient search):\nThe continuous descent method starts its search in the "
               "direction of the steepest slope. After each new step a new search direction is determined and the "
               "process continues.";
    case 5:
        return "Steepest Descent (gradient search):\nThe steepest descent method starts its search in the direction "
               "of the steepest slope. This direction is kept for each new step until a minimum has been found. Then "
               "a new search direction is determined and the process continues.";
    case 6:
        return "Line Climber (direct search):\nThe line climber method uses a search direction that is always "
               "perpendicular to the parameter axis. This means that only one parameter at a time is varied. All "
               "other parameters keep the same value. After a minimum has been found the next parameter is varied "
               "and the process continues.";
    case 7:
        return "Perpendicular Search (direct search):\nThe perpendicular search method uses a search direction that "
               "is always perpendicular to the parameter axis. This means that only one parameter at a time is "
               "varied. All other parameters keep the same value. After one step, a next parameter is taken and the "
               "process continues.";
    // Reached with -1, which ReadSettings sets for a stored method outside the list.
    default: return "Unknown Method";
    }
}

// The buttons get consecutive ids from firstId, so that a button's index is its id minus firstId.
// Each is 10 high and pitch apart: with y 34 and pitch 11 the second runs from 45 to 55. Only the
// first carries WS_GROUP, which makes them one group; the next control declared after them has to
// carry WS_GROUP too, or the group would run on into it.
void DeclareRadios(ui::CDialog& page, int firstId, const char* const* names, int count, int x, int y, int right,
                   int pitch)
{
    for (int i = 0; i < count; ++i)
        page.Declare(ControlKind::RadioButton, firstId + i, names[i], {x, y + i * pitch, right, y + i * pitch + 10},
                     i == 0 ? ui::WS_GROUP | ui::WS_TABSTOP : 0u);
}

}  // namespace

// ---- CMulrunTypePage ----

CMulrunTypePage::CMulrunTypePage() : CMulrunWizardPage(kTypePageId, "Multiple Run Wizard")
{
    // Declare hands back the declared control, so the bitmap's id can be set on it in the same
    // statement.
    Declare(ControlKind::Picture, kStatic, "", {7, 7, 77, 150}, ui::SS_BITMAP).image = ui::IDB_MULTIPLE_RUN_WIZARD;
    Declare(ControlKind::Static, kStatic, "Select the kind of multiple run you would like to perform.",
            {85, 7, 345, 17});
    Declare(ControlKind::GroupBox, kStatic, "Multiple Run Type", {85, 22, 345, 92});
    DeclareRadios(*this, kFirstKindId, kKindNames, 5, 95, 34, 335, 11);
    Declare(ControlKind::GroupBox, kStatic, "Description", {85, 96, 345, 150}, ui::WS_GROUP);
    Declare(ControlKind::Static, kDescriptionId, "What does it do?", {92, 108, 340, 146});
    Declare(ControlKind::PushButton, kHelpId, "&Help", kWizardHelpPlace, ui::WS_TABSTOP);
    // The range covers the five kinds. UpdateData(true) must come first, since ShowDescription
    // works from the member kind and not from the button.
    OnCommandRange(kFirstKindId, kFirstKindId + 4, ui::BN_CLICKED, [this](int) {
        UpdateData(true);
        ShowDescription();
    });
    // Help follows the selection on this page, not the run type.
    OnCommand(kHelpId, ui::BN_CLICKED, [this] {
        UpdateData(true);
        ShowHelpTopic(MyCString(ValidKind(kind, 5) ? kKindTopics[kind]
                                                   : "Tools/MultipleRunWizard/MultipleRunWizard.htm"),
                      1);
    });
}

void CMulrunTypePage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Radio(dx, kFirstKindId, kind);
    ui::DDX_Text(dx, kDescriptionId, description);
}

void CMulrunTypePage::ShowDescription()
{
    description = ValidKind(kind, 5) ? kKindDescriptions[kind] : "Do something else.";
    // Only this one control is written; the radio buttons already show the user's choice and need
    // no full transfer.
    SetDlgItemText(kDescriptionId, description);
}

void CMulrunTypePage::ReadSettings()
{
    const CMultipleRunSettings* s = Settings();
    if (!s) return;
    const int type = s->runType;
    // For these four types the run type is used directly as button index, so their values must
    // stay equal to their positions in kKindRunTypes. The statistical and tolerance types all fall
    // under button 3. A type that matches neither branch leaves kind as it was.
    if (type == SweepRun || type == OptimizationRun || type == CurveFitRun || type == LibraryRun)
        kind = type;
    else if (type >= MonteCarloRunType && type <= ToleranceVarianceRun)
        kind = 3;
    UpdateData(false);
    ShowDescription();
}

int CMulrunTypePage::WriteSettings()
{
    // A return of 0 means that nothing was stored and makes OnWizardNext hold the page.
    CMultipleRunSettings* s = Settings();
    if (!UpdateData(true) || !s) return 0;
    // An unchanged kind keeps a sub-kind chosen earlier (Monte Carlo, a tolerance analysis).
    if (kind != kindAtActivation && ValidKind(kind, 5)) s->runType = kKindRunTypes[kind];
    return 1;
}

bool CMulrunTypePage::OnSetActive()
{
    SetButtons(ui::PSWIZB_NEXT);
    CMulrunWizardPage::OnSetActive();
    ReadSettings();
    // Taken after ReadSettings, because it has to hold the kind that belongs to the stored run
    // type. It is renewed at each activation, so coming back to this page compares with the latest
    // choice and not with the first one.
    kindAtActivation = kind;
    return true;
}

ui::LRESULT CMulrunTypePage::OnWizardNext()
{
    // WriteSettings also succeeds with no kind chosen, leaving the run type alone, so the kind is
    // checked once more before it indexes the page table.
    if (!WriteSettings() || !ValidKind(kind, 5)) return -1;
    return NextPage(kKindNextPages[kind]);
}

// ---- CMulrunToleranceAnalysisPage ----

CMulrunToleranceAnalysisPage::CMulrunToleranceAnalysisPage() : CMulrunWizardPage(kTolerancePageId, "Tolerance Analysis")
{
    Declare(ControlKind::Static, kStatic, "Choose the kind of Tolerance Analysis thas should be performed",
            {7, 7, 345, 17});
    Declare(ControlKind::GroupBox, kStatic, "Tolerance Type", {7, 20, 345, 96});
    DeclareRadios(*this, kFirstKindId, kToleranceNames, 6, 17, 31, 335, 10);
    Declare(ControlKind::GroupBox, kStatic, "Explanation", {7, 100, 345, 150}, ui::WS_GROUP);
    Declare(ControlKind::Static, kExplanationId, "", {14, 112, 340, 146});
    Declare(ControlKind::PushButton, kHelpId, "&Help", kWizardHelpPlace, ui::WS_TABSTOP);
    AddRunHelp(kHelpId);
    OnCommandRange(kFirstKindId, kFirstKindId + 5, ui::BN_CLICKED, [this](int) {
        UpdateData(true);
        ShowExplanation();
    });
}

void CMulrunToleranceAnalysisPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Radio(dx, kFirstKindId, kind);
    ui::DDX_Text(dx, kExplanationId, explanation);
}

void CMulrunToleranceAnalysisPage::ShowExplanation()
{
    explanation = ValidKind(kind, 6) ? kToleranceExplanations[kind] : "No Explanation";
    SetDlgItemText(kExplanationId, explanation);
}

void CMulrunToleranceAnalysisPage::ReadSettings()
{
    const CMultipleRunSettings* s = Settings();
    if (!s) return;
    const int type = s->runType;
    // Sensitivity to allocation map to buttons 0 to 3 by their distance from SensitivityRun. The
    // plain run types up to LibraryRun are shown as Monte Carlo, button 4, and other unknown types
    // leave the selection unchanged.
    if (type >= SensitivityRun && type <= AllocationRun)
        kind = type - SensitivityRun;
    else if ((type >= 0 && type <= LibraryRun) || type == ToleranceMonteCarloRun)
        kind = 4;
    else if (type == ToleranceVarianceRun)
        kind = 5;
    UpdateData(false);
    ShowExplanation();
}

int CMulrunToleranceAnalysisPage::WriteSettings()
{
    CMultipleRunSettings* s = Settings();
    if (!UpdateData(true) || !s) return 0;
    // Unlike the first page, this one writes the type at every Next, so a type that was merely
    // shown as Monte Carlo becomes ToleranceMonteCarloRun. No selection gives the same type.
    s->runType = ValidKind(kind, 6) ? kToleranceRunTypes[kind] : ToleranceMonteCarloRun;
    return 1;
}

bool CMulrunToleranceAnalysisPage::OnSetActive()
{
    SetButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    CMulrunWizardPage::OnSetActive();
    ReadSettings();
    return true;
}

ui::LRESULT CMulrunToleranceAnalysisPage::OnWizardNext()
{
    if (!WriteSettings()) return -1;
    // Statistical runs need more than a handful of runs.
    if (Settings()->Steps < 10) Settings()->Steps = 100;
    return NextPage(kParsInitsPageId);
}

// ---- CMultipleRunOptimizationPage ----

CMultipleRunOptimizationPage::CMultipleRunOptimizationPage()
    : CMulrunWizardPage(kOptimizationPageId, "Optimization/CurveFitting")
{
    Declare(ControlKind::Static, kExplanationId, "", {7, 7, 345, 27});
    Declare(ControlKind::Static, kStatic, "Method:", {7, 34, 50, 44});
    // The height of a drop-down combo box includes its opened list, which is why this rectangle
    // reaches down over the controls below it.
    Declare(ControlKind::ComboBox, kMethodId, "", {55, 32, 345, 120}, ui::CBS_DROPDOWNLIST | ui::WS_TABSTOP);
    Declare(ControlKind::Static, kStatic, "Tolerance:", {7, 52, 50, 62});
    Declare(ControlKind::Edit, kToleranceId, "", {55, 50, 130, 62}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::Spin, kToleranceSpinId, "", {130, 50, 140, 62}, ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS);
    Declare(ControlKind::GroupBox, kGroupId, "Optimization", {160, 46, 345, 80});
    // Minimize is the first button of the group, so the member maximize is 0 for Minimize and 1
    // for Maximize.
    Declare(ControlKind::RadioButton, kMinimizeId, "Minimize", {170, 57, 280, 67}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kMaximizeId, "Maximize", {170, 67, 280, 77});
    Declare(ControlKind::GroupBox, kStatic, "Description", {7, 84, 345, 150}, ui::WS_GROUP);
    Declare(ControlKind::Static, kDescriptionId, "", {14, 96, 340, 146});
    Declare(ControlKind::PushButton, kHelpId, "&Help", kWizardHelpPlace, ui::WS_TABSTOP);
    // The spin button works on the member tolerance. Its lower limit is 0.0, a value that
    // WriteSettings turns down, so the check there is needed even when nothing was typed.
    AddSpin(kToleranceSpinId, kToleranceId, &tolerance, 0.0, 1e307);
    AddRunHelp(kHelpId);
    OnCommand(kMethodId, ui::CBN_SELCHANGE, [this] {
        // Reads the list alone instead of calling UpdateData(true), so that changing the method
        // does not depend on what stands in the tolerance field at that moment.
        if (auto* list = Control<ui::CComboBox>(kMethodId)) method = list->GetCurSel();
        ShowDescription();
    });
}

bool CMultipleRunOptimizationPage::OnInitDialog()
{
    // The names go in before the base class initialises the page, so that the list is filled by
    // the time a data transfer selects a method by index. The list must stay unsorted, because the
    // position is the method number.
    if (auto* list = Control<ui::CComboBox>(kMethodId))
        for (const char* name : kMethodNames) list->AddString(name);
    return CMulrunWizardPage::OnInitDialog();
}

void CMultipleRunOptimizationPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_CBIndex(dx, kMethodId, method);
    ui::DDX_Text(dx, kToleranceId, tolerance);
    ui::DDX_Radio(dx, kMinimizeId, maximize);
    ui::DDX_Text(dx, kDescriptionId, description);
    ui::DDX_Text(dx, kExplanationId, explanation);
}

void CMultipleRunOptimizationPage::ShowDescription()
{
    description = MethodDescription(method);
    SetDlgItemText(kDescriptionId, description);
}

void CMultipleRunOptimizationPage::ReadSettings()
{
    const CMultipleRunSettings* s = Settings();
    if (!s) return;
    // A curve fit minimizes its error, so it shows Minimize whatever is stored. A stored method
    // outside the list, such as 12 of 8, becomes -1: nothing is selected and the description reads
    // "Unknown Method".
    maximize = s->Minimize || s->runType == CurveFitRun ? 0 : 1;
    method = s->optimizationMethod >= 0 && s->optimizationMethod < kMethodCount ? s->optimizationMethod : -1;
    tolerance = s->Tolerance;
    description = MethodDescription(method);
    UpdateData(false);
}

int CMultipleRunOptimizationPage::WriteSettings()
{
    CMultipleRunSettings* s = Settings();
    if (!UpdateData(true) || !s) return 0;
    // Written as a negation so that a NaN is turned down as well. The check stands before the
    // first assignment, so a refused page leaves the settings untouched.
    if (!(tolerance > 0.0)) {
        platform::MessageBox("Tolerance should be greater than 0.0", "Error", platform::MB_OK);
        return 0;
    }
    // The run type is tested again because the two buttons are hidden for a curve fit and must not
    // decide anything there. A method of -1 is stored as 0, the first in the list.
    s->Minimize = maximize == 1 && s->runType != CurveFitRun ? 0 : 1;
    s->optimizationMethod = method >= 1 && method < kMethodCount ? method : 0;
    s->Tolerance = tolerance;
    return 1;
}

bool CMultipleRunOptimizationPage::OnSetActive()
{
    SetButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    CMulrunWizardPage::OnSetActive();
    ReadSettings();
    // The page is the same object for both run types, so titles and visibility are set at each
    // activation and not once in the constructor.
    const bool curveFit = Settings() && Settings()->runType == CurveFitRun;
    const char* title = curveFit ? "Curve Fitting" : "Optimization";
    SetDlgItemText(kGroupId, title);
    if (WizardSheet()) WizardSheet()->SetWindowText(title);
    // Kept in the member as well as in the control: the field takes part in DoDataExchange, and
    // the next UpdateData(false) would otherwise put the old text back.
    explanation = std::string(title) +
                  " can be performed using several methods. Choose the desired method and tolerance (accuracy of the "
                  "found result).";
    SetDlgItemText(kExplanationId, explanation);
    ShowDlgItem(kMinimizeId, !curveFit);
    ShowDlgItem(kMaximizeId, !curveFit);
    return true;
}

ui::LRESULT CMultipleRunOptimizationPage::OnWizardNext()
{
    return WriteSettings() ? NextPage(kParsInitsPageId) : -1;
}

// ---- CMultipleRunDllPage ----

CMultipleRunDllPage::CMultipleRunDllPage() : CMulrunWizardPage(kDllPageId, "DLL")
{
    Declare(ControlKind::Static, kStatic,
            "Select the DLL which can handle the multiple run simulation, see Helpfile for details.", {7, 7, 345, 27});
    Declare(ControlKind::Static, kStatic, "DLL-Filename:", {7, 34, 60, 44});
    Declare(ControlKind::Edit, kPathId, "", {65, 32, 345, 44}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::PushButton, kBrowseId, "Browse", {65, 50, 115, 64}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kSetupId, "&Setup", {120, 50, 170, 64}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "&Help", kWizardHelpPlace, ui::WS_TABSTOP);
    AddRunHelp(kHelpId);
    // Browse stores its result at once, while Setup keeps it in the page until WriteSettings runs.
    OnCommand(kBrowseId, ui::BN_CLICKED, [this] { Browse(); });
    OnCommand(kSetupId, ui::BN_CLICKED, [this] { Setup(); });
}

void CMultipleRunDllPage::DoDataExchange(ui::CDataExchange* dx) { ui::DDX_Text(dx, kPathId, path); }

void CMultipleRunDllPage::ReadSettings()
{
    const CMultipleRunSettings* s = Settings();
    if (!s) return;
    path = s->DllName;
    // These settings have no control on the page. The member carries them from here through Setup
    // to WriteSettings, and DoDataExchange does not touch them.
    librarySettings = s->dllSettings;
    UpdateData(false);
}

int CMultipleRunDllPage::WriteSettings()
{
    CMultipleRunSettings* s = Settings();
    if (!UpdateData(true) || !s) return 0;
    s->DllName = path;
    s->dllSettings = librarySettings;
    return 1;
}

void CMultipleRunDllPage::Browse()
{
    // Fetches a path typed by hand, so that the file dialog starts from it.
    UpdateData(true);
    // Libraries of this system are shared objects; other names stay choosable.
    ui::CFileDialog dialog(true, "", path, ui::OFN_HIDEREADONLY | ui::OFN_FILEMUSTEXIST,
                           "Shared Libraries (*.so)|*.so|DLL Files (*.dll)|*.dll|All Files (*.*)|*.*||");
    if (dialog.DoModal() != ui::IDOK) return;
    path = dialog.GetPathName();
    UpdateData(false);
    // The chosen path is stored without waiting for Next; reading it back then brings members and
    // controls in line with the settings.
    WriteSettings();
    ReadSettings();
}

void CMultipleRunDllPage::Setup()
{
    if (!UpdateData(true)) return;
    CMultipleRun* run = Run();
    if (!run) return;
    // The library's set-up takes the path as the run's library name; the
    // run keeps its own name, so that Cancel leaves the model as it was.
    const std::string modelLibrary = run->settings->DllName;
    // A working copy that goes into the set-up dialog and comes back with whatever the dialog left
    // in it. The result is taken over after the run's library name has been put back.
    std::string text = librarySettings;
    run->ShowDllSetupDialog(path, text);
    run->settings->DllName = modelLibrary;
    librarySettings = text;
}

bool CMultipleRunDllPage::OnSetActive()
{
    SetButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    CMulrunWizardPage::OnSetActive();
    ReadSettings();
    return true;
}

ui::LRESULT CMultipleRunDllPage::OnWizardNext() { return WriteSettings() ? NextPage(kParsInitsPageId) : -1; }

// ---- CMulrunPropertiesPage ----

CMulrunPropertiesPage::CMulrunPropertiesPage() : CMulrunWizardPage(kPropertiesPageId, "Multiple Run Properties")
{
    Declare(ControlKind::Static, kStepsLabelId, "Steps:", {7, 9, 60, 19});
    Declare(ControlKind::Edit, kStepsId, "", {65, 7, 120, 19}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::Spin, kStepsSpinId, "", {120, 7, 130, 19}, ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS);
    Declare(ControlKind::Static, kActualLabelId, "Actual Number of Steps:", {150, 9, 250, 19});
    Declare(ControlKind::Static, kActualId, "", {255, 9, 345, 19});
    Declare(ControlKind::CheckBox, kCopyFromStatesId,
            "Copy &From States (use end result from previous run as starting value for the next run)",
            {7, 26, 345, 36}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kJoinId, "&Join Parameter Variation", {7, 38, 200, 48}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kDrawId, "&Draw During Simulation", {7, 50, 200, 60}, ui::WS_TABSTOP);
    // Indented under Draw because it depends on it: UpdateControls enables it only while drawing
    // is on.
    Declare(ControlKind::CheckBox, kClearId, "&Clear After Every Run", {17, 62, 200, 72}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kRedrawId, "&Redraw After Every Run", {7, 74, 200, 84}, ui::WS_TABSTOP);
    Declare(ControlKind::GroupBox, kOptionsGroupId, "Optimization/Curve Fit Options", {7, 90, 345, 140});
    static const char* const kStarts[] = {"Start with nominal Value", "Start with parameter sweep and use best result",
                                          "Start with random values and use best result"};
    // The order is the value of ActionBeforeOptimization: 0 nominal, 1 parameter sweep, 2 random
    // values. ActualRuns and UpdateControls test for these numbers.
    DeclareRadios(*this, kFirstStartId, kStarts, 3, 17, 101, 335, 12);
    // WS_GROUP ends the group of start buttons above.
    Declare(ControlKind::PushButton, kHelpId, "&Help", kWizardHelpPlace, ui::WS_TABSTOP | ui::WS_GROUP);
    AddRunHelp(kHelpId);
    for (int id : std::initializer_list<int>{kCopyFromStatesId, static_cast<int>(kJoinId), static_cast<int>(kDrawId),
                   static_cast<int>(kClearId), static_cast<int>(kRedrawId), kFirstStartId, kFirstStartId + 1,
                   kFirstStartId + 2})
        OnCommand(id, ui::BN_CLICKED, [this] { UpdateControls(); });
    // Waits until the field is left. UpdateControls reads and range-checks the field, and doing so
    // at each keystroke would reject a number that is still being typed.
    OnCommand(kStepsId, ui::EN_KILLFOCUS, [this] { UpdateControls(); });
    // Steps the value here and returns 1, which keeps the spin control from moving its own
    // position. The stepping is done in double with a limit far beyond int, so the result is cut
    // to 2147483647 before the cast; converting a larger double to int would be undefined.
    OnNotify(kStepsSpinId, ui::UDN_DELTAPOS, [this](ui::NMHDR& header) -> ui::LRESULT {
        const auto& change = reinterpret_cast<ui::NMUPDOWN&>(header);
        if (!UpdateData(true)) return 1;
        double value = steps;
        int direction = change.iDelta > 0 ? 11 : 9;
        SpinStepDouble(&value, &direction, GetDlgItem(kStepsSpinId), 1.0, 1e307, 1.0, 1000.0);
        steps = static_cast<int>(std::min(value, 2147483647.0));
        UpdateData(false);
        UpdateControls();
        return 1;
    });
}

bool CMulrunPropertiesPage::OnInitDialog()
{
    CMulrunWizardPage::OnInitDialog();
    if (auto* spin = Control<ui::CSpinButtonCtrl>(kStepsSpinId)) {
        spin->SetBuddy(GetDlgItem(kStepsId));
        // This range does not limit the steps, because the UDN_DELTAPOS handler works from the
        // member steps. Larger numbers remain possible up to the limit in DoDataExchange.
        spin->SetRange(1, 32767);
        spin->SetPos(10);
    }
    return true;
}

void CMulrunPropertiesPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kStepsId, steps);
    // Has to follow the transfer of the same field, since it checks the value just read. With 0
    // steps UpdateData(true) fails, and through it WriteSettings, so Next stays on the page.
    ui::DDV_MinMaxInt(dx, steps, 1, 2147483647);
    ui::DDX_Check(dx, kCopyFromStatesId, copyFromStates);
    ui::DDX_Check(dx, kJoinId, join);
    ui::DDX_Check(dx, kClearId, clear);
    ui::DDX_Check(dx, kDrawId, draw);
    ui::DDX_Check(dx, kRedrawId, redraw);
    ui::DDX_Radio(dx, kFirstStartId, startChoice);
}

void CMulrunPropertiesPage::ReadSettings()
{
    const CMultipleRunSettings* s = Settings();
    if (!s) return;
    copyFromStates = s->CopyFromStates;
    steps = s->Steps;
    join = s->JoinParameterVariation;
    clear = s->ClearAfterRun;
    draw = s->DrawDuringSimulation;
    redraw = s->RedrawAfterRun;
    startChoice = s->ActionBeforeOptimization;
    UpdateData(false);
}

namespace {

// The runs a series makes, where the page can tell; -1 elsewhere.
int ActualRuns(int runType, int startChoice, int steps, int join, std::size_t parameters)
{
    // An optimization or curve fit is counted only when it starts with a parameter sweep, choice
    // 1; otherwise the search itself decides how many runs it takes.
    const bool counted = runType == SweepRun || runType == SingleToleranceRun ||
                         ((runType == OptimizationRun || runType == CurveFitRun) && startChoice == 1);
    if (!counted) return -1;
    // Joined parameters move together, so their number does not matter. This stands before the
    // test on the parameter count, so one joined parameter still gives a number.
    if (join) return steps;
    if (parameters <= 1) return -1;
    // Single tolerance varies one parameter at a time, the others combine every value with every
    // other: 10 steps and 3 parameters give 30 runs in the first case and 1000 in the second. The
    // power is computed in double because it soon leaves the int range; 2000 steps with 3
    // parameters give 8e9, which is cut to 2147483647.
    const double n = runType == SingleToleranceRun ? static_cast<double>(steps) * static_cast<double>(parameters)
                                                   : std::pow(static_cast<double>(steps), static_cast<double>(parameters));
    return static_cast<int>(std::min(n, 2147483647.0));
}

}  // namespace

void CMulrunPropertiesPage::UpdateControls()
{
    const CMultipleRunSettings* s = Settings();
    // The controls are read first, because everything below depends on the current choices. If a
    // field is refused, the page stays as it was.
    if (!s || !UpdateData(true)) return;
    EnableDlgItem(kClearId, draw != 0);
    actualRuns = ActualRuns(s->runType, startChoice, steps, join, s->parameters.size());
    const bool known = actualRuns >= 0;
    ShowDlgItem(kActualLabelId, known);
    ShowDlgItem(kActualId, known);
    char text[32];
    std::snprintf(text, sizeof text, "%d", actualRuns);
    actualText = text;
    SetDlgItemText(kActualId, actualText);
    // Runs after the general case and overrides it, since here visibility follows the start
    // choice. Choice 0 hides the steps, 2 shows them without Join, and 1 shows them with it.
    if (s->runType == OptimizationRun || s->runType == CurveFitRun) {
        for (int id : std::initializer_list<int>{kStepsLabelId, kStepsId, kStepsSpinId}) ShowDlgItem(id, startChoice != 0);
        for (int id : std::initializer_list<int>{kJoinId, kActualLabelId, kActualId}) ShowDlgItem(id, startChoice == 1);
    }
}

int CMulrunPropertiesPage::WriteSettings()
{
    CMultipleRunSettings* s = Settings();
    if (!s || !UpdateData(true)) return 0;
    s->CopyFromStates = copyFromStates;
    s->Steps = steps;
    s->JoinParameterVariation = join;
    s->ClearAfterRun = clear;
    s->DrawDuringSimulation = draw;
    s->RedrawAfterRun = redraw;
    actualRuns = ActualRuns(s->runType, startChoice, steps, join, s->parameters.size());
    // Asks only for more than 100 runs whose curves would all stay in the plot: 11 steps with 2
    // parameters, 121 runs, bring up the question, 10 steps, exactly 100, do not. Answering No
    // returns 0 and keeps the user on this page.
    if (actualRuns > 100 && draw && !clear &&
        platform::MessageBox(kManyRunsQuestion, "Korvex Warning", platform::MB_YESNO | platform::MB_ICONWARNING) ==
            platform::IDNO)
        return 0;
    s->ActionBeforeOptimization = startChoice;
    return 1;
}

bool CMulrunPropertiesPage::OnSetActive()
{
    SetButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    CMulrunWizardPage::OnSetActive();
    CMultipleRunSettings* s = Settings();
    if (!s) return true;
    const int type = s->runType;
    const bool optimization = type == OptimizationRun || type == CurveFitRun;
    // Visibility depends on the run type from the earlier pages, so it is worked out at each
    // activation. UpdateControls refines it below for optimization and curve fitting.
    for (int id : std::initializer_list<int>{kOptionsGroupId, kFirstStartId, kFirstStartId + 1, kFirstStartId + 2})
        ShowDlgItem(id, optimization);
    for (int id : std::initializer_list<int>{kStepsLabelId, kStepsId, kStepsSpinId}) ShowDlgItem(id, type != LibraryRun && type != SensitivityRun);
    ShowDlgItem(kCopyFromStatesId, type == SweepRun);
    ShowDlgItem(kClearId, type == SweepRun);
    for (int id : std::initializer_list<int>{kJoinId, kActualLabelId, kActualId}) ShowDlgItem(id, type == SweepRun || type == SingleToleranceRun);
    // Both boxes are hidden outside a sweep, so their values are fixed here. This must come before
    // ReadSettings, which carries them into the members; otherwise WriteSettings would put the old
    // values back.
    if (type != SweepRun) {
        s->CopyFromStates = 0;
        s->ClearAfterRun = 1;
    }
    ReadSettings();
    // Last, because it reads the controls, and they hold this run's values only after
    // ReadSettings.
    UpdateControls();
    return true;
}

ui::LRESULT CMulrunPropertiesPage::OnWizardNext() { return WriteSettings() ? NextPage(kFinishPageId) : -1; }

// ---- CMulrunFinishPage ----

CMulrunFinishPage::CMulrunFinishPage() : CMulrunWizardPage(kFinishPageId, "Multiple Run Finish")
{
    Declare(ControlKind::Picture, kStatic, "", {7, 7, 77, 150}, ui::SS_BITMAP).image = ui::IDB_MULTIPLE_RUN_WIZARD;
    Declare(ControlKind::GroupBox, kStatic, "Description", {85, 7, 345, 90});
    Declare(ControlKind::Static, kSummaryId, "", {92, 20, 340, 85});
    Declare(ControlKind::Static, kStatic, "Press", {85, 112, 108, 122});
    Declare(ControlKind::Picture, kStatic, "", {110, 106, 130, 126}, ui::SS_BITMAP).image = ui::IDB_MULTIPLE_RUN;
    Declare(ControlKind::Static, kStatic, "from the button bar, to start the multiple run simulation.",
            {134, 112, 345, 122});
    Declare(ControlKind::PushButton, kHelpId, "&Help", kWizardHelpPlace, ui::WS_TABSTOP);
    AddRunHelp(kHelpId);
}

void CMulrunFinishPage::DoDataExchange(ui::CDataExchange* dx) { ui::DDX_Text(dx, kSummaryId, summary); }

bool CMulrunFinishPage::OnSetActive()
{
    SetButtons(ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    CMulrunWizardPage::OnSetActive();
    // Built at each activation, since going back may have changed the run type. Without settings
    // the name is looked up for -1.
    summary = std::string("Multiple Run Type: ") + MultipleRunTypeName(Settings() ? Settings()->runType : -1);
    UpdateData(false);
    return true;
}

bool CMulrunFinishPage::OnWizardFinish()
{
    // No other page here calls CopySettingsBack, so leaving the wizard by another way than Finish
    // does not reach this copy.
    if (WizardSheet()) WizardSheet()->CopySettingsBack();
    return true;
}
