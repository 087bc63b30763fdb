/*
 * Two modal dialogs show the outcome of a finished CMultipleRun, which both hold as a plain
 * pointer. In the variation dialog a slider move writes a restricted range into the selected
 * parameter; UpdateView then lets the run pick its matching runs again and redraws table, sliders,
 * percentage and histogram from that state. The sensitivity dialog is filled once on opening:
 * FillTable turns pairs of results into absolute and relative changes. RunMulrunAnalysisDialog
 * picks the dialog by the run type, and both can open the table of run values.
 */
#include "simulator/dialogs/multirunanalysisdialogs.h"

#include <initializer_list>
#include <cmath>
#include <cstdio>

#include "platform/cnumbers.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/rangecontrols.h"
#include "simulator/dialogs/multirundialogsupport.h"
#include "simulator/dialogs/multirunresultsdialog.h"
#include "simulator/dialogs/multirunwizardpage.h"
#include "simulator/model/variable.h"
#include "simulator/multirun/multiplerun.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/histogram.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plotpropertiessheet.h"
#include "simulator/plots/samplearray.h"
#include "simulator/plots/variabledata.h"

using ui::ControlKind;

namespace {

// Shared by texts that no code looks up by id.
constexpr int kStatic = -1;
// The placement is restored and stored under this one key, so both calls have to use the same
// constant.
constexpr char kSensitivityPlacement[] = "MultipleRunSensitivityResultsDialog";

// The slider position of a value in the range, 0 to 100. A hair above the
// quotient, so that an end taken from a slider (min + (max - min) q / 100)
// maps back to that slider's position, not one below.
int SliderPosition(double value, double minimum, double maximum)
{
    // With a range of 0 to 1, slider position 29 gives 0.29, and 0.29 * 100 comes out as
    // 28.999999999999996 in doubles. Without the added 1e-9, floor would return 28 and the slider
    // would creep down by one at each refresh.
    const double p = std::floor((value - minimum) * 100.0 / (maximum - minimum) + 1e-9);
    // A range of zero width divides by zero; the infinity or NaN becomes position 0. The clamp
    // keeps the cast defined, since converting a double beyond the int range is undefined. It does
    // not limit the result to 0 to 100.
    return std::isfinite(p) ? static_cast<int>(std::clamp(p, -1e9, 1e9)) : 0;
}

// The keyboard and mouse steps of a slider from its position.
int SteppedPosition(int code, int pos, int thumb)
{
    // Line steps move by 1 and stop at the ends. Page steps move by 5, except near an end, where
    // they jump onto it: page up takes 12 to 7 but 8 to 0, page down takes 88 to 93 but 93 to 100.
    switch (code) {
    case ui::SB_LINEUP: return pos > 0 ? pos - 1 : 0;
    case ui::SB_LINEDOWN: return pos < 100 ? pos + 1 : 100;
    case ui::SB_PAGEUP: return pos >= 1 && pos <= 9 ? 0 : pos - 5;
    case ui::SB_PAGEDOWN: return pos >= 91 && pos <= 99 ? 100 : pos + 5;
    case ui::SB_TOP: return 0;
    case ui::SB_BOTTOM: return 100;
    // The thumb argument carries a position for these two codes, so the other cases work from the
    // slider's own position.
    case ui::SB_THUMBPOSITION:
    case ui::SB_THUMBTRACK: return thumb;
    // Codes without a step of their own, such as the end of scrolling, leave the slider where it
    // is.
    default: return pos;
    }
}

}  // namespace

// ---- CMulrunResultsAnalysisDialog ----

