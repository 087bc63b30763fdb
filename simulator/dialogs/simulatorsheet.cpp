/*
 * Builds the run settings sheet: a main page for times, output and the choice of method, with the
 * chosen method's own page behind it. The combo box index, methodNames and methodPages_ must run
 * in the same order, because one index is used for all three. When the main page opens or the
 * choice changes, it asks the sheet to show the page of that index; the handlers remove the old
 * method page first, so the new one becomes the last page. The buttons for breakpoints and general
 * properties go through replaceable hooks guarded by a mutex.
 */
#include "simulator/dialogs/simulatorsheet.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "mycstring.h"
#include "platform/ui/controls.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/breakpointsdialog.h"
#include "simulator/dialogs/generalpropertiessheet.h"

using ui::ControlKind;

namespace {

constexpr int kStatic = -1;
// A limit of 1e307 leaves room below the largest double, about 1.8e308: a step up from it gives
// 2e307, which is still finite before it is clamped.
constexpr double kSpinLimit = 1e307;

// Guards the hooks. Dialogs() hands out a reference without locking, so its callers take this
// mutex first.
std::mutex dialogsMutex;
RunSheetDialogs& Dialogs()
{
    // Allocated once and never deleted, so the hooks remain usable while static objects are
    // destroyed at exit.
    static RunSheetDialogs* dialogs =
        new RunSheetDialogs{&ShowBreakPointsDialog, [](int, int page) { ShowGeneralPropertiesSheet(page); }};
    return *dialogs;
}

// Returns a copy, so a button handler calls the hook after the lock is released. A hook can then
// call SetRunSheetDialogs itself without locking the mutex twice on one thread.
RunSheetDialogs CurrentDialogs()
{
    std::lock_guard<std::mutex> lock(dialogsMutex);
    return Dialogs();
}

}  // namespace

// Hands back the previous hooks, so a caller can restore them later.
RunSheetDialogs SetRunSheetDialogs(RunSheetDialogs dialogs)
{
    std::lock_guard<std::mutex> lock(dialogsMutex);
    return std::exchange(Dialogs(), std::move(dialogs));
}

// ---- CSimulatorSheet ----

CSimulatorSheet::CSimulatorSheet(const char* caption, ui::CWnd* parent, int startPage)
    : ui::CPropertySheet(caption ? caption : "", parent, startPage)
{
    // One scrolling row of tabs.
    EnableStackedTabs(false);
}

// ShowMethodPage leaves the method page active, so page 0 is activated after the base
// initialisation. This also overrides the startPage given to the constructor.
bool CSimulatorSheet::OnInitDialog()
{
    ModifyStyleEx(0, ui::WS_EX_TOPMOST);
    ui::CPropertySheet::OnInitDialog();
    // The main page's initialisation has shown the method page.
    if (GetPageCount() > 0) SetActivePage(0);
    return true;
}

void CSimulatorSheet::ShowMethodPage(int index)
{
    if (index < 0 || index >= static_cast<int>(methodPages_.size())) return;
    ui::CPropertyPage* page = methodPages_[index];
    const int at = GetPageIndex(page);
    // A position below 1 counts as absent, since position 0 belongs to the main page.
    if (at < 1) AddPage(page);
    SetActivePage(page);
}

void CSimulatorSheet::RemoveMethodPage()
{
    const int last = GetPageCount() - 1;
    if (last < 1) return;
    ui::CPropertyPage* page = GetPage(last);
    // The last page is removed only when it is one of the registered method pages; with just the
    // main page in the sheet, last is 0 and the method has already returned.
    if (std::find(methodPages_.begin(), methodPages_.end(), page) != methodPages_.end()) RemovePage(page);
}

// ---- CSimulatorPage ----

