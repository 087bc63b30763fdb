/*
 * A wizard page on which the user defines the result of a run: a variable, optionally minus a
 * second variable or a fixed value, put through one of five functions, plus a tolerance band for
 * some run types. Activation copies the settings into members and then into the controls; Next
 * copies them back and checks them. Members and controls are kept in step by UpdateData, and since
 * UpdateControls begins by reading the controls, members changed in code have to be written out
 * before it is called.
 */
#include "simulator/dialogs/multiruncriteriumpage.h"

#include <initializer_list>
#include <cstdio>
#include <vector>

#include "platform/messagebox.h"
#include "simulator/dialogs/multirundialogsupport.h"
#include "simulator/dialogs/multirunwizard.h"
#include "simulator/model/variable.h"
#include "simulator/multirun/multiplerun.h"

using ui::ControlKind;

namespace {

// Shared by labels and frames that no code looks up by id.
constexpr int kStatic = -1;

const char* Explanation(int runType)
{
    switch (runType) {
    case SweepRun: return "Parameter Sweep: Choose the result you would like to monitor (optional).";
    case OptimizationRun: return "Optimization: Choose the result that should be optimized by the optimization method.";
    case CurveFitRun: return "Curve Fitting: Choose the function that should be minimized to fit var1 to var2.";
    case MonteCarloRunType:
    case ToleranceMonteCarloRun: return "Monte Carlo Analysis: Choose the result that should be monitored.";
    case LibraryRun: return "DLL: Choose the result variable which will be given to the DLL procedure.";
    case SensitivityRun: return "Sensitivity Analysis: Choose the result that should be monitored.";
    case SingleToleranceRun:
        return "Single Parameter Tolerance Analysis: Choose the result variable which can be used to monitor the "
               "behaviour of the specific parameter set";
    case MultipleToleranceRun:
        return "Multiple Parameter Tolerance Analysis: Choose the result variable which can be used to monitor the "
               "behaviour of the specific parameter set";
    case AllocationRun:
        return "Tolerance Analysis: Choose the result variable which can be used to monitor the behaviour of the "
               "specific parameter set";
    case ToleranceVarianceRun: return "Variation Analysis: Choose the result that should be monitored.";
    // The type is a plain int from the settings, so a number without a case of its own still gets
    // a text.
    default: return "Unknown method: Just do something";
    }
}

void Warn(const char* text)
{
    platform::MessageBox(text, "Error", platform::MB_OK | platform::MB_ICONWARNING);
}

}  // namespace