CMulrunResultsAnalysisDialog::CMulrunResultsAnalysisDialog(CMultipleRun* run, ui::CWnd* parent)
    : ui::CDialog(217, parent), run_(run)
{
    SetCaption("Multiple Run Results Analysis");
    SetSize(330, 302);
    Declare(ControlKind::GroupBox, kParametersGroupId, "Parameters", {7, 4, 323, 132});
    Declare(ControlKind::ListView, kListId, "", {14, 15, 316, 72}, ui::LVS_REPORT | ui::LVS_SHOWSELALWAYS | ui::WS_TABSTOP);
    Declare(ControlKind::Slider, kLowerSliderId, "", {14, 76, 316, 87}, ui::WS_TABSTOP);
    Declare(ControlKind::Slider, kValueSliderId, "", {14, 90, 316, 101}, ui::WS_TABSTOP);
    Declare(ControlKind::Slider, kUpperSliderId, "", {14, 104, 316, 115}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, kMinTextId, "Min", {14, 118, 120, 127});
    // The maximum stands under the sliders' right end.
    Declare(ControlKind::Static, kMaxTextId, "Max", {250, 118, 316, 127}, ui::SS_RIGHT);
    Declare(ControlKind::Static, kStatic, "Reduce the statistical parameters ranges to get the desired result.",
            {7, 136, 323, 146});
    Declare(ControlKind::Static, kRunsUsedId, "Runs used:", {7, 150, 50, 160});
    Declare(ControlKind::Static, kPercentageId, "Percentage", {55, 150, 240, 160});
    // The distribution is the dialog's answer: tall enough to read its bars
    // under the title and above the axis texts.
    Declare(ControlKind::GroupBox, kResultGroupId, "Result", {7, 163, 240, 298});
    Declare(ControlKind::OwnerDrawButton, kHistogramId, "", {14, 174, 233, 292});
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {250, 168, 323, 182}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {250, 186, 323, 200}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kValuesId, "&Multiple Run Values", {250, 204, 323, 218}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "Help", {250, 222, 323, 236}, ui::WS_TABSTOP);
    // Binds the histogram member to the owner-drawn control, so the control has to be declared
    // before this.
    histogram_.Attach(*this, kHistogramId);
    // One handler serves all three sliders; OnSlider tells them apart by the control passed along.
    OnScroll([this](int code, int pos, ui::CWnd* control) { OnSlider(code, pos, control); });
    // The row is selected first because UpdateView takes the current parameter from the list's
    // selection, not from the click.
    OnNotify(kListId, ui::NM_CLICK, [this](ui::NMHDR&) -> ui::LRESULT {
        if (auto* list = Control<ui::CListCtrl>(kListId)) SelectRowAtClick(*list);
        UpdateView();
        return 0;
    });
    OnCommand(kHistogramId, ui::BN_DOUBLECLICKED, [this] { ShowHistogramProperties(); });
    OnCommand(kValuesId, ui::BN_CLICKED, [this] { RunMultipleRunResultsDialog(run_); });
    OnCommand(kHelpId, ui::BN_CLICKED, [this] {
        if (run_) ShowMultipleRunHelp(*run_->settings);
    });
}

// Just the three texts go through the data exchange. The list and the sliders are read and set
// directly, so UpdateData(false) does not refresh them.
void CMulrunResultsAnalysisDialog::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kMinTextId, minText);
    ui::DDX_Text(dx, kMaxTextId, maxText);
    ui::DDX_Text(dx, kPercentageId, percentageText);
}

bool CMulrunResultsAnalysisDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    auto* list = Control<ui::CListCtrl>(kListId);
    // Without a run the dialog still opens, with an empty list.
    if (!list || !run_) return true;
    const CMultipleRunSettings& s = *run_->settings;
    list->InsertColumn(0, "Name", ui::LVCFMT_RIGHT, 110);
    for (const char* name : {"Minimum", "Maximum", "Restr. Minimum", "Restr. Maximum"})
        list->InsertColumn(list->GetColumnCount(), name, ui::LVCFMT_RIGHT, 75);
    // Rows keep the order of the parameters, so a row index is also an index into s.parameters.
    // UpdateView, ShowRow and OnSlider rely on this; a sorted list would break it.
    for (std::size_t i = 0; i < s.parameters.size(); ++i) {
        CMultipleRunParameter& p = *s.parameters[i];
        list->InsertItem(static_cast<int>(i), MulrunParameterTitle(p));
        // Each opening starts from the full range: a restriction left in the parameter by an
        // earlier session is dropped, so all sliders and the percentage start from the
        // unrestricted state.
        p.SetRestrictedRange(p.GetMinimum(), p.GetMaximum());
    }
    // These positions and the 30 to 90 selection are starting values. UpdateView replaces them for
    // a selected parameter whose maximum exceeds its minimum; otherwise they stay.
    for (int id : std::initializer_list<int>{kValueSliderId, kLowerSliderId, kUpperSliderId})
        if (auto* slider = Control<ui::CSliderCtrl>(id)) {
            slider->SetRange(0, 100);
            slider->SetTicFreq(1);
            slider->SetPos(id == kValueSliderId ? 50 : 0);
            if (id == kValueSliderId) slider->SetSelection(30, 90);
        }
    // With the first row selected, the UpdateView below finds a parameter and enables the range
    // sliders at once.
    if (!s.parameters.empty()) list->SetItemState(0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    if (Histogram* h = histogram_.GetHistogram()) {
        // The same name is used by ShowSelectedResults to hand over the values; the two have to
        // agree for the bars to find their data.
        h->SetVariable(s.resultVariableName, nullptr);
        h->SetTitle("Result Distribution");
        if (Axis* x = h->GetXAxis()) x->SetLabel("Result");
        // The bars count runs: no label up the side.
        if (!h->YAxes().empty()) h->YAxes()[0]->SetLabel("");
    }
    UpdateView();
    ShowSelectedResults();
    // Scaling comes last, since it needs the values and bars that the calls above put in place.
    if (PlotManager* manager = histogram_.GetManager()) manager->AutoScale();
    ModifyStyleEx(0, ui::WS_EX_TOPMOST);
    return true;
}

