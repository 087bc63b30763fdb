// The axis and curve page of the plot properties.
#include "simulator/plots/axiscurvepage.h"

#include <cmath>
#include <cstdio>

#include "mycstring.h"
#include "platform/messagebox.h"
#include "platform/windows.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/tabctrl.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/spinstep.h"
#include "simulator/dialogs/variablechoosers.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotpropertiessheet.h"
#include "simulator/plots/plotpagehelp.h"

namespace {

// Built on first use and returned by reference, so that SetPlotVariableChooser can replace the
// stored chooser in place.
VariableChooser& Chooser()
{
    // The model's variable chooser until a caller installs another.
    static VariableChooser chooser = RealPlotVariableChooser();
    return chooser;
}

// The part of a variable's full name after its last '\', else after its
// last '`', else all of it.
std::string ShortName(const std::string& name)
{
    std::size_t at = name.rfind('\\');
    if (at == std::string::npos) at = name.rfind('`');
    return at == std::string::npos ? name : name.substr(at + 1);
}

// The position in this list is the tickStyle value kept in the records, so the order must stay.
// EnableStyleControls relies on "None" being at index 11.
constexpr const char* kTickStyles[] = {"Circle Closed", "Circle Open", "Rectangle Closed", "Rectangle Open",
                                       "Diamond Closed", "Diamond Open", "Small Dot", "Large Dot",
                                       "Star", "Cross", "Plus", "None"};

// The controls that only a curve's tab has.
constexpr int kCurveOnly[] = {
    CAxisCurvePage::kDeleteCurveId,     CAxisCurvePage::kAddCurveId,        CAxisCurvePage::kLineGroupId,
    CAxisCurvePage::kTickGroupId,       CAxisCurvePage::kLineStyleLabelId,  CAxisCurvePage::kLineStyleId,
    CAxisCurvePage::kThicknessLabelId,  CAxisCurvePage::kThicknessId,       CAxisCurvePage::kThicknessSpinId,
    CAxisCurvePage::kLineColorButtonId, CAxisCurvePage::kLineSwatchId,      CAxisCurvePage::kZeroOrderId,
    CAxisCurvePage::kFirstOrderId,      CAxisCurvePage::kTickStyleLabelId,  CAxisCurvePage::kTickStyleId,
    CAxisCurvePage::kDistanceLabelId,   CAxisCurvePage::kDistanceId,        CAxisCurvePage::kDistanceSpinId,
    CAxisCurvePage::kTickColorButtonId, CAxisCurvePage::kTickSwatchId,      CAxisCurvePage::kSharedYId,
};

// Limit in both directions for stepping the From and To bounds with their spin buttons.
constexpr double kLargest = 1e307;

}  // namespace

// Hands back the chooser that was installed before, so that a caller can put it back when done. An
// empty chooser may be installed; Choose and AddCurve then return without changing a record.
VariableChooser SetPlotVariableChooser(VariableChooser chooser)
{
    VariableChooser previous = std::move(Chooser());
    Chooser() = std::move(chooser);
    return previous;
}

