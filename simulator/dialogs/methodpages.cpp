/*
 * Builds the settings pages of the integration methods and moves their values between controls and
 * plain members. The constructors declare controls by number and hand the spins the addresses of
 * members; the same numbers tie controls to members in DoDataExchange, so both places must change
 * together. The variable-step page is a base that the Vode Adams and Runge Kutta 8 pages extend,
 * each running the base exchange before its own. Clicking a check box there reads the page and
 * switches the dependent edits through EnableSteps.
 */
#include "simulator/dialogs/methodpages.h"

#include "platform/messagebox.h"
#include "platform/ui/rangecontrols.h"

using ui::ControlKind;
using ui::DDV_MinMaxDouble;
using ui::DDX_Check;
using ui::DDX_Text;

namespace {

constexpr double kLargest = 1e308;
// A tenth of the edits' limit, so a value stepped up to this bound still passes their range check.
constexpr double kSpinLargest = 1e307;
constexpr int kStatic = -1;

}  // namespace

// ---- CStepSizePage ----

CStepSizePage::CStepSizePage(int dialogId, const char* title, const char* helpTopic) : CSettingsPage(dialogId, title)
{
    DeclareField(kStatic, "Step Size :", 1030, 1031, 0);
    DeclareHelp(1023, "&Help", helpTopic, 1);
    AddSpin(1031, 1030, &stepSize, 0.0, kSpinLargest);
}

void CStepSizePage::DoDataExchange(ui::CDataExchange* dx)
{
    DDX_Text(dx, 1030, stepSize);
    // The check looks at the member that the exchange above it has just filled, so the pair must
    // stay in this order. The range lets 0 through; DDV_PositiveStep makes the further test on the
    // step.
    DDV_MinMaxDouble(dx, stepSize, 0.0, kLargest);
    DDV_PositiveStep(dx, stepSize);
}

// ---- CBackwardEulerPage ----

CBackwardEulerPage::CBackwardEulerPage() : CSettingsPage(107, "Backward Euler")
{
    DeclareField(kStatic, "Step Size :", 1030, 1031, 0);
    DeclareField(kStatic, "Relative Tolerance:", 1017, 1476, 1);
    Declare(ControlKind::Slider, 1727, "", {10, 50, 180, 64}, ui::WS_TABSTOP);
    // The labels under the slider's ends and middle, each wide enough for
    // its text on one line.
    Declare(ControlKind::Static, kStatic, "Forward Euler", {10, 66, 70, 76});
    // Centred on 95, the middle of the slider's span from 10 to 180. Its box overlaps both
    // neighbours by 5 units; the left, centred and right alignment keeps the texts apart.
    Declare(ControlKind::Static, kStatic, "Trapezoidal", {65, 66, 125, 76}, ui::SS_CENTER);
    Declare(ControlKind::Static, kStatic, "Backward Euler", {120, 66, 180, 76}, ui::SS_RIGHT);
    DeclareHelp(1023, "&Help", "Standard_Program_Features/BackwardEuler.htm", 1);
    AddSpin(1031, 1030, &stepSize, 0.0, kSpinLargest);
    AddSpin(1476, 1017, &relativeTolerance, 0.0, kSpinLargest);
    OnScroll([this](int code, int pos, ui::CWnd* control) { OnSlider(code, pos, control); });
}

bool CBackwardEulerPage::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    if (auto* slider = Control<ui::CSliderCtrl>(1727)) {
        // The range is set before the position, which counts hundredths of alpha. An alpha of
        // 0.333 shows at 33 and keeps its full value as long as the slider is not moved.
        slider->SetRange(0, 100);
        slider->SetPos(static_cast<int>(alpha * 100.0));
    }
    return true;
}

void CBackwardEulerPage::DoDataExchange(ui::CDataExchange* dx)
{
    DDX_Text(dx, 1030, stepSize);
    DDV_MinMaxDouble(dx, stepSize, 0.0, kLargest);
    DDV_PositiveStep(dx, stepSize);
    DDX_Text(dx, 1017, relativeTolerance);
    DDV_MinMaxDouble(dx, relativeTolerance, 0.0, kLargest);
}

void CBackwardEulerPage::OnSlider(int code, int pos, ui::CWnd* control)
{
    auto* slider = dynamic_cast<ui::CSliderCtrl*>(control);
    // The handler is registered for the page and not for one control, so the sender is checked by
    // type and number.
    if (!slider || slider->GetDlgCtrlID() != 1727) return;
    int p = slider->GetPos();
    switch (code) {
    case ui::SB_LINEUP: p = p > 0 ? p - 1 : p; break;
    case ui::SB_LINEDOWN: p = p < 100 ? p + 1 : p; break;
    // A page is 5 positions, except that 1 to 9 go straight to 0: 10 goes to 5, then 5 to 0. At 0
    // this asks for -5; alpha is taken below from the position the slider reports, not from p.
    case ui::SB_PAGEUP: p = p >= 1 && p <= 9 ? 0 : p - 5; break;
    case ui::SB_PAGEDOWN: p = p >= 91 && p <= 99 ? 100 : p + 5; break;
    case ui::SB_TOP: p = 0; break;
    case ui::SB_BOTTOM: p = 100; break;
    case ui::SB_THUMBPOSITION:
    case ui::SB_THUMBTRACK: p = pos; break;
    default: break;
    }
    slider->SetPos(p);
    alpha = slider->GetPos() / 100.0;
}