// Fills columns 1 to 4; the name in column 0 is set once in OnInitDialog. A row out of range is
// ignored, but run_ is dereferenced before any check, so callers test it first.
void CMulrunResultsAnalysisDialog::ShowRow(int row)
{
    auto* list = Control<ui::CListCtrl>(kListId);
    const CMultipleRunSettings& s = *run_->settings;
    if (!list || row < 0 || row >= static_cast<int>(s.parameters.size())) return;
    const CMultipleRunParameter& p = *s.parameters[static_cast<std::size_t>(row)];
    // The cells come from the unscaled getters, while the sliders and the texts below them use the
    // scaled ones. The two can therefore show different numbers for the same end.
    list->SetItemText(row, 1, platform::StringFormatC("%lg", p.GetMinimum()));
    list->SetItemText(row, 2, platform::StringFormatC("%lg", p.GetMaximum()));
    list->SetItemText(row, 3, platform::StringFormatC("%lg", p.GetRestrictedMinimum()));
    list->SetItemText(row, 4, platform::StringFormatC("%lg", p.GetRestrictedMaximum()));
}

// Brings the whole dialog in line with the parameters and the list selection. Changes to a
// restricted range or to the selection have to be made before the call.
void CMulrunResultsAnalysisDialog::UpdateView()
{
    auto* list = Control<ui::CListCtrl>(kListId);
    if (!list || !run_) return;
    UpdateData(true);
    // Rebuilds selectedRuns from the restricted ranges; the percentage and the histogram further
    // down both read it.
    run_->SelectRestrictedRuns();
    const CMultipleRunSettings& s = *run_->settings;
    // Yields -1 when no row is selected, which the checks below treat as no parameter.
    selected = list->GetNextItem(-1, ui::LVNI_SELECTED);
    for (int i = 0; i < static_cast<int>(s.parameters.size()); ++i) ShowRow(i);
    // Titles and values read whole: the widths above are the least.
    list->WidenColumnsToTexts();
    if (selected >= 0 && selected < static_cast<int>(s.parameters.size())) {
        const CMultipleRunParameter& p = *s.parameters[static_cast<std::size_t>(selected)];
        const double min = p.GetMinimumScaled(), max = p.GetMaximumScaled();
        // Equal ends leave no span to map onto the sliders, so they keep their positions; the two
        // texts are still updated.
        if (max > min) {
            // A range of 0 to 10 restricted to 2.5 to 7.5 gives lo = 25 and hi = 75, which become
            // both the outer sliders' positions and the marked band of the middle one.
            const int lo = SliderPosition(p.GetRestrictedMinimumScaled(), min, max);
            const int hi = SliderPosition(p.GetRestrictedMaximumScaled(), min, max);
            if (auto* value = Control<ui::CSliderCtrl>(kValueSliderId)) {
                value->SetPos(SliderPosition(p.GetScaledValue(), min, max));
                value->SetSelection(lo, hi);
            }
            if (auto* lower = Control<ui::CSliderCtrl>(kLowerSliderId)) lower->SetPos(lo);
            if (auto* upper = Control<ui::CSliderCtrl>(kUpperSliderId)) upper->SetPos(hi);
        }
        minText = platform::StringFormatC("%g", min);
        maxText = platform::StringFormatC("%g", max);
    }
    const bool any = selected >= 0;
    for (int id : std::initializer_list<int>{kLowerSliderId, kUpperSliderId, kMinTextId, kMaxTextId}) EnableDlgItem(id, any);
    const int chosen = static_cast<int>(run_->selectedRuns.size());
    const int runs = static_cast<int>(run_->results.size());
    char text[96];
    // 37 of 200 runs read "37/200 = 18.5 %". With no results the share is set to 0 rather than
    // divided by zero.
    platform::FormatC(text, sizeof text, "%d/%d = %g %%", chosen, runs, runs > 0 ? chosen * 100.0 / runs : 0.0);
    percentageText = text;
    UpdateData(false);
    ShowSelectedResults();
}