// Declares the controls for all axis kinds and connects their handlers. What differs between the X
// page and the others is settled later, by SetAxis and LayoutXPage, so the handlers look at
// perCurve_ and sheet_ when they run, not here.
CAxisCurvePage::CAxisCurvePage() : ui::CPropertyPage(140, "Axis")
{
    using ui::ControlKind;
    constexpr auto tab = ui::WS_TABSTOP;
    // The thickness and distance spins add UDS_SETBUDDYINT, which writes the whole-number position
    // into the edit. The From and To spins leave it out, because their edits hold fractions and
    // StepBound writes the text.
    const auto spinStyle = ui::UDS_ALIGNRIGHT | ui::UDS_ARROWKEYS;
    SetSize(280, 238);
    Declare(ControlKind::Tab, kTabId, "", {5, 5, 275, 206}, tab);
    Declare(ControlKind::Static, kVariableLabelId, "Variable Name:", {12, 24, 66, 34});
    Declare(ControlKind::Edit, kVariableId, "", {68, 22, 218, 34}, ui::ES_READONLY | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::PushButton, kChooseId, "Choo&se", {222, 22, 268, 34}, tab);
    Declare(ControlKind::Static, kLabelLabelId, "Label :", {12, 40, 66, 50});
    Declare(ControlKind::Edit, kLabelId, "", {68, 38, 218, 50}, tab | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::CheckBox, kShowUnitId, "Sho&w Unit", {222, 39, 272, 49}, tab);
    Declare(ControlKind::GroupBox, kLineGroupId, "Line Properties", {10, 56, 138, 132});
    Declare(ControlKind::Static, kLineStyleLabelId, "Line Style :", {16, 68, 58, 78});
    Declare(ControlKind::ComboBox, kLineStyleId, "", {60, 66, 132, 78},
            tab | ui::CBS_DROPDOWNLIST | ui::CBS_OWNERDRAWFIXED);
    Declare(ControlKind::Static, kThicknessLabelId, "Thickness:", {16, 84, 58, 94});
    Declare(ControlKind::Edit, kThicknessId, "", {60, 82, 92, 94}, tab | ui::ES_NUMBER);
    Declare(ControlKind::Spin, kThicknessSpinId, "", {92, 82, 100, 94}, spinStyle | ui::UDS_SETBUDDYINT);
    Declare(ControlKind::OwnerDrawButton, kLineSwatchId, "", {16, 99, 40, 111});
    Declare(ControlKind::PushButton, kLineColorButtonId, "Color", {44, 99, 84, 111}, tab);
    Declare(ControlKind::RadioButton, kZeroOrderId, "&Zero", {16, 116, 60, 126}, tab | ui::WS_GROUP);
    Declare(ControlKind::RadioButton, kFirstOrderId, "&First", {62, 116, 110, 126});
    Declare(ControlKind::GroupBox, kTickGroupId, "Tick Properties", {142, 56, 270, 132}, ui::WS_GROUP);
    Declare(ControlKind::Static, kTickStyleLabelId, "Tick Style :", {148, 68, 190, 78});
    Declare(ControlKind::ComboBox, kTickStyleId, "", {192, 66, 264, 160}, tab | ui::CBS_DROPDOWNLIST);
    Declare(ControlKind::Static, kDistanceLabelId, "Min. Distance (pixels):", {148, 84, 222, 94});
    Declare(ControlKind::Edit, kDistanceId, "", {224, 82, 254, 94}, tab | ui::ES_NUMBER);
    Declare(ControlKind::Spin, kDistanceSpinId, "", {254, 82, 262, 94}, spinStyle | ui::UDS_SETBUDDYINT);
    Declare(ControlKind::OwnerDrawButton, kTickSwatchId, "", {148, 99, 172, 111});
    Declare(ControlKind::PushButton, kTickColorButtonId, "Color", {176, 99, 216, 111}, tab);
    Declare(ControlKind::GroupBox, kScalingGroupId, "Scaling", {10, 142, 270, 196});
    // The four buttons stand in the order of Axis::Scaling, Manual 0 to ClipToBounds 3, since the
    // scaling number is exchanged as a position in this group. A new mode must take the same place
    // in both.
    Declare(ControlKind::RadioButton, kManualId, "M&anual", {16, 153, 66, 163}, tab | ui::WS_GROUP);
    Declare(ControlKind::RadioButton, kPostId, "P&ost", {70, 153, 110, 163});
    Declare(ControlKind::RadioButton, kAutomaticId, "A&utomatic", {114, 153, 170, 163});
    Declare(ControlKind::RadioButton, kClipId, "Cli&p to Bounds", {174, 153, 250, 163});
    Declare(ControlKind::Static, kFromLabelId, "From :", {16, 169, 40, 179}, ui::WS_GROUP);
    Declare(ControlKind::Edit, kFromId, "", {42, 167, 110, 179}, tab | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::Spin, kFromSpinId, "", {110, 167, 118, 179}, spinStyle);
    Declare(ControlKind::Static, kToLabelId, "To :", {130, 169, 150, 179});
    Declare(ControlKind::Edit, kToId, "", {152, 167, 220, 179}, tab | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::Spin, kToSpinId, "", {220, 167, 228, 179}, spinStyle);
    Declare(ControlKind::CheckBox, kShowValuesId, "Show &Values", {16, 183, 100, 193}, tab);
    Declare(ControlKind::CheckBox, kSharedYId, "Shared &Y Axes", {10, 218, 90, 228}, tab);
    Declare(ControlKind::PushButton, kAddCurveId, "Add Cu&rve", {100, 216, 150, 228}, tab);
    Declare(ControlKind::PushButton, kDeleteCurveId, "D&elete Curve", {155, 216, 210, 228}, tab);
    Declare(ControlKind::PushButton, kYHelpId, "&Help", kPlotPageHelpPlace, tab);
    // Shares its place with the Y help button and starts hidden; LayoutXPage shows the one that
    // fits the axis.
    Declare(ControlKind::PushButton, kXHelpId, "He&lp", kPlotPageHelpPlace, tab).visible = false;

    lineSwatch.Attach(*this, kLineSwatchId);
    tickSwatch.Attach(*this, kTickSwatchId);
    OnCommand(kLineColorButtonId, ui::BN_CLICKED, [this] { lineSwatch.PickColor(); });
    OnCommand(kTickColorButtonId, ui::BN_CLICKED, [this] { tickSwatch.PickColor(); });
    OnCommand(kLineStyleId, ui::CBN_SELCHANGE, [this] { EnableStyleControls(); });
    OnCommand(kTickStyleId, ui::CBN_SELCHANGE, [this] { EnableStyleControls(); });
    // Typing a bound means the bounds are meant: manual scaling.
    for (int id : {kFromId, kToId})
        OnCommand(id, ui::EN_SETFOCUS, [this] { CheckRadioButton(kManualId, kClipId, kManualId); });
    OnScroll([this](int code, int pos, ui::CWnd* control) {
        if (code != ui::SB_THUMBPOSITION || !control) return;
        const int id = control->GetDlgCtrlID();
        if (id == kFromSpinId || id == kToSpinId) StepBound(id, pos);
    });
    // On the X page a click goes to the sheet at once; on the other pages the check box is read
    // when the record is saved.
    OnCommand(kShowValuesId, ui::BN_CLICKED, [this] {
        if (perCurve_ == 0 && sheet_) sheet_->SetShowXValues(IsDlgButtonChecked(kShowValuesId));
    });
    // The save reads the new state of the check box before it picks a record for the scaling.
    // Switching sharing on therefore stores the scaling shown now in the first tab's record, and
    // switching it off stores it in the shown one. The load then redraws the page to match.
    OnCommand(kSharedYId, ui::BN_CLICKED, [this] {
        SaveCurrentRecord();
        LoadCurrentRecord();
    });
    // Runs while the old tab is still selected, so ShownRecord still finds the record being left.
    // The result 1 refuses the change when an entry is invalid, which keeps the user on the tab
    // with the bad value.
    OnNotify(kTabId, ui::TCN_SELCHANGING, [this](ui::NMHDR&) -> ui::LRESULT { return SaveCurrentRecord() ? 0 : 1; });
    OnNotify(kTabId, ui::TCN_SELCHANGE, [this](ui::NMHDR&) -> ui::LRESULT {
        LoadCurrentRecord();
        return 0;
    });
    OnCommand(kChooseId, ui::BN_CLICKED, [this] { Choose(); });
    OnCommand(kAddCurveId, ui::BN_CLICKED, [this] { AddCurve(); });
    OnCommand(kDeleteCurveId, ui::BN_CLICKED, [this] { DeleteCurve(); });
    OnCommand(kYHelpId, ui::BN_CLICKED,
              [] { ShowHelpTopic(MyCString("Standard_Program_Features/YAxisTab.htm"), 1); });
    OnCommand(kXHelpId, ui::BN_CLICKED,
              [] { ShowHelpTopic(MyCString("Standard_Program_Features/XAxisTab.htm"), 1); });
}