// ---- CVariableStepPage ----

CVariableStepPage::CVariableStepPage(int dialogId, const char* title, const char* helpTopic, bool withSpins,
                                     bool limitInitial)
    : CSettingsPage(dialogId, title), limitInitial_(limitInitial)
{
    Declare(ControlKind::GroupBox, kStatic, "Integration Error", {4, 2, 190, 44});
    DeclareField(kStatic, "&Absolute :", 1014, withSpins ? 1475 : 0, 0);
    DeclareField(kStatic, "&Relative :", 1017, withSpins ? 1476 : 0, 1);
    Declare(ControlKind::GroupBox, kStatic, "Step Size", {4, 46, 190, 88});
    // The rows sit below the group's caption, as the fields of the group
    // above do.
    Declare(ControlKind::CheckBox, 1024, "&Initial :", {10, 56, 90, 66}, ui::WS_TABSTOP);
    Declare(ControlKind::Edit, 1022, "", {95, 54, 165, 66}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, 1023, "&Maximum :", {10, 74, 90, 84}, ui::WS_TABSTOP);
    Declare(ControlKind::Edit, 1021, "", {95, 72, 165, 84}, ui::WS_TABSTOP);
    if (withSpins) {
        Declare(ControlKind::Spin, 1477, "", {165, 54, 175, 66}, ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS);
        Declare(ControlKind::Spin, 1478, "", {165, 72, 175, 84}, ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS);
        AddSpin(1475, 1014, &absoluteTolerance, 0.0, kSpinLargest);
        AddSpin(1476, 1017, &relativeTolerance, 0.0, kSpinLargest);
        AddSpin(1477, 1022, &initialStepSize, 0.0, kSpinLargest);
        AddSpin(1478, 1021, &maximumStepSize, 0.0, kSpinLargest);
    }
    DeclareHelp(1124, "&Help", helpTopic, 1);
    // EnableSteps is virtual, so a click on the finished page reaches the override in
    // CRungeKutta8Page and refreshes its extra edits as well.
    OnCommand(1024, ui::BN_CLICKED, [this] { EnableSteps(); });
    OnCommand(1023, ui::BN_CLICKED, [this] { EnableSteps(); });
}

bool CVariableStepPage::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    // EnableSteps reads the controls back into the members, so it must follow the base call; run
    // earlier, it would read controls that do not yet show the values.
    EnableSteps();
    return true;
}

bool CVariableStepPage::OnSetActive()
{
    CSettingsPage::OnSetActive();
    EnableSteps();
    return true;
}

// Edits are exchanged and checked whether or not their check box is set, so the maximum step must
// lie in range even while its edit is disabled.
void CVariableStepPage::DoDataExchange(ui::CDataExchange* dx)
{
    DDX_Text(dx, 1014, absoluteTolerance);
    DDV_MinMaxDouble(dx, absoluteTolerance, 0.0, kLargest);
    DDX_Text(dx, 1017, relativeTolerance);
    DDV_MinMaxDouble(dx, relativeTolerance, 0.0, kLargest);
    DDX_Check(dx, 1024, useInitialStep);
    DDX_Text(dx, 1022, initialStepSize);
    // CVodeAdamsPage passes false for this flag, which leaves its initial step without a range
    // check.
    if (limitInitial_) DDV_MinMaxDouble(dx, initialStepSize, 0.0, kLargest);
    DDX_Check(dx, 1023, useMaximumStep);
    DDX_Text(dx, 1021, maximumStepSize);
    DDV_MinMaxDouble(dx, maximumStepSize, 0.0, kLargest);
}

void CVariableStepPage::EnableSteps()
{
    // A refused value leaves the enabled states as they were, since the flags may not have been
    // read.
    if (!UpdateData(true)) return;
    EnableDlgItem(1022, useInitialStep != 0);
    EnableDlgItem(1477, useInitialStep != 0);
    EnableDlgItem(1021, useMaximumStep != 0);
    EnableDlgItem(1478, useMaximumStep != 0);
}

// ---- CVodeAdamsPage ----