// Copies the results of the selected runs into a new array and gives it to the plot's data under
// the result variable's name. Indices outside the results are skipped, and an empty selection
// hands over an empty array.
void CMulrunResultsAnalysisDialog::ShowSelectedResults()
{
    Histogram* h = histogram_.GetHistogram();
    PlotManager* manager = histogram_.GetManager();
    if (!h || !manager || !run_) return;
    SampleArray values;
    for (int k : run_->selectedRuns)
        if (k >= 0 && k < static_cast<int>(run_->results.size())) values.Add(run_->results[static_cast<std::size_t>(k)]);
    manager->GetVariableDataList().ReadData(run_->settings->resultVariableName.c_str(), values);
    // The bars are counted from the data just read, so this has to follow ReadData and precede the
    // repaint.
    h->ComputeBars();
    histogram_.Repaint();
}

// Turns a slider move into a new restricted range of the selected parameter. Without a selection
// the slider moves but no parameter changes.
void CMulrunResultsAnalysisDialog::OnSlider(int code, int pos, ui::CWnd* control)
{
    auto* moved = dynamic_cast<ui::CSliderCtrl*>(control);
    auto* lower = Control<ui::CSliderCtrl>(kLowerSliderId);
    auto* upper = Control<ui::CSliderCtrl>(kUpperSliderId);
    if (!moved || !lower || !upper || !run_) return;
    moved->SetPos(SteppedPosition(code, moved->GetPos(), pos));
    const CMultipleRunSettings& s = *run_->settings;
    if (selected >= 0 && selected < static_cast<int>(s.parameters.size())) {
        CMultipleRunParameter& p = *s.parameters[static_cast<std::size_t>(selected)];
        const double min = p.GetMinimumScaled(), max = p.GetMaximumScaled();
        // Inverse of SliderPosition: for a range of 20 to 60, position 25 gives 20 + 40 * 25 *
        // 0.01 = 30.
        auto end = [&](int q) { return min + (max - min) * q * 0.01; };
        // Both ends start from the stored values, and just the end that moved is replaced below.
        // Recomputing the other one from its slider would round it to a whole percent step.
        double lo = p.GetRestrictedMinimumScaled(), hi = p.GetRestrictedMaximumScaled();
        int l = lower->GetPos(), u = upper->GetPos();
        const bool upperMoved = moved->GetDlgCtrlID() == kUpperSliderId;
        // Lower at 70 with upper at 50 means the ends have crossed: the slider being moved wins,
        // both stand at 70, and the range shrinks to the single value at that position.
        if (u < l) {
            // The other end is dragged along.
            if (upperMoved)
                lower->SetPos(l = u);
            else
                upper->SetPos(u = l);
            lo = end(l);
            hi = end(u);
        } else if (upperMoved) {
            hi = end(u);
        } else {
            lo = end(l);
        }
        p.SetRestrictedRangeScaled(lo, hi);
        if (auto* value = Control<ui::CSliderCtrl>(kValueSliderId)) value->SetSelection(l, u);
        ShowRow(selected);
    }
    // Runs after the range is stored, so the run selection sees it. It also sets the middle slider
    // from the parameter's value again, so that slider displays rather than edits.
    UpdateView();
}

void CMulrunResultsAnalysisDialog::ShowHistogramProperties()
{
    Histogram* h = histogram_.GetHistogram();
    if (!h) return;
    CPlotPropertiesSheet sheet("Histogram Properties");
    sheet.SetParentWnd(this);
    sheet.SetPlot(h, -1);
    sheet.DoModal();
    // The sheet was given the dialog's own histogram, so data and bars are set up again with
    // whatever was changed there.
    UpdateView();
}

