/*
 * Lets the user pick the parameters and initial values that a multiple run may change and edit
 * their range, distribution and nominal value. The fields show one row at a time:
 * RefreshParameterList loads the selected parameter from the settings into the members and
 * controls, and StoreSelectedParameter writes them back. Row i of the list is parameters[i], so
 * code that adds or erases a parameter ends by rebuilding the list. OnSetActive lays out columns
 * and fields by run type, and ShowParameterRow has to fill the same columns. Leaving the page in
 * either direction first stores and checks the fields, then drops the columns.
 */
#include "simulator/dialogs/multirunparspage.h"

#include <initializer_list>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/cnumbers.h"
#include "platform/messagebox.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/rangecontrols.h"
#include "simulator/dialogs/multirundialogsupport.h"
#include "simulator/dialogs/multirunwizard.h"
#include "simulator/dialogs/spinstep.h"
#include "simulator/model/variable.h"
#include "simulator/multirun/multiplerun.h"

using ui::ControlKind;

namespace {

// The id of a control that is not looked up later, so it need not be unique.
constexpr int kStatic = -1;
// Upper bound for the spin buttons and the percentage check and, negated, the lower bound of the
// fields that may step below zero. It stays inside the range of a double, which ends near 1.8e308.
constexpr double kLargest = 1e307;
constexpr char kMessageCaption[] = "Korvex Message";
// The separator of hierarchical names.
constexpr char kHierarchySeparator = '\\';

void Message(const std::string& text, const char* caption = kMessageCaption)
{
    platform::MessageBox(text.c_str(), caption, platform::MB_OK);
}

// Returns string literals, so the pointer stays valid after the call. The two Monte Carlo types
// share a text, and a run type without a case gets the default one.
const char* Explanation(int runType)
{
    switch (runType) {
    case SweepRun:
        return "Parameter Sweep: Choose the Parameters/Initial values that will be changed during the multiple run "
               "simulation";
    case OptimizationRun:
        return "Optimization: Choose the parameters/initial values that may be changed by the optimization method.";
    case CurveFitRun:
        return "Curve Fitting: Choose the parameters/initial values that can be changed to find an optimal fit.";
    case MonteCarloRunType:
    case ToleranceMonteCarloRun:
        return "Monte Carlo Analysis: Choose the statistical distribution for the parameters/initial values";
    case LibraryRun: return "DLL: Choose the Parameters which may be changed by the DLL multiple run routine";
    case SensitivityRun:
        return "Parameter Sensitivity is the change in result divided by the parameter change. Choose the "
               "parameters/initial values for which the sensitivity should be obtained.";
    case SingleToleranceRun:
        return "Single Parameter Tolerance Analysis: Choose the Parameters for which the tolerance should be obtained";
    case MultipleToleranceRun:
        return "Multiple Parameter Tolerance Analysis: Choose the Parameters for which the combined tolerance should "
               "be obtained";
    case AllocationRun: return "Tolerance Analysis: Choose the Parameters for which the tolerance should be obtained";
    case ToleranceVarianceRun:
        return "Variation Analysis: Choose the initial statisitcal distribution for the parameters/initial values.";
    default: return "Unknown method: Just do something";
    }
}

// Both Monte Carlo run types offer the choice of distribution, so the page tests them together
// here and not one by one.
bool IsMonteCarlo(int runType) { return runType == MonteCarloRunType || runType == ToleranceMonteCarloRun; }

// A name inside the part of the hierarchy: the part's name followed by the
// separator (a part "Motor" holds "Motor\J", not "Motor2\J" or "BigMotor\J").
bool InsidePart(const Variable& v, const std::string& part)
{
    // An empty part stands for the whole hierarchy, so nothing is filtered out.
    if (part.empty()) return true;
    const std::string prefix = part + kHierarchySeparator;
    // A variable can carry several names, and one of them under the part is enough. For "Motor"
    // the prefix has 6 characters with its separator; the bare name "Motor" has 5 and does not
    // match.
    for (const std::string& name : v.names)
        if (name.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

}  // namespace

// Declares the controls and binds the handlers. The handlers capture this, and the spin handlers
// also hold addresses of members, so the page object must stay in place for as long as they can be
// called.
CMulrunParsInitsPage::CMulrunParsInitsPage() : CMulrunWizardPage(kParsInitsPageId, "Parameters/Initial values")
{
    Declare(ControlKind::Static, kExplanationId, "", {7, 4, 345, 24});
    Declare(ControlKind::GroupBox, kStatic, "Parameter/Initial Values", {7, 26, 345, 100});
    Declare(ControlKind::ListView, kListId, "", {12, 37, 285, 96},
            ui::LVS_REPORT | ui::LVS_SHOWSELALWAYS | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kAddId, "&Add", {290, 37, 340, 51}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kAddGroupId, "Add &Group", {290, 55, 340, 69}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kDeleteId, "&Delete", {290, 73, 340, 87}, ui::WS_TABSTOP);
    struct Field {
        int label, edit, spin;
        const char* text;
        ui::Rect at;  // label left, top; edit left, right
    };
    const Field fields[] = {
        {kMinimumLabelId, kMinimumId, kMinimumSpinId, "Minimum:", {7, 104, 72, 124}},
        {kMaximumLabelId, kMaximumId, kMaximumSpinId, "Maximum:", {7, 120, 72, 124}},
        {kNominalLabelId, kNominalId, kNominalSpinId, "Nominal Value:", {7, 136, 72, 124}},
        {kMeanLabelId, kMeanId, kMeanSpinId, "Nominal Value(mean):", {145, 104, 235, 282}},
        {kDeviationLabelId, kDeviationId, kDeviationSpinId, "Deviation:", {145, 120, 235, 282}},
        {kPercentageLabelId, kPercentageId, kPercentageSpinId, "Vary with Percentage:", {145, 136, 235, 282}},
    };
    // The Rect is used as four loose numbers: right is where the edit begins and bottom is where
    // it ends. For "Minimum:" with {7, 104, 72, 124} the label runs from x 7 to 70, the edit from
    // 72 to 124 and the spin button from 124 to 134, with the edit from y 104 to 116.
    for (const Field& f : fields) {
        const int y = f.at.top;
        Declare(ControlKind::Static, f.label, f.text, {f.at.left, y + 2, f.at.right - 2, y + 12});
        Declare(ControlKind::Edit, f.edit, "", {f.at.right, y, f.at.bottom, y + 12}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL);
        Declare(ControlKind::Spin, f.spin, "", {f.at.bottom, y, f.at.bottom + 10, y + 12},
                ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS);
    }
    Declare(ControlKind::Static, kPercentSignId, "%", {294, 138, 302, 148});
    // "Sweep" and "Distribution" are never shown together: they share a place.
    Declare(ControlKind::GroupBox, kSweepGroupId, "Sweep", {7, 152, 200, 172}, ui::WS_GROUP);
    // WS_GROUP on the first radio button starts a group that lasts until the next control with
    // that style. DDX_Radio counts within this group, so the order of declaration fixes the
    // values: linear is 0 and logarithmic is 1, and below uniform is 0 and Gaussian is 1.
    Declare(ControlKind::RadioButton, kLinearId, "&Linear", {14, 160, 90, 170}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kLogarithmicId, "L&ogarithmic", {95, 160, 190, 170});
    Declare(ControlKind::GroupBox, kDistributionGroupId, "Distribution", {7, 152, 200, 172}, ui::WS_GROUP);
    Declare(ControlKind::RadioButton, kUniformId, "&Uniform", {14, 160, 90, 170}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kGaussianId, "Gau&ssian", {95, 160, 190, 170});
    Declare(ControlKind::PushButton, kHelpId, "&Help", kWizardHelpPlace, ui::WS_TABSTOP | ui::WS_GROUP);
    AddRunHelp(kHelpId);

    AddFieldSpin(kMinimumSpinId, &minimum, -kLargest);
    AddFieldSpin(kMaximumSpinId, &maximum, -kLargest);
    AddFieldSpin(kMeanSpinId, &mean, -kLargest);
    AddFieldSpin(kDeviationSpinId, &deviation, 0.0);
    AddFieldSpin(kPercentageSpinId, &percentage, 0.0);
    AddFieldSpin(kNominalSpinId, &nominal, 0.0);
    // Values are stored as soon as another field is entered.
    for (int id : std::initializer_list<int>{kMinimumId, kMaximumId, kMeanId, kDeviationId, kPercentageId, kNominalId})
        OnCommand(id, ui::EN_SETFOCUS, [this] { StoreSelectedParameter(); });
    OnCommand(kLinearId, ui::BN_CLICKED, [this] { StoreSelectedParameter(); });
    OnCommand(kLogarithmicId, ui::BN_CLICKED, [this] { StoreSelectedParameter(); });
    // The refresh loads the distribution back from the parameter, so the store has to come first
    // or the click would be lost. The refresh is needed because the choice decides whether the
    // mean and deviation fields are visible.
    for (int id : std::initializer_list<int>{kUniformId, kGaussianId})
        OnCommand(id, ui::BN_CLICKED, [this] {
            StoreSelectedParameter();
            RefreshParameterList();
        });
    OnNotify(kListId, ui::NM_CLICK, [this](ui::NMHDR&) -> ui::LRESULT {
        OnListClick();
        return 0;
    });
    OnCommand(kAddId, ui::BN_CLICKED, [this] { AddParameter(); });
    OnCommand(kAddGroupId, ui::BN_CLICKED, [this] { AddGroup(); });
    OnCommand(kDeleteId, ui::BN_CLICKED, [this] { DeleteParameter(); });
}

// Binds a spin button to one of the page's own double members, which value points to; lowest is
// the smallest value that stepping may reach.
void CMulrunParsInitsPage::AddFieldSpin(int spinId, double* value, double lowest)
{
    OnNotify(spinId, ui::UDN_DELTAPOS, [this, spinId, value, lowest](ui::NMHDR& header) -> ui::LRESULT {
        const auto& change = reinterpret_cast<ui::NMUPDOWN&>(header);
        // Reads the edits first, so that the step starts from what is typed and not from an older
        // member value. If a field is refused, nothing is stepped.
        if (!UpdateData(true)) return 1;
        // The control rests at 10, so an arrow click with a delta of 1 gives 11 and one with a
        // delta of -1 gives 9. SpinStepDouble gets this position as the direction.
        int direction = change.iPos + change.iDelta;
        SpinStepDouble(value, &direction, GetDlgItem(spinId), lowest, kLargest, 0.0, 0.0);
        // The new value must be in the edit before the store, because StoreSelectedParameter reads
        // the controls again and would otherwise bring back the old one.
        UpdateData(false);
        StoreSelectedParameter();
        // A nonzero result refuses the change of position, so the control stays at 10 and can
        // always move both ways.
        return 1;
    });
}

bool CMulrunParsInitsPage::OnInitDialog()
{
    CMulrunWizardPage::OnInitDialog();
    const std::pair<int, int> spins[] = {{kMinimumSpinId, kMinimumId},       {kMaximumSpinId, kMaximumId},
                                         {kMeanSpinId, kMeanId},             {kDeviationSpinId, kDeviationId},
                                         {kPercentageSpinId, kPercentageId}, {kNominalSpinId, kNominalId}};
    for (const auto& [spinId, editId] : spins) {
        auto* spin = Control<ui::CSpinButtonCtrl>(spinId);
        if (!spin) continue;
        spin->SetBuddy(GetDlgItem(editId));
        // The range leaves one step on either side of the centre. The position serves only to tell
        // up from down; the value itself lives in the member bound by AddFieldSpin.
        spin->SetRange(9, 11);
        spin->SetPos(10);
    }
    return true;
}

void CMulrunParsInitsPage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kMinimumId, minimum);
    ui::DDX_Text(dx, kMaximumId, maximum);
    ui::DDX_Text(dx, kMeanId, mean);
    ui::DDX_Text(dx, kDeviationId, deviation);
    ui::DDX_Text(dx, kNominalId, nominal);
    ui::DDX_Text(dx, kPercentageId, percentage);
    // A DDV check applies to the field exchanged just before it, so it must stay directly after
    // the DDX_Text of the percentage.
    ui::DDV_MinMaxDouble(dx, percentage, 0.0, kLargest);
    ui::DDX_Radio(dx, kLinearId, spacing);
    ui::DDX_Radio(dx, kUniformId, distribution);
    ui::DDX_Text(dx, kExplanationId, explanation);
}