CVodeAdamsPage::CVodeAdamsPage()
    : CVariableStepPage(113, "Vode Adams", "Standard_Program_Features/VodeAdams.htm", true, false)
{
    Declare(ControlKind::GroupBox, kStatic, "Multistep Method", {4, 90, 190, 120});
    // The first button of a group carries WS_GROUP, and DDX_Radio counts from it in order:
    // choosing 1701 stores 1. A button inserted between the two would shift the stored numbers.
    Declare(ControlKind::RadioButton, 1700, "&BDF (recommended for stiff)", {10, 98, 150, 108},
            ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, 1701, "A&dams", {10, 108, 150, 118});
    Declare(ControlKind::GroupBox, kStatic, "Iteration Type for Non-linear Systems", {4, 122, 190, 152});
    Declare(ControlKind::RadioButton, 1703, "&Newton (recommended for stiff)", {10, 130, 150, 140},
            ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, 1704, "&Functional", {10, 140, 150, 150});
}

void CVodeAdamsPage::DoDataExchange(ui::CDataExchange* dx)
{
    CVariableStepPage::DoDataExchange(dx);
    ui::DDX_Radio(dx, 1700, multistepMethod);
    ui::DDX_Radio(dx, 1703, iterationType);
}

// ---- CRungeKutta8Page ----

CRungeKutta8Page::CRungeKutta8Page()
    : CVariableStepPage(181, "Runge Kutta Dormand Prince 8", "Standard_Program_Features/RungeKuttaDormandPrince8.htm",
                        false)
{
    DeclareField(kStatic, "Safety Factor :", 1447, 0, 5, false);
    DeclareField(kStatic, "Beta :", 1448, 0, 6, false);
    DeclareField(kStatic, "Factor 1 :", 1449, 0, 7, false);
    DeclareField(kStatic, "Factor 2 :", 1450, 0, 8, false);
    Declare(ControlKind::CheckBox, 1451, "Maximum Nr. Steps", {10, 172, 90, 182}).visible = false;
    Declare(ControlKind::Edit, 1452, "", {95, 170, 165, 182}).visible = false;
    Declare(ControlKind::CheckBox, 1453, "Stiffness Test After Every Nr. Of Steps", {10, 190, 90, 200}).visible = false;
    Declare(ControlKind::Edit, 1455, "", {95, 188, 165, 200}).visible = false;
    OnCommand(1451, ui::BN_CLICKED, [this] { EnableSteps(); });
    OnCommand(1453, ui::BN_CLICKED, [this] { EnableSteps(); });
}

// These controls are hidden, yet their limits still apply, so the values the caller fills in must
// already lie inside them, for example beta within 0 to 0.1.
void CRungeKutta8Page::DoDataExchange(ui::CDataExchange* dx)
{
    CVariableStepPage::DoDataExchange(dx);
    DDX_Text(dx, 1447, safetyFactor);
    DDV_MinMaxDouble(dx, safetyFactor, 0.0, 10.0);
    DDX_Text(dx, 1448, beta);
    DDV_MinMaxDouble(dx, beta, 0.0, 0.1);
    DDX_Text(dx, 1449, factorOne);
    DDV_MinMaxDouble(dx, factorOne, 0.0, 100.0);
    DDX_Text(dx, 1450, factorTwo);
    DDV_MinMaxDouble(dx, factorTwo, 0.0, 100.0);
    DDX_Check(dx, 1451, useMaxNrSteps);
    DDX_Text(dx, 1452, maxNrSteps);
    ui::DDV_MinMaxLong(dx, maxNrSteps, 0, 2147483647L);
    DDX_Check(dx, 1453, stiffnessDetection);
    DDX_Text(dx, 1455, stiffnessDetectionValue);
    ui::DDV_MinMaxLong(dx, stiffnessDetectionValue, 0, 2147483647L);
}

void CRungeKutta8Page::EnableSteps()
{
    // The base call reads the page through this class's own DoDataExchange, so the two flags used
    // below are exchanged along with the base ones.
    CVariableStepPage::EnableSteps();
    EnableDlgItem(1452, useMaxNrSteps != 0);
    EnableDlgItem(1455, stiffnessDetection != 0);
}

bool CRungeKutta8Page::OnKillActive()
{
    // A refusal by the base ends the check before the factors are compared. Equal factors pass: 5
    // and 5 are accepted, while 6 and 5 keep the page active.
    if (!CVariableStepPage::OnKillActive()) return false;
    if (factorOne > factorTwo) {
        ui::AppMessageBox("The value of factor 2 should be bigger thant the value of factor 1", platform::MB_OK);
        return false;
    }
    return true;
}

// ---- CGenAdamsMoultonPage ----

CGenAdamsMoultonPage::CGenAdamsMoultonPage() : CSettingsPage(106, "Generalized Adams Moulton")
{
    // The page names its method and holds no settings, so it needs no exchange.
    Declare(ControlKind::Static, kStatic, "Generalized Adams Moulton", {10, 10, 180, 22});
}