CMulrunCriteriumPage::CMulrunCriteriumPage() : CMulrunWizardPage(kCriteriumPageId, "Result")
{
    Declare(ControlKind::Static, kExplanationId, "", {7, 4, 345, 24});
    Declare(ControlKind::Static, kStatic, "Result = Function (var1 - var2) ", {7, 26, 200, 36});
    Declare(ControlKind::GroupBox, kStatic, "var1", {7, 38, 345, 60});
    Declare(ControlKind::Static, kStatic, "Variable:", {14, 47, 62, 57});
    Declare(ControlKind::Edit, kVariableId, "", {65, 45, 220, 57}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::PushButton, kClearVariableId, "Clear", {225, 44, 265, 58}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kChooseVariableId, "Choose Variable", {270, 44, 340, 58}, ui::WS_TABSTOP);
    Declare(ControlKind::GroupBox, kStatic, "var2", {7, 62, 345, 98});
    // The group style here starts a radio group that the compare variable's edit field ends with
    // its own. DDX_Radio numbers the buttons within it: 0 for the variable, 1 for the value.
    Declare(ControlKind::RadioButton, kCompareVariableChoiceId, "Variable:", {14, 70, 62, 80},
            ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kCompareValueChoiceId, "Value:", {14, 84, 62, 94});
    Declare(ControlKind::Edit, kCompareVariableId, "", {65, 69, 220, 81}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL | ui::WS_GROUP);
    Declare(ControlKind::PushButton, kClearCompareId, "Clear", {225, 68, 265, 82}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kChooseCompareId, "Choose Variable", {270, 68, 340, 82}, ui::WS_TABSTOP);
    Declare(ControlKind::Edit, kCompareValueId, "", {65, 83, 140, 95}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::GroupBox, kStatic, "Function", {7, 100, 175, 172});
    // The order is part of the stored data: DDX_Radio returns the position in this list, and that
    // number is saved as ResultVarUsage. End Value is 0 and Integral Square Value is 4, so moving
    // an entry would change the meaning of saved settings.
    const std::pair<int, const char*> functions[] = {{kEndValueId, "End Value"},
                                                     {kSumAbsoluteId, "Sum Absolute Value"},
                                                     {kSumSquareId, "Sum Square Value"},
                                                     {kIntegralAbsoluteId, "Integral Absolute Value (Euler)"},
                                                     {kIntegralSquareId, "Integral Square Value (Euler)"}};
    int y = 110;
    for (const auto& [id, text] : functions) {
        // The group style on the first button alone makes the five exclude one another; the
        // Bandwidth frame that follows starts the next group.
        Declare(ControlKind::RadioButton, id, text, {14, y, 170, y + 10},
                id == kEndValueId ? ui::WS_GROUP | ui::WS_TABSTOP : 0u);
        y += 12;
    }
    Declare(ControlKind::GroupBox, kBandwidthGroupId, "Bandwidth", {180, 100, 345, 150}, ui::WS_GROUP);
    Declare(ControlKind::CheckBox, kSymmetricId, "Symmetric", {187, 110, 260, 120}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, kBelowLabelId, "Below/Above:", {187, 124, 245, 134});
    Declare(ControlKind::Edit, kBelowId, "", {248, 122, 300, 134}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::Static, kBelowPercentId, "%", {303, 124, 311, 134});
    Declare(ControlKind::Static, kAboveLabelId, "Above:", {187, 137, 245, 147});
    Declare(ControlKind::Edit, kAboveId, "", {248, 135, 300, 147}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::Static, kAbovePercentId, "%", {303, 137, 311, 147});
    Declare(ControlKind::PushButton, kHelpId, "&Help", kWizardHelpPlace, ui::WS_TABSTOP);
    AddRunHelp(kHelpId);
    // These three controls decide which other fields are enabled, so each click recomputes that
    // state.
    for (int id : std::initializer_list<int>{kSymmetricId, kCompareVariableChoiceId, kCompareValueChoiceId})
        OnCommand(id, ui::BN_CLICKED, [this] { UpdateControls(); });
    OnCommand(kChooseVariableId, ui::BN_CLICKED, [this] { ChooseVariable(false); });
    OnCommand(kChooseCompareId, ui::BN_CLICKED, [this] { ChooseVariable(true); });
    OnCommand(kClearVariableId, ui::BN_CLICKED, [this] {
        // Reading the controls first keeps what was typed in the other fields; otherwise writing
        // the members back would overwrite it with older values.
        UpdateData(true);
        resultName.clear();
        UpdateData(false);
        UpdateControls();
    });
    OnCommand(kClearCompareId, ui::BN_CLICKED, [this] {
        UpdateData(true);
        // Clears just the name: the choice between variable and value, and the value itself, stay
        // as they are.
        compareName.clear();
        UpdateData(false);
        UpdateControls();
    });
}

void CMulrunCriteriumPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kVariableId, resultName);
    ui::DDX_Text(dx, kCompareVariableId, compareName);
    ui::DDX_Radio(dx, kEndValueId, function);
    ui::DDX_Check(dx, kSymmetricId, symmetric);
    ui::DDX_Text(dx, kBelowLabelId, belowLabel);
    ui::DDX_Text(dx, kAboveId, above);
    // Each percentage is checked right after its own field is read. A number outside 0 to 100
    // makes UpdateData(true) fail, which stops WriteSettings before it stores anything.
    ui::DDV_MinMaxDouble(dx, above, 0.0, 100.0);
    ui::DDX_Text(dx, kBelowId, below);
    ui::DDV_MinMaxDouble(dx, below, 0.0, 100.0);
    ui::DDX_Text(dx, kExplanationId, explanation);
    ui::DDX_Text(dx, kCompareValueId, compareValue);
    ui::DDX_Radio(dx, kCompareVariableChoiceId, compareChoice);
}

void CMulrunCriteriumPage::ReadSettings()
{
    const CMultipleRunSettings* s = Settings();
    if (!s) return;
    // A stored function outside 1 to 4 is shown as End Value, so a 7 selects the first button.
    function = s->ResultVarUsage >= 1 && s->ResultVarUsage <= 4 ? s->ResultVarUsage : 0;
    resultName = s->resultVariableName;
    compareName = s->compareVariableName;
    compareChoice = s->UseCompareValue ? 1 : 0;
    compareValue = s->CompareValue;
    above = s->bandwidthAbove;
    below = s->bandwidthBelow;
    // Symmetry has no setting of its own; it is derived from equal percentages. 5 and 5 tick the
    // box, 5 and 10 leave it clear.
    symmetric = above == below ? 1 : 0;
    UpdateData(false);
}

// Returns 1 once everything is stored, and 0 with the settings untouched when there are none or a
// field fails its check.
int CMulrunCriteriumPage::WriteSettings()
{
    CMultipleRunSettings* s = Settings();
    if (!s || !UpdateData(true)) return 0;
    s->ResultVarUsage = function >= 1 && function <= 4 ? function : 0;
    s->resultVariableName = resultName;
    // Variable and value exclude each other in the settings: choosing the value 2.5 empties the
    // compare name, and choosing a variable resets the value to 0.
    if (compareChoice == 1) {
        s->compareVariableName.clear();
        s->CompareValue = compareValue;
    } else {
        s->compareVariableName = compareName;
        s->CompareValue = 0;
    }
    s->UseCompareValue = compareChoice == 1 ? 1 : 0;
    s->bandwidthBelow = below;
    // In symmetric mode the upper field is disabled and may still hold an older number, so the
    // lower one counts for both: below 5 and above 10 are stored as 5 and 5.
    s->bandwidthAbove = symmetric ? below : above;
    return 1;
}

void CMulrunCriteriumPage::UpdateControls()
{
    // Takes the current clicks and edits into the members that the lines below test. If a field
    // holds an invalid number, the enabled states stay as they were.
    if (!UpdateData(true)) return;
    for (int id : std::initializer_list<int>{kAboveLabelId, kAboveId, kAbovePercentId}) EnableDlgItem(id, !symmetric);
    // One label serves both modes, since the lower field stands for both sides when symmetric.
    belowLabel = symmetric ? "Below/Above:" : "Below:";
    EnableDlgItem(kChooseCompareId, compareChoice == 0);
    EnableDlgItem(kCompareValueId, compareChoice == 1);
    UpdateData(false);
}

bool CMulrunCriteriumPage::OnSetActive()
{
    SetButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    CMulrunWizardPage::OnSetActive();
    const CMultipleRunSettings* s = Settings();
    if (!s) return true;
    // Activation always starts from the settings, so edits not stored by Next are replaced when
    // the page is shown again.
    ReadSettings();
    const int type = s->runType;
    EnableDlgItem(kEndValueId, type != CurveFitRun);
    // A curve fit compares over the whole run, never at its end only.
    if (type == CurveFitRun && function == 0) function = 4;
    // A comparison by number: it covers the types whose values lie between these two, so a type
    // inserted there gets the bandwidth fields as well.
    const bool bandwidth = type >= SingleToleranceRun && type <= AllocationRun;
    for (int id : std::initializer_list<int>{kBandwidthGroupId, kBelowPercentId, kAbovePercentId, kBelowLabelId, kAboveLabelId, kSymmetricId,
                   kBelowId, kAboveId})
        ShowDlgItem(id, bandwidth);
    explanation = Explanation(type);
    // Writes out the explanation and a function changed for a curve fit. UpdateControls reads the
    // controls back, so without this step it would restore the old ones.
    UpdateData(false);
    UpdateControls();
    return true;
}