CAxisCurvePage::~CAxisCurvePage() = default;

// Rebuilds the records for an axis kind: one record made from the first curve for X, one for each
// curve otherwise, and none without a plot. Edits in the old records are lost. It works before the
// window exists too; OnInitDialog then fills the tabs.
void CAxisCurvePage::SetAxis(CPlotPropertiesSheet* sheet, GraphPlot* plot, int axisKind, const char* caption)
{
    records_.clear();
    // Holds indexes into records_, so it must be emptied together with it.
    tabRecords_.clear();
    auto* tabs = Control<ui::CTabCtrl>(kTabId);
    if (tabs) tabs->DeleteAllItems();
    axisKind_ = axisKind;
    sheet_ = sheet;
    perCurve_ = axisKind == CurveSettings::kX ? 0 : 1;
    if (plot) {
        if (perCurve_ == 0)
            records_.push_back(std::make_unique<CurveSettings>(axisKind, 0, plot->GetFirstCurve()));
        else
            for (Curve* c : plot->GetCurves()) records_.push_back(std::make_unique<CurveSettings>(axisKind, 1, c));
    }
    SetCaption(caption ? caption
               : axisKind == 1 ? "X-Axis"
               : axisKind == 2 ? "Y-Axis"
               : axisKind == 3 ? "Z-Axis"
                               : "Axis");
    if (GetSafeHwnd()) {
        FillTabs();
        LoadCurrentRecord();
    }
}