// Writes one parameter into its row of the list. A nonzero insert creates the row first, while 0
// rewrites an existing row, as after a store. A row outside the parameters is ignored.
void CMulrunParsInitsPage::ShowParameterRow(int row, int insert)
{
    const CMultipleRunSettings* s = Settings();
    auto* list = Control<ui::CListCtrl>(kListId);
    if (!s || !list || row < 0 || row >= static_cast<int>(s->parameters.size())) return;
    const CMultipleRunParameter& p = *s->parameters[static_cast<std::size_t>(row)];
    const Variable* v = p.GetVariable();
    std::string name = p.GetName(), unit;
    // A parameter can lack its variable. It keeps its row, marked as not found and of type
    // "Unknown", so the user can still see and delete it.
    if (!v)
        name += "(not found)";
    else if (v->GetUnitText(unit))
        name += " " + unit;
    if (insert) list->InsertItem(row, name);
    list->SetItemText(row, 0, name);
    list->SetItemText(row, 1, v ? VariableKindText(v->kind) : "Unknown");
    list->SetItemText(row, 2, platform::StringFormatC("%lg", p.GetMinimumScaled()));
    list->SetItemText(row, 3, platform::StringFormatC("%lg", p.GetMaximumScaled()));
    const int type = s->runType;
    // These conditions must match those in OnSetActive, which creates the columns. Column 4 holds
    // the nominal value in the first case and the sweep in the second, and optimization and curve
    // fitting end at column 3. The range test relies on the order of the run type values.
    if (type >= SensitivityRun && type <= ToleranceMonteCarloRun) {
        list->SetItemText(row, 4, platform::StringFormatC("%lg", p.GetMeanScaled()));
        list->SetItemText(row, 5, platform::StringFormatC("%lg", p.GetDeviationScaled()));
    } else if (type != OptimizationRun && type != CurveFitRun) {
        list->SetItemText(row, 4, p.IsLinear() ? "Linear" : "Logarithmic");
    }
    // Titles and values read whole: the widths set on activation are the least.
    list->WidenColumnsToTexts();
}