// ---- CMulrunSensitivityAnalysisDialog ----

CMulrunSensitivityAnalysisDialog::CMulrunSensitivityAnalysisDialog(CMultipleRun* run, ui::CWnd* parent)
    : ui::CDialog(232, parent), run_(run)
{
    SetCaption("Multiple Run Sensitivity Analysis Result");
    // These places matter for the control sizes at most: OnInitDialog calls Resize, which moves
    // the list and the three buttons. The title stays where it is declared.
    SetSize(470, 200);
    Declare(ControlKind::Static, kTitleId, "y=Result", {7, 5, 463, 15});
    Declare(ControlKind::ListView, kListId, "", {7, 18, 463, 160}, ui::LVS_REPORT | ui::LVS_SHOWSELALWAYS | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kValuesId, "&Multiple Run Values", {7, 178, 90, 192}, ui::WS_TABSTOP);
    Declare(ControlKind::DefPushButton, ui::IDOK, "&Close", {350, 178, 400, 192}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "&Help", {410, 178, 460, 192}, ui::WS_TABSTOP);
    OnCommand(kValuesId, ui::BN_CLICKED, [this] { RunMultipleRunResultsDialog(run_); });
    OnCommand(kHelpId, ui::BN_CLICKED, [this] {
        if (run_) ShowMultipleRunHelp(*run_->settings);
    });
}

void CMulrunSensitivityAnalysisDialog::DoDataExchange(ui::CDataExchange* dx) { ui::DDX_Text(dx, kTitleId, title); }

bool CMulrunSensitivityAnalysisDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    SetIcon(150);
    // The stored placement comes first, because the layout below is computed from the window size
    // it leaves.
    RestoreDialogPlacement(*this, kSensitivityPlacement);
    const ui::Rect r = GetWindowRect();
    Resize(r.Width(), r.Height());
    // The title shows once the table is complete.
    SetDlgItemText(kTitleId, "");
    FillTable();
    // FillTable has built the title member by now; this puts it into the control. Without a result
    // variable it is still the default text.
    UpdateData(false);
    return true;
}

void CMulrunSensitivityAnalysisDialog::FillTable()
{
    auto* list = Control<ui::CListCtrl>(kListId);
    if (!list || !run_) return;
    const CMultipleRunSettings& s = *run_->settings;
    // The columns together fit the list beside a vertical scroll bar, so
    // that the last one, right-aligned, is never cut at the list's edge.
    list->InsertColumn(0, "x = Parameter", ui::LVCFMT_RIGHT, 100);
    list->InsertColumn(1, "Nominal Value x", ui::LVCFMT_RIGHT, 115);
    // The title is made of the name, the unit if there is one, and the compared variable, as in "y
    // = Criterium Result = a V - b".
    if (const Variable* v = s.resultVariable) {
        std::string unit;
        title = "y = Criterium Result = " + s.resultVariableName;
        if (v->GetUnitText(unit)) title += " " + unit;
        if (!s.compareVariableName.empty()) title += " - " + s.compareVariableName;
    }
    list->InsertColumn(2, "dx(%)", ui::LVCFMT_RIGHT, 70);
    list->InsertColumn(3, "dy", ui::LVCFMT_RIGHT, 120);
    list->InsertColumn(4, "dy(%)", ui::LVCFMT_RIGHT, 120);
    list->InsertColumn(5, "dy/dx Sensitivity (%)", ui::LVCFMT_RIGHT, 135);
    const std::size_t n = s.parameters.size(), results = run_->results.size();
    // Each parameter needs two results, so three parameters need six. With fewer, the table keeps
    // its headings and stays empty.
    if (results == 0 || results < 2 * n) return;
    const double yNominal = run_->nominalResult;
    for (std::size_t i = 0; i < n; ++i) {
        const CMultipleRunParameter& p = *s.parameters[i];
        const int row = static_cast<int>(i);
        list->InsertItem(row, MulrunParameterTitle(p));
        list->SetItemText(row, 1, platform::StringFormatC("%.13lg", p.GetNominal()));
        list->SetItemText(row, 2, platform::StringFormatC("%.13lg(%%)", p.GetPercentage()));
        // Parameter i owns results 2i and 2i + 1, and half their difference is the change to one
        // side of the nominal. Results of 8 and 12 give dy = 2; with a nominal result of 10 the
        // next column shows 20(%).
        const double dy = (run_->results[2 * i + 1] - run_->results[2 * i]) * 0.5;
        list->SetItemText(row, 3, platform::StringFormatC("%.13lg", dy));
        list->SetItemText(row, 4,
                          yNominal != 0 ? platform::StringFormatC("%.13lg(%%)", dy / yNominal * 100.0) : kUndetermined);
        // The recorded values are in display units: the nominal value is
        // taken in the same units for the relative change.
        const double xNominal = p.GetNominalScaled();
        // The history is indexed like the results, so both differences come from the same pair of
        // runs. If it is too short, dx stays 0 and the last column shows the undetermined text.
        const bool recorded = p.history.size() > 2 * i + 1;
        const double dx = recorded ? (p.history[2 * i + 1] - p.history[2 * i]) * 0.5 : 0.0;
        // Relative change of y over relative change of x. With dy = 2 at nominal 10 and dx = 0.5
        // at nominal 5, this is 0.2 / 0.1 * 100 = 200(%). A zero in any of the three divisors
        // makes the ratio undefined.
        list->SetItemText(row, 5,
                          dx != 0 && yNominal != 0 && xNominal != 0
                              ? platform::StringFormatC("%.13lg(%%)", (dy / yNominal) / (dx / xNominal) * 100.0)
                              : kUndetermined);
    }
    // Titles and values read whole: the widths above are the least.
    list->WidenColumnsToTexts();
}