// Passes the page's records to the plot in three rounds: new ones, existing ones, then deleted
// ones. A record that was added and deleted again before applying takes part in the first and the
// last round. Entries still in the controls are not read here, so SaveCurrentRecord has to run
// first.
void CAxisCurvePage::ApplyToPlot(GraphPlot& plot)
{
    const std::string timeName = sheet_ ? sheet_->timeVariableName : std::string("time");
    for (auto& r : records_)
        if (r->isNew) r->ApplyEntry(plot, timeName);
    for (auto& r : records_)
        if (!r->isNew && !r->deleted) r->ApplyEntry(plot, timeName);
    for (auto& r : records_)
        if (r->deleted) r->ApplyEntry(plot, timeName);
    // Applied records now stand for their curves: a second apply must not
    // add them again.
    for (auto& r : records_) r->isNew = 0;
}

// Finds the record behind the selected tab. The way leads through tabRecords_ because deleted
// records stay in records_ without a tab: with record 1 of 0..2 deleted, tab 1 stands for record
// 2. Before the tab control exists the first record serves; with no tab selected the result is
// null, and callers must check for it.
CurveSettings* CAxisCurvePage::ShownRecord() const
{
    auto* tabs = Control<ui::CTabCtrl>(kTabId);
    if (!tabs) return records_.empty() ? nullptr : records_.front().get();
    const int sel = tabs->GetCurSel();
    if (sel < 0 || sel >= static_cast<int>(tabRecords_.size())) return nullptr;
    return records_[tabRecords_[sel]].get();
}

// The record of the first tab, which is not always the first in records_. With shared Y axes it
// holds the scaling for all tabs, so that role passes to the next record when the first tab is
// deleted.
CurveSettings* CAxisCurvePage::FirstRecord() const
{
    return tabRecords_.empty() ? nullptr : records_[tabRecords_.front()].get();
}

// -1 stands for no model; Choose and AddCurve stop with a message on it.
int CAxisCurvePage::ModelIndex() const { return sheet_ ? sheet_->ModelIndex() : -1; }

void CAxisCurvePage::Message(const char* text, const char* caption) const
{
    platform::MessageBox(text, caption, platform::MB_OK | platform::MB_ICONINFORMATION);
}

// Rebuilds the tabs and tabRecords_ side by side, so that position n in one matches position n in
// the other. It selects the first tab but loads nothing; both callers call LoadCurrentRecord
// afterwards.
void CAxisCurvePage::FillTabs()
{
    auto* tabs = Control<ui::CTabCtrl>(kTabId);
    if (!tabs) return;
    tabs->DeleteAllItems();
    tabRecords_.clear();
    for (int i = 0; i < RecordCount(); ++i) {
        if (records_[i]->deleted) continue;
        tabs->InsertItem(tabs->GetItemCount(), TabText(*records_[i], tabs->GetItemCount()));
        tabRecords_.push_back(i);
    }
    if (tabs->GetItemCount() > 0) tabs->SetCurSel(0);
}

// A tab names its record by the label, else by the variable, so that no
// tab stands empty: the X tab without a variable by the time it will be
// plotted over, a curve with neither by its place.
std::string CAxisCurvePage::TabText(const CurveSettings& record, int position) const
{
    if (!record.label.empty()) return record.label;
    if (!record.variableName.empty()) return ShortName(record.variableName);
    if (perCurve_ == 0) return sheet_ ? sheet_->timeVariableName : std::string("time");
    // Counts shown tabs from 1, so with the second of three unnamed curves deleted, a refill calls
    // the third one "Curve 2".
    return "Curve " + std::to_string(position + 1);
}