CSimulatorPage::CSimulatorPage(CSimulatorSheet* owner) : CSettingsPage(102, "Simulator"), sheet(owner)
{
    Declare(ControlKind::GroupBox, 1028, "Timing (seconds)", {4, 2, 190, 62});
    DeclareField(kStatic, "Start :", 1001, 1003, 0);
    DeclareField(kStatic, "Finish :", 1002, 1004, 1);
    DeclareField(1009, "Event delta :", 1010, 1011, 2);
    Declare(ControlKind::GroupBox, 1036, "Integration Methods", {4, 64, 190, 100});
    Declare(ControlKind::Static, kStatic, "Select Method :", {10, 74, 70, 84});
    Declare(ControlKind::ComboBox, 1037, "", {75, 72, 180, 140}, ui::CBS_DROPDOWN | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, 1038, "Set &Properties", {75, 86, 140, 98}, ui::WS_TABSTOP);
    Declare(ControlKind::GroupBox, kStatic, "Related Options", {4, 102, 190, 160});
    Declare(ControlKind::CheckBox, 1041, "&Output After Each:", {10, 112, 90, 122}, ui::WS_TABSTOP);
    Declare(ControlKind::Edit, 1042, "", {95, 110, 165, 122}, ui::WS_TABSTOP);
    Declare(ControlKind::Spin, 1008, "", {165, 110, 175, 122}, ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS);
    Declare(ControlKind::CheckBox, 1012, "&Steady State Analysis:", {10, 126, 180, 136}).visible = false;
    Declare(ControlKind::CheckBox, 1418, "&Endless (use finish time as clear period):", {10, 140, 180, 150},
            ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, 1536, "&BreakPoints", {10, 164, 68, 178}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, 1537, "&General Properties", {72, 164, 140, 178}, ui::WS_TABSTOP);
    DeclareHelp(1023, "&Help", "Standard_Program_Features/RunProperties.htm", 1);

    // The spins keep pointers to these members, so the page must stay at the same address while it
    // is in use.
    AddSpin(1003, 1001, &startTime, -kSpinLimit, kSpinLimit);
    AddSpin(1004, 1002, &finishTime, -kSpinLimit, kSpinLimit);
    AddSpin(1008, 1042, &outputInterval, 0.0, kSpinLimit);
    AddSpin(1011, 1010, &eventDelta, 0.0, kSpinLimit);
    OnCommand(1041, ui::BN_CLICKED, [this] { EnableOutputInterval(); });
    OnCommand(1037, ui::CBN_SELCHANGE, [this] { OnMethodChosen(); });
    OnCommand(1038, ui::BN_CLICKED, [this] { OnSetProperties(); });
    OnCommand(1536, ui::BN_CLICKED, [this] {
        // The hooks are fetched at each click, so a replacement takes effect on a page that is
        // already open.
        const RunSheetDialogs dialogs = CurrentDialogs();
        if (sheet && sheet->model != -1 && dialogs.breakPoints) dialogs.breakPoints(sheet->model);
    });
    OnCommand(1537, ui::BN_CLICKED, [this] {
        const RunSheetDialogs dialogs = CurrentDialogs();
        if (sheet && sheet->model != -1 && dialogs.generalProperties) dialogs.generalProperties(sheet->model, 2);
    });
}

// The matching page must be given to the sheet's AddMethodPage in the same order. If several calls
// pass current as 1, the last one wins.
int CSimulatorPage::AddMethod(const std::string& name, int current)
{
    methodNames.push_back(name);
    const int index = static_cast<int>(methodNames.size()) - 1;
    if (current == 1) currentMethod = index;
    return index;
}

bool CSimulatorPage::OnInitDialog()
{
    // The list first, so that the exchange selects the current method.
    if (auto* combo = Control<ui::CComboBox>(1037)) {
        for (const std::string& name : methodNames) combo->AddString(name);
    }
    CSettingsPage::OnInitDialog();
    EnableDlgItem(1038, sheet != nullptr);
    // A currentMethod of -1 is out of range for ShowMethodPage, so no method page appears then.
    if (sheet) sheet->ShowMethodPage(currentMethod);
    if (!eventsPresent)
        for (int id : {1009, 1010, 1011}) EnableDlgItem(id, false);
    ShowDlgItem(1012, false);
    return true;
}

bool CSimulatorPage::OnSetActive()
{
    CSettingsPage::OnSetActive();
    EnableOutputInterval();
    return true;
}

void CSimulatorPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, 1001, startTime);
    ui::DDX_Text(dx, 1002, finishTime);
    ui::DDX_Text(dx, 1010, eventDelta);
    // A negative delta would place events before the step that found them,
    // and the experiment could not be read again.
    ui::DDV_MinMaxDouble(dx, eventDelta, 0.0, 1e308);
    ui::DDX_CBIndex(dx, 1037, currentMethod);
    ui::DDX_Check(dx, 1041, outputAfterEach);
    ui::DDX_Text(dx, 1042, outputInterval);
    ui::DDV_MinMaxDouble(dx, outputInterval, 0.0, 1e308);
    ui::DDX_Check(dx, 1012, steadyStateAnalysis);
    ui::DDX_Check(dx, 1418, endless);
}

// UpdateData stores all the page's controls, not just the check box. If a value is refused, the
// edit keeps its present enabled state.
void CSimulatorPage::EnableOutputInterval()
{
    if (!UpdateData(true)) return;
    EnableDlgItem(1042, outputAfterEach != 0);
}

void CSimulatorPage::OnMethodChosen()
{
    auto* combo = Control<ui::CComboBox>(1037);
    if (!combo) return;
    currentMethod = combo->GetCurSel();
    if (currentMethod == -1 || !sheet) return;
    // With no selection the old page has been kept; from here on it is swapped for the page of the
    // new index.
    sheet->RemoveMethodPage();
    sheet->ShowMethodPage(currentMethod);
}

// Works from the selection in the list without storing it in currentMethod, which the next
// exchange does. The page is taken out and added again even when it is already shown, which also
// activates it.
void CSimulatorPage::OnSetProperties()
{
    auto* combo = Control<ui::CComboBox>(1037);
    if (!combo || !sheet) return;
    const int selected = combo->GetCurSel();
    if (selected == -1) return;
    sheet->RemoveMethodPage();
    sheet->ShowMethodPage(selected);
}
