/*
 * Edits a private copy of the network model and writes it to the caller's model only when OK
 * accepts it. Store carries the controls through the field members into the copy, and Refresh
 * carries the copy back to the controls. The handlers mostly follow one pattern: Store first, then
 * change the copy, then Refresh, since Refresh overwrites whatever the fields held. The members
 * input_ and region_ tell which input and region the fields belong to, with -1 for none, and both
 * steps depend on them.
 */
#include "MaskDll/bspline/bsplinedialog.h"

#include "platform/cnumbers.h"
#include "platform/messagebox.h"
#include "platform/ui/ddx.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/tabctrl.h"
#include "platform/ui/uidefs.h"

using ui::ControlKind;

namespace bspline {

std::string NameProblem(const char* what, const std::string& name)
{
    if (network::IsIdentifier(name)) return {};
    // White space gets its own reason, so a refused "my net" is explained by its blank, and other
    // refused names get the general rule below.
    if (name.find_first_of(" \t\r\n") != std::string::npos)
        return std::string(what) + " name \"" + name + "\" is not valid\nbecause it contains white space";
    return std::string(what) + " name \"" + name +
           "\" is not valid\nbecause it is not made of letters, digits and underscores beginning with a letter";
}

CBSplineEditorDialog::CBSplineEditorDialog(BSplineNetworkModel& model, MaskReadyMessage& ready)
    : ui::CDialog(129, nullptr), model_(model), ready_(ready)
{
    // Replaces all inputs, so the default one that the model's constructor adds does not stay in
    // the copy. The caller's model is held by reference and must outlive the dialog.
    copy_.CopyFrom(model);
    SetCaption("Korvex BSpline Editor");
    SetSize(408, 267);
    Declare(ControlKind::Static, -1, "Network Name:", {7, 9, 62, 19});
    Declare(ControlKind::Edit, kNameId, "", {64, 7, 180, 19}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, -1, "Network Order:", {190, 9, 245, 19});
    Declare(ControlKind::Edit, kOrderId, "", {247, 7, 280, 19}, ui::ES_NUMBER | ui::WS_TABSTOP);
    Declare(ControlKind::Spin, kOrderSpinId, "", {280, 7, 290, 19}, ui::UDS_SETBUDDYINT | ui::UDS_ARROWKEYS);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {348, 7, 401, 21}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {348, 25, 401, 39}, ui::WS_TABSTOP);

    Declare(ControlKind::GroupBox, -1, "Learning", {7, 25, 180, 75});
    Declare(ControlKind::RadioButton, kOnlineId, "Learn at each sample", {14, 35, 175, 45}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kAfterLeavingId, "Learn after leaving spline", {14, 46, 175, 56});
    Declare(ControlKind::Static, kRateLabelId, "Learning Rate:", {14, 60, 70, 70});
    Declare(ControlKind::Edit, kRateId, "", {72, 58, 170, 70}, ui::WS_TABSTOP);
    Declare(ControlKind::GroupBox, -1, "Regularization", {190, 25, 320, 75});
    Declare(ControlKind::CheckBox, kRegularizationId, "Apply Regularization", {197, 35, 315, 45}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, kWidthLabelId, "Regularization Width:", {197, 48, 315, 57});
    Declare(ControlKind::Edit, kWidthId, "", {197, 58, 315, 70}, ui::WS_TABSTOP);