// Prepares the controls once the window exists. The tabs and both style lists must be filled
// before LoadCurrentRecord at the end, because that selects entries in them by index.
bool CAxisCurvePage::OnInitDialog()
{
    ui::CPropertyPage::OnInitDialog();
    FillTabs();
    const auto buddy = [this](int spinId, int editId, int low, int high) {
        if (auto* spin = Control<ui::CSpinButtonCtrl>(spinId)) {
            spin->SetBuddy(GetDlgItem(editId));
            spin->SetRange(low, high);
            // The bound spins do not count; they rest at 10 in the range 9..11, so that a click
            // can report one step down or up. StepBound puts them back to 10.
            if (low == 9) spin->SetPos(10);
        }
    };
    buddy(kThicknessSpinId, kThicknessId, 0, 50);
    buddy(kDistanceSpinId, kDistanceId, 0, 1024);
    buddy(kFromSpinId, kFromId, 9, 11);
    buddy(kToSpinId, kToId, 9, 11);
    lineStyles.Attach(*this, kLineStyleId);
    if (auto* ticks = Control<ui::CComboBox>(kTickStyleId)) {
        ticks->ResetContent();
        for (const char* name : kTickStyles) ticks->AddString(name);
    }
    LayoutXPage();
    if (perCurve_ == 0)
        if (CurveSettings* r = ShownRecord()) r->showValues = showValues;
    // On the X page the record has just been given the page's own showValues, because this load
    // copies the record's value back into the page and would overwrite it.
    LoadCurrentRecord();
    return true;
}

// Picks the help button for the axis kind and, on the X page, hides the curve controls and closes
// the gap they leave. A second call moves nothing, because the two group tops are then level and
// dy is 0.
void CAxisCurvePage::LayoutXPage()
{
    ShowDlgItem(kXHelpId, perCurve_ == 0);
    ShowDlgItem(kYHelpId, perCurve_ != 0);
    if (perCurve_ != 0) return;
    for (int id : kCurveOnly) ShowDlgItem(id, false);
    // The scaling group moves up into the place of the line properties.
    const int dy = GetDlgItem(kScalingGroupId)->GetWindowRect().top - GetDlgItem(kLineGroupId)->GetWindowRect().top;
    const int moved[] = {kScalingGroupId, kManualId, kPostId,  kAutomaticId, kClipId,     kFromLabelId,
                         kFromId,         kFromSpinId, kToLabelId, kToId,    kToSpinId, kShowValuesId};
    for (int id : moved) {
        ui::CWnd* control = GetDlgItem(id);
        ui::Rect r = control->GetWindowRect();
        control->MoveWindow({r.left, r.top - dy, r.right, r.bottom - dy});
    }
    ui::CWnd* tabs = GetDlgItem(kTabId);
    ui::Rect r = tabs->GetWindowRect();
    tabs->MoveWindow({r.left, r.top, r.right, r.bottom - dy});
}

// Switches the page between having a record to edit and having none. Add Curve and the help
// buttons keep their state, since adding a curve is the way out of an empty page. The distance
// controls are hidden rather than greyed.
void CAxisCurvePage::EnableRecordControls(bool enable)
{
    for (auto handle : platform::GetChildren(GetSafeHwnd())) {
        ui::CWnd* control = ui::CWnd::FromHandle(handle);
        if (!control) continue;
        const int id = control->GetDlgCtrlID();
        if (id == kAddCurveId || id == kYHelpId || id == kXHelpId) continue;
        if (id == kDistanceLabelId || id == kDistanceId || id == kDistanceSpinId)
            control->ShowWindow(enable);
        else
            control->EnableWindow(enable);
    }
    // Remembered so that LoadCurrentRecord switches the controls only on a change and
    // EnableStyleControls cannot re-enable an edit on an empty page.
    controlsEnabled_ = enable;
}