// Rebuilds the list and loads the selected parameter into the fields. What is typed but not yet
// stored is replaced, so a caller that wants to keep it calls StoreSelectedParameter first, as
// OnListClick does.
void CMulrunParsInitsPage::RefreshParameterList()
{
    const CMultipleRunSettings* s = Settings();
    auto* list = Control<ui::CListCtrl>(kListId);
    if (!s || !list) return;
    const int count = static_cast<int>(s->parameters.size());
    // The selection must be read before DeleteAllItems below, which clears it together with the
    // rows.
    selected = list->GetNextItem(-1, ui::LVNI_SELECTED);
    // Without a selection the first row is taken. With three parameters and nothing selected this
    // gives 0; with none it stays -1, and the defaults below fill the fields.
    if (selected < 0 && count > 0) selected = 0;
    if (selected < 0 || selected >= count) {
        minimum = 0, maximum = 1, mean = 0, deviation = 0, percentage = 1, nominal = 0;
        spacing = 0, distribution = 0;
        selected = -1;
    } else {
        const CMultipleRunParameter& p = *s->parameters[static_cast<std::size_t>(selected)];
        minimum = p.GetMinimumScaled();
        maximum = p.GetMaximumScaled();
        mean = p.GetMeanScaled();
        deviation = p.GetDeviationScaled();
        nominal = p.GetNominalScaled();
        percentage = p.GetPercentage();
        // The members hold radio button positions, so a uniform distribution is 0 and a linear
        // sweep is 0. StoreSelectedParameter turns them back the same way.
        distribution = p.IsUniform() ? 0 : 1;
        spacing = p.IsLinear() ? 0 : 1;
    }
    list->DeleteAllItems();
    for (int i = 0; i < count; ++i) ShowParameterRow(i, 1);
    if (selected >= 0) {
        // The rows are new, so the selection and the focus have to be set again.
        list->SetItemState(selected, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
        list->EnsureVisible(selected);
    }
    const bool any = selected >= 0;
    for (int id : std::initializer_list<int>{kMinimumId, kMinimumSpinId, kMaximumId, kMaximumSpinId, kMeanId, kMeanSpinId, kDeviationId,
                   kDeviationSpinId, kDistributionGroupId, kUniformId, kGaussianId, kLinearId, kLogarithmicId,
                   kDeleteId, kPercentageLabelId, kPercentageId, kPercentageSpinId, kPercentSignId})
        EnableDlgItem(id, any);
    UpdateData(false);
    // Comes after distribution has been loaded, since the visibility depends on it.
    ShowGaussianFields();
}

// Mean and deviation are visible only for a Monte Carlo run with the Gaussian distribution,
// position 1. The test uses the distribution member and not the radio button, so the member must
// be current when this is called.
void CMulrunParsInitsPage::ShowGaussianFields()
{
    const CMultipleRunSettings* s = Settings();
    const bool show = s && IsMonteCarlo(s->runType) && distribution == 1;
    for (int id : std::initializer_list<int>{kMeanLabelId, kMeanId, kMeanSpinId, kDeviationLabelId, kDeviationId, kDeviationSpinId})
        ShowDlgItem(id, show);
}

// Copies the fields into the selected parameter and rewrites its row. False means that the fields
// were not read, either because one was refused or because the call came from within another
// store. True also covers the cases with nothing to store: no settings or no selected row.
bool CMulrunParsInitsPage::StoreSelectedParameter()
{
    CMultipleRunSettings* s = Settings();
    if (!s) return true;
    // A refused field gets the focus back while its message is handled:
    // that is no new entry to store (and no second message).
    if (storing_) return false;
    storing_ = true;
    const bool read = UpdateData(true);
    storing_ = false;
    if (!read) return false;
    // With an empty list selected is -1. The fields have then been read and accepted, but there is
    // no parameter to receive them.
    if (selected < 0 || selected >= static_cast<int>(s->parameters.size())) return true;
    CMultipleRunParameter& p = *s->parameters[static_cast<std::size_t>(selected)];
    p.SetRangeScaled(minimum, maximum);
    p.SetMeanScaled(mean);
    p.SetDeviationScaled(deviation);
    p.SetUniform(distribution == 0 ? 1 : 0);
    p.SetLinear(spacing == 0 ? 1 : 0);
    p.SetPercentage(percentage);
    p.SetNominalScaled(nominal);
    ShowParameterRow(selected, 0);
    return true;
}

// Returns 1 if the page may be left and 0 if it must stay. The comparison uses the members that
// the store has just read, that is the fields of the selected row. The limits themselves are
// allowed: with a range of 0 to 1 a nominal value of 1 passes and 1.5 is refused.
int CMulrunParsInitsPage::CheckNominalValue()
{
    // A refused field keeps the page, with its one message, for every run type.
    if (!StoreSelectedParameter()) return 0;
    const CMultipleRunSettings* s = Settings();
    // A sweep has no nominal value on the page, so there is nothing to compare.
    if (!s || s->runType == SweepRun) return 1;
    if (nominal < minimum) {
        Message("The nominal value cannot be smaller than the minimum value", "Error");
        return 0;
    }
    if (nominal > maximum) {
        Message("The nominal value cannot be larger than the maximum value", "Error");
        return 0;
    }
    return 1;
}

// Deletes column 0 until none is left, because the remaining columns move down after each deletion
// and a rising index would skip some.
void CMulrunParsInitsPage::RemoveListColumns()
{
    if (auto* list = Control<ui::CListCtrl>(kListId))
        while (list->GetColumnCount() > 0) list->DeleteColumn(0);
    columns = 0;
}

// Compares the variable and its element, not the name, so an element reached through another of
// its names still counts as present. Settings() is used without a test: callers must have checked
// it.
bool CMulrunParsInitsPage::IsPresent(const Variable* variable, int row, int column) const
{
    for (const auto& p : Settings()->parameters)
        if (p->GetVariable() == variable && p->GetRow() == row && p->GetColumn() == column) return true;
    return false;
}

void CMulrunParsInitsPage::OnListClick()
{
    // Must come before the selection moves: selected still names the old row, and the fields still
    // hold its values. The refresh afterwards loads the clicked row.
    StoreSelectedParameter();
    if (auto* list = Control<ui::CListCtrl>(kListId)) SelectRowAtClick(*list);
    RefreshParameterList();
}

// Asks for one name and adds it if it is a single element that is neither a string nor a constant
// and not yet in the list. Each refusal returns before the parameters are touched.
void CMulrunParsInitsPage::AddParameter()
{
    CMultipleRun* run = Run();
    CMultipleRunSettings* s = Settings();
    if (!run || !s) return;
    // The chooser opens at the selected parameter or, without one, at the name chosen last, so
    // that related parameters are quick to find.
    const std::string preset =
        selected >= 0 && selected < static_cast<int>(s->parameters.size())
            ? s->parameters[static_cast<std::size_t>(selected)]->GetName()
            : lastChosenName;
    std::string name;
    int rows = 0, cols = 0;
    if (!run->Host().ChooseParsInitsOnName(preset, name, rows, cols)) return;
    // The product is taken as long long because two large int sizes can overflow an int: 50000 by
    // 50000 is 2.5e9. A single element gives at most 1 and passes.
    if (static_cast<long long>(rows) * cols >= 2) {
        Message(FormatWithName("Parameter \"%s\" is a complete vector, this is not yet supported\nchoose every element "
                       "seperately",
                       name));
        return;
    }
    lastChosenName = name;
    int row = 0, column = 0;
    Variable* v = run->Host().FindParameter(name, row, column);
    if (!v) return;
    // A negative index is stored as 0, the index AddGroup gives a scalar, so that IsPresent
    // recognises the same element however it was added.
    row = row < 0 ? 0 : row;
    column = column < 0 ? 0 : column;
    if (v->arithType == Variable::String) {
        Message(FormatWithName("Parameter \"%s\" is of type string and cannot be\nchosen as an optimization variable", name));
        return;
    }
    if (v->kind == 'k') {
        Message(FormatWithName("Variable \"%s\" is a constant and cannot be\nchosen as an optimization variable", name));
        return;
    }
    if (IsPresent(v, row, column)) {
        Message(FormatWithName("Parameter \"%s\" cannot be added\nbecause it is already present as an optimization variable",
                       name));
        RefreshParameterList();
        return;
    }
    // The refresh keeps the current selection, so the new row at the end is selected only if the
    // list was empty before.
    s->parameters.push_back(std::make_unique<CMultipleRunParameter>(v, name, row, column));
    RefreshParameterList();
}

// Adds every real or integer element found inside a chosen part of the model. Elements already in
// the list are skipped without a message, so adding the same part twice changes nothing the second
// time.
void CMulrunParsInitsPage::AddGroup()
{
    CMultipleRun* run = Run();
    CMultipleRunSettings* s = Settings();
    if (!run || !s) return;
    std::string part;
    if (!run->Host().ChooseModelName("", part, kGroupPrompt)) return;
    std::vector<Variable*> found;
    run->Host().CollectParametersMatching(part, found);
    for (Variable* v : found) {
        // The matches of the host are narrowed by InsidePart to names that really lie below the
        // part; variables of other types are passed over.
        if (!v || (v->arithType != Variable::Real && v->arithType != Variable::Integer) || !InsidePart(*v, part))
            continue;
        const std::string base = v->GetName();
        for (int r = 0; r < v->rows; ++r)
            for (int c = 0; c < v->cols; ++c) {
                if (IsPresent(v, r, c)) continue;
                char index[48] = "";
                // Names count from 1, while the stored row and column count from 0. A 3 by 1
                // column gives [1] to [3], a 1 by 3 row gives [1,1] to [1,3], and a scalar gets no
                // index at all.
                if (v->cols == 1 && v->rows > 1)
                    std::snprintf(index, sizeof index, "[%d]", r + 1);
                else if (v->rows * v->cols > 1)
                    std::snprintf(index, sizeof index, "[%d,%d]", r + 1, c + 1);
                s->parameters.push_back(std::make_unique<CMultipleRunParameter>(v, base + index, r, c));
            }
    }
    RefreshParameterList();
}

// The list row is used directly as the index into the parameters, which holds because both are
// kept in the same order.
void CMulrunParsInitsPage::DeleteParameter()
{
    CMultipleRunSettings* s = Settings();
    auto* list = Control<ui::CListCtrl>(kListId);
    if (!s || !list) return;
    const int row = list->GetNextItem(-1, ui::LVNI_SELECTED);
    if (row < 0 || row >= static_cast<int>(s->parameters.size())) return;
    s->parameters.erase(s->parameters.begin() + row);
    // Emptying the list also drops its selection, so the refresh finds none and selects the first
    // remaining parameter, or nothing if the last one was deleted.
    list->DeleteAllItems();
    RefreshParameterList();
}

// Runs at every visit, because the run type may have been changed on an earlier page and decides
// the columns, the visible fields and the explanation.
bool CMulrunParsInitsPage::OnSetActive()
{
    SetButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    CMulrunWizardPage::OnSetActive();
    const CMultipleRunSettings* s = Settings();
    auto* list = Control<ui::CListCtrl>(kListId);
    if (!s || !list) return true;
    const int type = s->runType;
    // Clears any columns left from an earlier visit, so that the new ones do not add to them.
    RemoveListColumns();
    list->InsertColumn(0, "Name", ui::LVCFMT_LEFT, 120);
    list->InsertColumn(1, "Type", ui::LVCFMT_LEFT, 75);
    list->InsertColumn(2, "Minimum", ui::LVCFMT_LEFT, 65);
    list->InsertColumn(3, "Maximum", ui::LVCFMT_LEFT, 65);
    if (type >= SensitivityRun && type <= ToleranceMonteCarloRun) {
        list->InsertColumn(4, "Nominal Value", ui::LVCFMT_LEFT, 65);
        list->InsertColumn(5, "Deviation", ui::LVCFMT_LEFT, 65);
    } else if (type != OptimizationRun && type != CurveFitRun) {
        list->InsertColumn(4, "Sweep", ui::LVCFMT_LEFT, 67);
    }
    columns = list->GetColumnCount();
    // The columns must exist by now, since filling a row writes into each of them.
    RefreshParameterList();
    for (int id : std::initializer_list<int>{kLinearId, kLogarithmicId, kSweepGroupId}) ShowDlgItem(id, type == SweepRun);
    for (int id : std::initializer_list<int>{kNominalLabelId, kNominalId, kNominalSpinId})
        ShowDlgItem(id, type != SweepRun && !IsMonteCarlo(type));
    // Another range test on the run types: it depends on LibraryRun to AllocationRun being in
    // order, so a new type placed between them would show the percentage too.
    for (int id : std::initializer_list<int>{kPercentageLabelId, kPercentageId, kPercentageSpinId, kPercentSignId})
        ShowDlgItem(id, type >= LibraryRun && type <= AllocationRun);
    for (int id : std::initializer_list<int>{kDistributionGroupId, kUniformId, kGaussianId}) ShowDlgItem(id, IsMonteCarlo(type));
    ShowGaussianFields();
    explanation = Explanation(type);
    // The refresh above sent the members to the controls before explanation was set, so they are
    // sent once more.
    UpdateData(false);
    return true;
}

// A result of -1 keeps the wizard on this page. The fields are checked first and the empty list
// second, so only one message appears at a time.
ui::LRESULT CMulrunParsInitsPage::OnWizardNext()
{
    if (!CheckNominalValue()) return -1;
    if (!Settings() || Settings()->parameters.empty()) {
        Message("At least one parameter should be specified");
        return -1;
    }
    // Done only once the page is sure to be left; a refused Next must keep its list intact.
    // OnSetActive builds the columns again on return.
    RemoveListColumns();
    return NextPage(kCriteriumPageId);
}

// Going back checks the fields just as Next does, because the values are stored here too, but an
// empty list is accepted.
ui::LRESULT CMulrunParsInitsPage::OnWizardBack()
{
    if (!CheckNominalValue()) return -1;
    RemoveListColumns();
    return PreviousPage();
}