void CMulrunCriteriumPage::ChooseVariable(bool compare)
{
    CMultipleRun* run = Run();
    CMultipleRunSettings* s = Settings();
    // Typed text is read first, so the chooser starts from the name now in the field and the other
    // edits survive the update at the end.
    if (!run || !s || !UpdateData(true)) return;
    // A reference to the member being chosen, so assigning to it below changes var1 or var2
    // without a further case split.
    std::string& current = compare ? compareName : resultName;
    std::string chosen;
    int rows = 0, cols = 0;
    // When the chooser is cancelled, the names stay unchanged and the page is merely redrawn.
    if (run->Host().ChooseVariable(current, chosen, rows, cols)) {
        // Row and column refer straight to the settings, unlike the name, which waits in a member
        // until WriteSettings.
        int& row = compare ? s->compareRow : s->resultRow;
        int& column = compare ? s->compareColumn : s->resultColumn;
        const char* role = compare ? "compare" : "result";
        if (const Variable* v = run->Host().FindVariable(chosen, row, column)) {
            // A negative index stands for no particular element here and becomes the first row or
            // column.
            if (row < 0) row = 0;
            if (column < 0) column = 0;
            if (v->arithType == Variable::String) {
                // The %s stays in the text on purpose: FormatWithName puts in the chosen name
                // after the role has been joined on.
                const std::string text =
                    std::string("Variable \"%s\" is of type string and cannot be\nchosen as a ") + role + " variable";
                platform::MessageBox(FormatWithName(text.c_str(), chosen).c_str(), "Korvex Message", platform::MB_OK);
            } else if (static_cast<long long>(rows) * cols > 1) {
                // Reached when the choice has more than one element, such as 3 by 1. The product
                // is taken as long long because 50000 * 50000 exceeds a 32-bit int.
                const std::string text =
                    std::string("Variable \"%s\" has a size larger than one and cannot be chosen as a ") + role +
                    " variable";
                platform::MessageBox(FormatWithName(text.c_str(), chosen).c_str(), "Korvex Message", platform::MB_OK);
            } else {
                current = chosen;
            }
        } else {
            // A name the host cannot find is taken as it is, without the type and size checks.
            current = chosen;
        }
    }
    UpdateData(false);
    UpdateControls();
}

ui::LRESULT CMulrunCriteriumPage::OnWizardNext()
{
    // A result of -1 keeps the wizard on this page; here the cause is a field that failed its
    // check or absent settings.
    if (!WriteSettings()) return -1;
    // WriteSettings returned 1, so the pointer is not null. The checks below read what was just
    // stored, so a refused page has already changed the settings.
    const CMultipleRunSettings& s = *Settings();
    // Sweep and library runs can do without a result; the other types need var1.
    if (s.runType != SweepRun && s.runType != LibraryRun && s.resultVariableName.empty()) {
        Warn("Variable 1 is not given");
        return -1;
    }
    // A curve fit needs a second variable to fit to, so a fixed compare value is refused even when
    // var1 is given.
    if (s.runType == CurveFitRun && (s.UseCompareValue || s.compareVariableName.empty())) {
        Warn("Variable 2 is not given");
        return -1;
    }
    // This catches sweep and library runs, which passed the first check without var1: var2 alone
    // gives nothing to subtract from.
    if (s.resultVariableName.empty() && !s.compareVariableName.empty()) {
        Warn("Variable 1 is not given");
        return -1;
    }
    return NextPage(kPropertiesPageId);
}