// Thickness can be edited only with the first line style, and the tick distance with any tick
// style but "None". It reads the selections from the combo boxes, so they must be up to date
// before the call.
void CAxisCurvePage::EnableStyleControls()
{
    auto* lines = Control<ui::CComboBox>(kLineStyleId);
    auto* ticks = Control<ui::CComboBox>(kTickStyleId);
    if (lines) EnableDlgItem(kThicknessId, controlsEnabled_ && lines->GetCurSel() == 0);
    if (ticks) EnableDlgItem(kDistanceId, controlsEnabled_ && ticks->GetCurSel() != 11);
}

// Copies the shown record into the page's fields and from there into the controls, the reverse of
// SaveCurrentRecord. It overwrites whatever the controls hold, so edits worth keeping must be
// saved first.
void CAxisCurvePage::LoadCurrentRecord()
{
    if (!GetSafeHwnd()) return;
    const bool shared = IsDlgButtonChecked(kSharedYId) != 0;
    // With a shared Y axis the scaling lies outside the tabs.
    ui::CWnd* tabs = GetDlgItem(kTabId);
    ui::Rect r = tabs->GetWindowRect();
    // The frame ends just below the line properties when the scaling is shared, and below the Show
    // Values box when each tab has its own.
    r.bottom = GetDlgItem(shared ? kLineGroupId : kShowValuesId)->GetWindowRect().bottom + 10;
    tabs->MoveWindow(r);
    CurveSettings* record = ShownRecord();
    if ((record != nullptr) != controlsEnabled_) EnableRecordControls(record != nullptr);
    if (!record) return;
    lineSwatch.SetColor(record->lineColor);
    tickSwatch.SetColor(record->tickColor);
    thickness = record->lineThickness;
    lineStyle = record->lineStyle;
    tickDistance = record->tickDistance;
    tickStyle = record->tickStyle;
    // Any order other than zero selects the second radio button, First.
    order = record->lineOrder != 0 ? 1 : 0;
    label = record->label;
    variableName = record->variableName;
    showUnit = record->showUnit;
    // Scaling, bounds and showValues come from the first tab's record when shared. Colours, styles
    // and names still come from the shown record.
    const CurveSettings* bounds = shared && FirstRecord() ? FirstRecord() : record;
    scaling = bounds->scaling;
    from = bounds->minimum;
    to = bounds->maximum;
    showValues = bounds->showValues;
    UpdateData(false);
    // Has to follow UpdateData, which sets the combo box selections that it reads.
    EnableStyleControls();
}

// Reads the controls into the shown record. False means that an entry was refused, and no record
// has been changed then; callers use it to hold the tab or to stop. Without a window or a shown
// record there is nothing to save, which counts as success.
bool CAxisCurvePage::SaveCurrentRecord()
{
    if (!GetSafeHwnd()) return true;
    if (!UpdateData(true)) return false;
    CurveSettings* record = ShownRecord();
    if (!record) return true;
    record->lineColor = lineSwatch.GetColor();
    record->tickColor = tickSwatch.GetColor();
    record->lineThickness = thickness;
    record->tickDistance = tickDistance;
    record->lineStyle = lineStyle;
    record->tickStyle = tickStyle;
    record->lineOrder = order;
    record->label = label;
    record->variableName = variableName;
    record->showUnit = showUnit;
    // Uses the sharedY that UpdateData has just read, so that the values go to the same record
    // LoadCurrentRecord will take them from.
    CurveSettings* bounds = sharedY && FirstRecord() ? FirstRecord() : record;
    bounds->scaling = scaling;
    bounds->minimum = from;
    bounds->maximum = to;
    bounds->showValues = showValues;
    return true;
}

bool CAxisCurvePage::OnSetActive()
{
    if (auto* lines = Control<ui::CComboBox>(kLineStyleId)) lines->SetCurSel(lineStyle);
    UpdateData(false);
    // The page's showValues takes precedence here: it goes into the record before the load, which
    // would otherwise replace it with the record's older value.
    if (CurveSettings* r = ShownRecord()) r->showValues = showValues;
    LoadCurrentRecord();
    return ui::CPropertyPage::OnSetActive();
}

bool CAxisCurvePage::OnKillActive()
{
    // A refused entry is passed on as false, so the result of the save decides whether the page
    // may be left.
    return SaveCurrentRecord();
}

void CAxisCurvePage::OnOK()
{
    // This stores the entries in the record; the plot itself changes in ApplyToPlot.
    SaveCurrentRecord();
}