    Declare(ControlKind::PushButton, kAddInputId, "Add Input", {7, 81, 60, 94}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kDeleteInputId, "Delete Input", {64, 81, 117, 94}, ui::WS_TABSTOP);
    Declare(ControlKind::Tab, kTabId, "", {7, 98, 401, 232}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, -1, "Input Name:", {14, 120, 60, 130});
    Declare(ControlKind::Edit, kInputNameId, "", {62, 118, 180, 130}, ui::WS_TABSTOP);
    Declare(ControlKind::ListView, kRegionsId, "", {14, 135, 284, 226},
            ui::LVS_REPORT | ui::LVS_SHOWSELALWAYS | ui::LVS_SINGLESEL | ui::WS_TABSTOP);
    Declare(ControlKind::GroupBox, -1, "Regions", {288, 115, 396, 226});
    Declare(ControlKind::PushButton, kAddRegionId, "Add", {294, 126, 340, 139}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kDeleteRegionId, "Delete", {344, 126, 390, 139}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kSplitId, "Split", {294, 143, 340, 156}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, -1, "Number of Splines:", {294, 162, 390, 171});
    Declare(ControlKind::Edit, kSplinesId, "", {294, 172, 378, 184}, ui::ES_NUMBER | ui::WS_TABSTOP);
    Declare(ControlKind::Spin, kSplinesSpinId, "", {378, 172, 388, 184}, ui::UDS_SETBUDDYINT | ui::UDS_ARROWKEYS);
    Declare(ControlKind::Static, -1, "Lower:", {294, 190, 320, 200});
    Declare(ControlKind::Edit, kLowerId, "", {322, 188, 390, 200}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, -1, "Upper:", {294, 207, 320, 217});
    Declare(ControlKind::Edit, kUpperId, "", {322, 205, 390, 217}, ui::WS_TABSTOP);

    Declare(ControlKind::CheckBox, kLoadId, "Load Weights at Start of Simulation", {7, 238, 180, 248}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kSaveId, "Save Weights at End of Simulation", {7, 250, 180, 260}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kDiscreteId, "Network is Discrete", {190, 238, 401, 248}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kSelectId, "Add Input Which Selects Update Splines", {190, 250, 401, 260},
            ui::WS_TABSTOP);

    // Entering a field stores what was typed in the one just left: moving from Lower to Upper
    // brings the new lower bound into the copy and the list.
    for (int id : {int(kNameId), int(kInputNameId), int(kLowerId), int(kSplinesId), int(kOrderId), int(kUpperId),
                   int(kWidthId), int(kRateId)})
        OnCommand(id, ui::EN_SETFOCUS, [this] { Store(); });
    for (int id : {int(kOnlineId), int(kAfterLeavingId)}) OnCommand(id, ui::BN_CLICKED, [this] { Store(); });
    // Only the field members are read here, because the enabling depends on regularization_; the
    // copy gets the value at the next Store.
    OnCommand(kRegularizationId, ui::BN_CLICKED, [this] {
        UpdateData(true);
        UpdateEnabling();
    });
    // The first Refresh rebuilds the tabs and selects the first one. Once the new tab is selected,
    // the second Refresh loads its regions and fields.
    OnCommand(kAddInputId, ui::BN_CLICKED, [this] {
        if (!Store()) return;
        copy_.AddInput();
        Refresh(true, false);
        if (auto* tabs = Control<ui::CTabCtrl>(kTabId)) tabs->SetCurSel(int(copy_.inputs.size()) - 1);
        Refresh(false, true);
    });
    // The tab index is also the index in copy_.inputs. Refresh then goes to the first remaining
    // tab, or to none when the last input is gone.
    OnCommand(kDeleteInputId, ui::BN_CLICKED, [this] {
        if (CurrentInput()) copy_.inputs.erase(copy_.inputs.begin() + input_);
        Refresh(true, true);
    });
    // The new region continues the last one with the same width and splines: after 0 to 100 comes
    // 100 to 200. Refresh selects the first row, so the new row has to be selected afterwards.
    OnCommand(kAddRegionId, ui::BN_CLICKED, [this] {
        if (!Store() || !CurrentInput()) return;
        AddRegion(CurrentInput()->regions);
        Refresh(false, true);
        SelectRow(int(CurrentInput()->regions.size()) - 1);
    });
    OnCommand(kDeleteRegionId, ui::BN_CLICKED, [this] {
        if (!Store() || !CurrentInput() || region_ < 0) return;
        DeleteRegion(CurrentInput()->regions, std::size_t(region_));
        Refresh(false, true);
    });
    // The row is kept in split because Refresh sets region_ anew. A region from 0 to 100 with 100
    // splines becomes 0 to 50 and 50 to 100 with 50 each, and the upper half is selected.
    OnCommand(kSplitId, ui::BN_CLICKED, [this] {
        if (!Store() || !CurrentInput() || region_ < 0) return;
        const int split = region_;
        SplitRegion(CurrentInput()->regions, std::size_t(split));
        Refresh(false, true);
        SelectRow(split + 1);
    });
    // A result of 1 forbids the tab change, so a refused field keeps its input in view. At this
    // point input_ is still the input being left, which is where Store must write.
    OnNotify(kTabId, ui::TCN_SELCHANGING, [this](ui::NMHDR&) -> ui::LRESULT { return Store() ? 0 : 1; });
    OnNotify(kTabId, ui::TCN_SELCHANGE, [this](ui::NMHDR&) -> ui::LRESULT {
        Refresh(false, true);
        return 0;
    });
    // Store runs before the row is looked at, so a click beside the rows also stores. It has to
    // precede SelectRow, which overwrites the region fields.
    OnNotify(kRegionsId, ui::NM_CLICK, [this](ui::NMHDR& h) -> ui::LRESULT {
        const int row = reinterpret_cast<ui::NMITEMACTIVATE&>(h).iItem;
        if (!Store() || row < 0) return 0;
        SelectRow(row);
        return 0;
    });
}