void CMulrunSensitivityAnalysisDialog::Resize(int width, int height)
{
    const ui::Rect window = GetWindowRect();
    // When called with the present size, as OnInitDialog does, the window stays put and just the
    // controls are placed.
    if (window.Width() != width || window.Height() != height)
        MoveWindow({window.left, window.top, window.left + width, window.top + height});
    ui::CWnd* help = GetDlgItem(kHelpId);
    ui::CWnd* close = GetDlgItem(ui::IDOK);
    ui::CWnd* values = GetDlgItem(kValuesId);
    ui::CWnd* list = GetDlgItem(kListId);
    if (!help || !close || !values || !list) return;
    // Window rectangles are in screen coordinates, so only their widths and heights are used
    // below.
    const ui::Rect h = help->GetWindowRect(), c = close->GetWindowRect(), v = values->GetWindowRect();
    // The buttons are placed from the right edge inwards with margins of 10. At 500 by 300, a help
    // button of 80 by 20 spans 410 to 490 and 270 to 290, and Close ends at 400.
    const ui::Rect placedHelp{width - 10 - h.Width(), height - 10 - h.Height(), width - 10, height - 10};
    help->MoveWindow(placedHelp);
    close->MoveWindow({placedHelp.left - 10 - c.Width(), height - 10 - c.Height(), placedHelp.left - 10, height - 10});
    // Ending 40 above the bottom leaves room for buttons up to 30 high over the margin of 10.
    list->MoveWindow({10, 30, width - 10, height - 40});
    values->MoveWindow({10, height - 10 - v.Height(), 10 + v.Width(), height - 10});
}

void CMulrunSensitivityAnalysisDialog::OnDestroy()
{
    // Stored before the base class handles the destruction, while the window can still report its
    // place.
    StoreDialogPlacement(*this, kSensitivityPlacement);
    ui::CDialog::OnDestroy();
}

void RunMulrunAnalysisDialog(CMultipleRun* run)
{
    // The dialog is modal and keeps the pointer, so the run has to stay alive until DoModal
    // returns.
    if (!run) return;
    if (run->settings->runType == ToleranceVarianceRun) {
        CMulrunResultsAnalysisDialog dialog(run);
        dialog.DoModal();
    } else if (run->settings->runType == SensitivityRun) {
        CMulrunSensitivityAnalysisDialog dialog(run);
        dialog.DoModal();
    }
}

void RunMultipleRunResultsDialog(CMultipleRun* run)
{
    // The values buttons of both dialogs pass run_ unchecked and rely on this test.
    if (!run) return;
    CMultipleRunResultsDialog dialog(run);
    dialog.DoModal();
}