// Steps the bound next to the clicked spin. It starts from the text in the edit, which may not
// have been saved yet, and writes the result back as text; the record takes it over with the next
// save.
void CAxisCurvePage::StepBound(int spinId, int position)
{
    const int editId = spinId == kFromSpinId ? kFromId : kToId;
    double v = 0.0;
    // Text that is not a number counts as 0, so stepping still works from an empty edit.
    if (!ui::ParseDoubleText(GetDlgItemText(editId), v)) v = 0.0;
    int direction = position;
    SpinStepDouble(&v, &direction, GetDlgItem(spinId), -kLargest, kLargest, 0.0, 0.0);
    SetDlgItemText(editId, ui::FormatDouble(v));
    if (auto* spin = Control<ui::CSpinButtonCtrl>(spinId)) spin->SetPos(10);
}

// Gives the shown record another variable. Nothing changes when the chooser is missing or returns
// false, apart from the entries saved beforehand.
void CAxisCurvePage::Choose()
{
    if (!sheet_) return Message("No Appropriate Sheet Information Available", "Korvex Message");
    const int model = ModelIndex();
    if (model == -1) return Message("No Appropriate Model Available", "Korvex Message");
    // What was typed on the tab is kept before the chooser replaces the
    // variable.
    if (!SaveCurrentRecord()) return;
    CurveSettings* record = ShownRecord();
    if (!record) return;
    ChosenVariable chosen;
    if (!Chooser() || !Chooser()(model, record->variableName, chosen)) return;
    // A record plots a single cell, so a choice of a whole matrix or vector is turned away;
    // AddCurve can split it into several records.
    if (chosen.rows && chosen.columns) {
        platform::MessageBox("To add a complete matrix or vector please choose\n\"Add Curve\" instead of \"Choose Variable\"",
                             "Korvex Message", platform::MB_OK);
        return;
    }
    record->value = chosen.cell;
    // The field still holds the old name here. If it was empty the record had no variable until
    // now, so ApplyToPlot must treat it as new.
    if (variableName.empty()) record->isNew = 1;
    record->variableName = chosen.name;
    record->label = ShortName(chosen.name);
    auto* tabs = Control<ui::CTabCtrl>(kTabId);
    if (tabs && tabs->GetCurSel() >= 0) tabs->SetItemText(tabs->GetCurSel(), chosen.name);
    // Refreshes the page's fields as well; otherwise the next save would write the old variable
    // name and label over the chosen ones.
    LoadCurrentRecord();
}

// Adds one curve for a scalar and one for each cell of a matrix or vector, then shows the last one
// added. Unsaved entries go into the shown record first, because the selection moves to the new
// tabs.
void CAxisCurvePage::AddCurve()
{
    if (!SaveCurrentRecord()) return;
    if (!sheet_) return;
    const int model = ModelIndex();
    if (model == -1) return Message("No Appropriate Model Available", "Message");
    ChosenVariable chosen;
    if (!Chooser() || !Chooser()(model, lastChosen_, chosen) || !chosen.cell) return;
    auto* tabs = Control<ui::CTabCtrl>(kTabId);
    const int rows = chosen.rows > 0 ? chosen.rows : 1;
    const int columns = chosen.columns > 0 ? chosen.columns : 1;
    const bool whole = chosen.rows && chosen.columns;
    bool first = true;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            CurveSettings* record = nullptr;
            // A shown tab that has no variable yet takes the first cell, so that no empty tab is
            // left beside the new ones. Further cells get records of their own.
            if (first && variableName.empty()) record = ShownRecord();
            const bool reused = record != nullptr;
            if (!record) {
                records_.push_back(std::make_unique<CurveSettings>(axisKind_, perCurve_, nullptr));
                record = records_.back().get();
            }
            first = false;
            // Stays empty for a scalar. A single column is numbered [1], [2] and so on; other
            // shapes, even a single row, get both indexes, such as [1,3].
            char suffix[40] = "";
            if (whole && columns == 1)
                std::snprintf(suffix, sizeof suffix, "[%d]", i + 1);
            else if (whole)
                std::snprintf(suffix, sizeof suffix, "[%d,%d]", i + 1, j + 1);
            record->variableName = chosen.name + suffix;
            // Cells lie row by row: in a matrix of 2 rows and 3 columns, name [2,3] has i = 1 and
            // j = 2 and reads cell 1 * 3 + 2 = 5. The cast widens the product before it is formed.
            // The record keeps the pointer, not the number.
            record->value = chosen.cell + static_cast<std::ptrdiff_t>(i) * columns + j;
            record->isNew = 1;
            record->label = ShortName(record->variableName);
            const int tabCount = tabs ? tabs->GetItemCount() : 0;
            // The tab count picks the colour, so neighbouring curves differ and the colours start
            // again after 18: with 20 tabs the index is 2.
            record->lineColor = record->tickColor = kCurveColors[tabCount % 18];
            const double v = *record->value;
            // Sets a first range from 0 to twice the present value in the chosen unit: 3 with a
            // factor of 1 gives 0..6, and -3 gives -6..0. Values near zero, very large ones and
            // NaN keep the record's own range.
            if (std::fabs(v) > 1e-6 && std::fabs(v) < 1e6) {
                if (v >= 0) {
                    record->minimum = 0.0;
                    record->maximum = v * chosen.unitFactor * 2;
                } else {
                    record->maximum = 0.0;
                    record->minimum = v * chosen.unitFactor * 2;
                }
            }
            if (!tabs) continue;
            if (reused) {
                tabs->SetItemText(tabs->GetCurSel(), record->label);
            } else {
                const int at = tabs->InsertItem(tabs->GetItemCount(), record->label);
                // The new record is the last in records_ and its tab the last in the row, which
                // keeps the two lists in step.
                tabRecords_.push_back(RecordCount() - 1);
                tabs->SetCurSel(at);
            }
        }
    }
    // Kept without the index suffix and handed to the chooser on the next call.
    lastChosen_ = chosen.name;
    LoadCurrentRecord();
}