// The pointer goes into copy_.inputs, so adding or erasing an input makes it invalid; ask again
// after such a change. It is null when no tab is selected.
BSplineInputModel* CBSplineEditorDialog::CurrentInput()
{
    return input_ >= 0 && std::size_t(input_) < copy_.inputs.size() ? &copy_.inputs[std::size_t(input_)] : nullptr;
}

bool CBSplineEditorDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    if (auto* spin = Control<ui::CSpinButtonCtrl>(kOrderSpinId)) {
        spin->SetBuddy(GetDlgItem(kOrderId));
        // The spin ranges repeat the limits checked in DoDataExchange; change both together, or
        // the arrows offer values that Store refuses.
        spin->SetRange(1, 25);
    }
    if (auto* spin = Control<ui::CSpinButtonCtrl>(kSplinesSpinId)) {
        spin->SetBuddy(GetDlgItem(kSplinesId));
        spin->SetRange(1, 32767);
    }
    if (auto* list = Control<ui::CListCtrl>(kRegionsId)) {
        list->InsertColumn(0, "Number", ui::LVCFMT_LEFT, 50);
        list->InsertColumn(1, "lower", ui::LVCFMT_LEFT, 123);
        list->InsertColumn(2, "upper", ui::LVCFMT_LEFT, 123);
        // Wide enough for its header in the layer's 6-pixel character metric.
        list->InsertColumn(3, "Nr. of Splines", ui::LVCFMT_LEFT, 100);
    }
    Refresh(true, true);
    return true;
}

void CBSplineEditorDialog::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Text(dx, kNameId, name_);
    ui::DDX_Text(dx, kOrderId, order_);
    // Each range check follows the exchange of its own field. When one refuses, the fields before
    // it have already reached their members, but Store returns before it touches the copy.
    ui::DDV_MinMaxInt(dx, order_, 1, 25);
    ui::DDX_Radio(dx, kOnlineId, learning_);
    ui::DDX_Text(dx, kRateId, rate_);
    ui::DDX_Check(dx, kRegularizationId, regularization_);
    ui::DDX_Text(dx, kWidthId, width_);
    ui::DDX_Text(dx, kInputNameId, inputName_);
    ui::DDX_Text(dx, kSplinesId, splines_);
    ui::DDV_MinMaxInt(dx, splines_, 1, 32767);
    ui::DDX_Text(dx, kLowerId, lower_);
    ui::DDX_Text(dx, kUpperId, upper_);
    ui::DDX_Check(dx, kLoadId, load_);
    ui::DDX_Check(dx, kSaveId, save_);
    ui::DDX_Check(dx, kDiscreteId, discrete_);
    ui::DDX_Check(dx, kSelectId, select_);
}