// Takes the shown curve off the page. The record is marked and stays in records_, because
// ApplyToPlot needs it to pass the deletion on and tabRecords_ refers to records by index, which
// an erase would shift.
void CAxisCurvePage::DeleteCurve()
{
    if (!sheet_) return Message("No Appropriate Sheet Information Available", "Message");
    auto* tabs = Control<ui::CTabCtrl>(kTabId);
    CurveSettings* record = ShownRecord();
    if (!tabs || !record) return;
    const int sel = tabs->GetCurSel();
    record->deleted = 1;
    tabs->DeleteItem(sel);
    tabRecords_.erase(tabRecords_.begin() + sel);
    // The tab before the deleted one is selected, or the new first one. With none left the
    // selection is -1, ShownRecord returns null and the load greys the controls.
    if (tabs->GetItemCount() > 0) tabs->SetCurSel(sel > 0 ? sel - 1 : 0);
    else tabs->SetCurSel(-1);
    LoadCurrentRecord();
}

// Moves values between controls and fields, in the direction that UpdateData sets. Each range
// check follows the exchange of its own field, since it tests the value just read; a refused value
// makes SaveCurrentRecord return false.
void CAxisCurvePage::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kThicknessId, thickness);
    ui::DDV_MinMaxInt(dx, thickness, 1, 50);
    ui::DDX_CBIndex(dx, kLineStyleId, lineStyle);
    // The position in the group is the value itself: Zero is 0 and First is 1, matching the 0 or 1
    // that LoadCurrentRecord puts in order.
    ui::DDX_Radio(dx, kZeroOrderId, order);
    ui::DDX_Text(dx, kLabelId, label);
    ui::DDX_Text(dx, kVariableId, variableName);
    ui::DDX_Text(dx, kFromId, from);
    ui::DDV_MinMaxDouble(dx, from, -1e307, 1e308);
    ui::DDX_Radio(dx, kManualId, scaling);
    ui::DDX_Text(dx, kToId, to);
    ui::DDV_MinMaxDouble(dx, to, -1e307, 1e308);
    ui::DDX_Check(dx, kShowValuesId, showValues);
    ui::DDX_Check(dx, kSharedYId, sharedY);
    ui::DDX_Check(dx, kShowUnitId, showUnit);
    ui::DDX_CBIndex(dx, kTickStyleId, tickStyle);
    ui::DDX_Text(dx, kDistanceId, tickDistance);
    ui::DDV_MinMaxInt(dx, tickDistance, 1, 1024);
}