bool CBSplineEditorDialog::Store()
{
    // A refused field takes the focus, whose arrival would store again and
    // show the refusal twice.
    if (storing_) return false;
    storing_ = true;
    const bool read = UpdateData(true);
    storing_ = false;
    if (!read) return false;
    // The target is input_, set by the last Refresh, not the tab selected now, so the values go to
    // the input they were loaded from.
    if (BSplineInputModel* input = CurrentInput()) {
        input->name = inputName_;
        if (auto* tabs = Control<ui::CTabCtrl>(kTabId)) tabs->SetItemText(input_, inputName_);
        if (region_ >= 0 && std::size_t(region_) < input->regions.size()) {
            BSplineRegionModel& r = input->regions[std::size_t(region_)];
            // The upper bound is set last and wins: 80 and 50 typed over 0 to 100 give first 80 to
            // 100, then 50 to 50.
            r.SetLower(lower_);
            r.SetUpper(upper_);
            r.SetNumberOfSplines(splines_);
            // Neighbours stay joined: with 0 to 100 and 100 to 200, an upper bound of 120 in the
            // first makes the second 120 to 200. FillRows then updates the rows in place, leaving
            // the selection alone.
            RealignRegions(input->regions, std::size_t(region_));
            FillRows();
        }
    }
    copy_.name = name_;
    copy_.networkOrder = order_;
    // The first radio button, index 0, means online learning, so the index and the model's flag
    // run opposite ways; Refresh turns it back.
    copy_.onlineLearning = learning_ == 0 ? 1 : 0;
    copy_.learningRate = rate_;
    copy_.regularization = regularization_;
    copy_.regularizationWidth = width_;
    copy_.loadWeights = load_;
    copy_.saveWeights = save_;
    copy_.discrete = discrete_;
    copy_.inputSelectLearn = select_;
    return true;
}

void CBSplineEditorDialog::FillRows()
{
    auto* list = Control<ui::CListCtrl>(kRegionsId);
    const BSplineInputModel* input = CurrentInput();
    if (!list || !input) return;
    // Rows are added or overwritten but not removed, so when there may be fewer regions than
    // before, the list must be emptied first, as Refresh does.
    for (std::size_t i = 0; i < input->regions.size(); ++i) {
        const BSplineRegionModel& r = input->regions[i];
        const int row = int(i);
        if (row >= list->GetItemCount()) list->InsertItem(row, "");
        list->SetItemText(row, 0, std::to_string(i + 1));
        list->SetItemText(row, 1, platform::StringFormatC("%.13g", r.Lower()));
        list->SetItemText(row, 2, platform::StringFormatC("%.13g", r.Upper()));
        list->SetItemText(row, 3, std::to_string(r.NumberOfSplines()));
    }
}

void CBSplineEditorDialog::SelectRow(int row)
{
    auto* list = Control<ui::CListCtrl>(kRegionsId);
    const BSplineInputModel* input = CurrentInput();
    // A row outside the current input's regions changes nothing. Otherwise the region fields are
    // overwritten, so callers store pending edits first.
    if (!list || !input || row < 0 || std::size_t(row) >= input->regions.size()) return;
    for (int i = 0; i < list->GetItemCount(); ++i) list->SetItemState(i, i == row ? unsigned(ui::LVIS_SELECTED) : 0u, ui::LVIS_SELECTED);
    region_ = row;
    const BSplineRegionModel& r = input->regions[std::size_t(row)];
    lower_ = r.Lower();
    upper_ = r.Upper();
    splines_ = r.NumberOfSplines();
    UpdateData(false);
    UpdateEnabling();
}

void CBSplineEditorDialog::Refresh(bool rebuildTabs, bool rebuildList)
{
    auto* tabs = Control<ui::CTabCtrl>(kTabId);
    auto* list = Control<ui::CListCtrl>(kRegionsId);
    // Without the tab or list control there is nothing to load, and the members stay as they are.
    if (!tabs || !list) return;
    if (rebuildTabs) {
        tabs->DeleteAllItems();
        for (const BSplineInputModel& input : copy_.inputs) tabs->InsertItem(tabs->GetItemCount(), input.name);
        tabs->SetCurSel(copy_.inputs.empty() ? -1 : 0);
    }
    // The selected tab decides the input, so a caller that wants another one selects its tab
    // before calling.
    input_ = tabs->GetCurSel();
    const BSplineInputModel* input = CurrentInput();
    if (rebuildList) {
        list->DeleteAllItems();
        FillRows();
        if (input && !input->regions.empty()) list->SetItemState(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    }
    region_ = list->GetNextItem(-1, ui::LVNI_SELECTED);
    inputName_ = input ? input->name : std::string();
    // The list can still hold rows of the input shown before, as when only the tabs are rebuilt,
    // so the selected row is checked against this input's regions.
    if (input && region_ >= 0 && std::size_t(region_) < input->regions.size()) {
        const BSplineRegionModel& r = input->regions[std::size_t(region_)];
        lower_ = r.Lower();
        upper_ = r.Upper();
        splines_ = r.NumberOfSplines();
    } else {
        region_ = -1;
        lower_ = upper_ = 0.0;
        // The spline field must hold at least 1 even with no region selected: a 0 would fail the
        // range check and every Store with it.
        splines_ = 1;
    }
    name_ = copy_.name;
    order_ = copy_.networkOrder;
    learning_ = copy_.onlineLearning == 1 ? 0 : 1;
    rate_ = copy_.learningRate;
    regularization_ = copy_.regularization;
    width_ = copy_.regularizationWidth;
    load_ = copy_.loadWeights;
    save_ = copy_.saveWeights;
    discrete_ = copy_.discrete;
    select_ = copy_.inputSelectLearn;
    UpdateData(false);
    UpdateEnabling();
}

void CBSplineEditorDialog::UpdateEnabling()
{
    // Add Input is not among these controls, so it stays usable when the last input has been
    // deleted.
    const bool input = CurrentInput() != nullptr, region = input && region_ >= 0;
    for (int id : {int(kTabId), int(kInputNameId), int(kDeleteInputId), int(kRegionsId), int(kAddRegionId)})
        EnableDlgItem(id, input);
    for (int id : {int(kDeleteRegionId), int(kSplitId), int(kSplinesId), int(kSplinesSpinId), int(kLowerId),
                   int(kUpperId)})
        EnableDlgItem(id, region);
    EnableDlgItem(kWidthId, regularization_ == 1);
    EnableDlgItem(kWidthLabelId, regularization_ == 1);
}

void CBSplineEditorDialog::OnOK()
{
    if (!Store()) return;
    // Names go into the generated model text: identifiers only.
    std::string problem = NameProblem("Network", copy_.name);
    // The first problem found is kept, the network's name before the inputs in tab order, so one
    // warning names one name. After it the dialog stays open and the caller's model is unchanged.
    for (const BSplineInputModel& input : copy_.inputs)
        if (problem.empty()) problem = NameProblem("Input", input.name);
    if (!problem.empty()) {
        platform::MessageBox(problem.c_str(), "BSpline Message", platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    // The model is filled before the message is posted, so whoever acts on the message finds the
    // new settings.
    model_.CopyFrom(copy_);
    ready_.Post();
    EndDialog(ui::IDOK);
}

}  // namespace bspline
