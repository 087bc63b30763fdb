/*
 * Shows breakpoints in a list and edits the selected one through the controls beneath it.
 * selected_ is both the list row and the index in working_, or -1 for none, so the two must keep
 * the same order. StoreControls takes the controls into the selected copy and LoadControls goes
 * the other way; since Select ends in LoadControls, edits must be stored before the selection
 * moves. RebuildList follows a change in the number of breakpoints, RefreshTexts a change within
 * one. ShowBreakPointsDialog holds the simulation lock while the dialog is open.
 */
#include "simulator/dialogs/breakpointsdialog.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/cnumbers.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/uidefs.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/conditiondialog.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/model/breakpointlist.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"

using ui::ControlKind;

namespace {

constexpr int kStatic = -1;

// A whole number from 0 to 2147483647, blanks around it allowed.
bool ReadSkipCount(const std::string& text, int& out)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // Cleared first, because a successful conversion would leave an earlier ERANGE standing.
    errno = 0;
    const long v = platform::ParseLongC(begin, &end);
    // Empty text fails on end == begin. Where long has 64 bits, 3000000000 converts without ERANGE
    // and is refused by the INT_MAX test.
    if (end == begin || errno == ERANGE || v < 0 || v > INT_MAX) return false;
    // "12 " gives 12, "12a" is refused; out is written only after this check.
    for (const char* p = end; *p; ++p)
        if (*p != ' ' && *p != '\t') return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

CBreakPointsDialog::CBreakPointsDialog(Model* model, ui::CWnd* parent) : ui::CDialog(146, parent), model_(model)
{
    SetCaption("BreakPoints");
    SetSize(330, 200);
    Declare(ControlKind::ListView, kListId, "", {8, 8, 250, 110},
            ui::LVS_REPORT | ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kAddId, "&Add..", {258, 8, 322, 22}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kDeleteId, "&Delete...", {258, 26, 322, 40}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kEditConditionId, "&Edit Condition...", {258, 44, 322, 58}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kImportId, "&Import", {258, 62, 322, 76}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kActiveId, "&Active", {8, 116, 80, 126}, ui::WS_TABSTOP);
    Declare(ControlKind::Static, kStatic, "Enter the number of times to skip before stopping :", {8, 132, 190, 142});
    Declare(ControlKind::Edit, kSkipId, "", {192, 130, 240, 142}, ui::ES_NUMBER | ui::WS_TABSTOP);
    // UDS_SETBUDDYINT lets the spin write its number into the skip field by itself.
    Declare(ControlKind::Spin, kSpinId, "", {240, 130, 250, 142}, ui::UDS_SETBUDDYINT | ui::UDS_ALIGNRIGHT);
    Declare(ControlKind::GroupBox, kStatic, "When", {8, 146, 120, 176});
    Declare(ControlKind::RadioButton, kOnceId, "&Once", {14, 156, 60, 166}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kAlwaysId, "A&lways", {64, 156, 114, 166});
    // On one line across the dialog, under the buttons.
    Declare(ControlKind::Static, kStatic, "Breakpoints are only checked if the simulation is NOT running in Fast Mode.",
            {8, 183, 322, 193});
    // WS_GROUP begins a new group here and so ends the radio group opened at "Once".
    Declare(ControlKind::DefPushButton, ui::IDOK, "&OK", {258, 130, 322, 144}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "&Cancel", {258, 148, 322, 162}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "&Help", {258, 166, 322, 180}, ui::WS_TABSTOP);

    OnNotify(kListId, ui::NM_CLICK, [this](ui::NMHDR&) -> ui::LRESULT {
        // selected_ still names the old row, so its edits are stored before Select replaces the
        // controls' contents. A click beside the rows yields -1 and clears the selection.
        StoreControls();
        Select(Control<ui::CListCtrl>(kListId)->GetNextItem(-1, ui::LVNI_SELECTED));
        return 0;
    });
    for (int id : {kActiveId, kOnceId, kAlwaysId})
        OnCommand(id, ui::BN_CLICKED, [this] {
            StoreControls();
            RefreshTexts();
        });
    // The count is taken over on leaving the field, not at each key, so a half-typed number does
    // not reach the list.
    OnCommand(kSkipId, ui::EN_KILLFOCUS, [this] {
        StoreControls();
        RefreshTexts();
    });
    OnCommand(kAddId, ui::BN_CLICKED, [this] { Add(); });
    OnCommand(kDeleteId, ui::BN_CLICKED, [this] { Delete(); });
    OnCommand(kEditConditionId, ui::BN_CLICKED, [this] { EditCondition(); });
    OnCommand(kImportId, ui::BN_CLICKED, [this] { Import(); });
    OnCommand(kHelpId, ui::BN_CLICKED, [] { ShowHelpTopic("Advanced_Program_Features/BreakPoints.htm", 1); });
}

bool CBreakPointsDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    // Copies owned by the dialog, so edits made in the controls do not touch the model's own
    // breakpoints.
    working_ = model_->BreakPoints().Copy();
    auto* spin = Control<ui::CSpinButtonCtrl>(kSpinId);
    spin->SetBuddy(GetDlgItem(kSkipId));
    // The limit of the arrows only; a typed count may go up to 2147483647.
    spin->SetRange(0, 32767);
    auto* list = Control<ui::CListCtrl>(kListId);
    // The conditions take what the other columns leave of the list's width
    // inside its border, so that "When" shows whole and no scroll bar is
    // needed across (at 200 pixels the columns were wider than the list).
    const int others = 50 + 70 + 70;
    // A list 400 pixels wide leaves 400 - 4 - 190 = 206 for the conditions; a narrow one still
    // gives them 100.
    list->InsertColumn(0, "Condition", ui::LVCFMT_LEFT, std::max(100, list->GetWindowRect().Width() - 4 - others));
    list->InsertColumn(1, "Active", ui::LVCFMT_LEFT, 50);
    list->InsertColumn(2, "Skip Times", ui::LVCFMT_LEFT, 70);
    list->InsertColumn(3, "When", ui::LVCFMT_LEFT, 70);
    // Set before RebuildList, which ends by selecting this row.
    selected_ = working_.empty() ? -1 : 0;
    RebuildList();
    return true;
}

void CBreakPointsDialog::StoreControls()
{
    if (selected_ < 0 || selected_ >= static_cast<int>(working_.size())) return;
    int skip = 0;
    // Checked before the first write, so a bad count leaves the whole breakpoint unchanged, its
    // Active and When settings too.
    if (!ReadSkipCount(GetDlgItemText(kSkipId), skip)) return;
    BreakPoint& b = *working_[static_cast<std::size_t>(selected_)];
    b.active = IsDlgButtonChecked(kActiveId) ? 1 : 0;
    b.skipCount = skip;
    // 1 stands for "Always", 0 for "Once"; LoadControls and RefreshTexts read it the same way.
    b.breakWhen = IsDlgButtonChecked(kAlwaysId) ? 1 : 0;
}

void CBreakPointsDialog::LoadControls()
{
    const bool any = selected_ >= 0 && selected_ < static_cast<int>(working_.size());
    // With no selection the controls are disabled but keep their last contents; StoreControls
    // ignores them because of its own range check.
    for (int id : {kActiveId, kEditConditionId, kSkipId, kSpinId, kOnceId, kAlwaysId, kDeleteId})
        EnableDlgItem(id, any);
    if (!any) return;
    const BreakPoint& b = *working_[static_cast<std::size_t>(selected_)];
    CheckDlgButton(kActiveId, b.active == 1 ? 1 : 0);
    SetDlgItemText(kSkipId, std::to_string(b.skipCount));
    CheckRadioButton(kOnceId, kAlwaysId, b.breakWhen ? kAlwaysId : kOnceId);
}

void CBreakPointsDialog::RefreshTexts()
{
    auto* list = Control<ui::CListCtrl>(kListId);
    // Bounded by both counts, so a list and vector of different length cannot lead to a row or
    // copy that does not exist.
    for (std::size_t i = 0; i < working_.size() && static_cast<int>(i) < list->GetItemCount(); ++i) {
        BreakPoint& b = *working_[i];
        const int row = static_cast<int>(i);
        list->SetItemText(row, 0, b.ConditionText());
        list->SetItemText(row, 1, b.active == 1 ? "True" : "False");
        list->SetItemText(row, 2, std::to_string(b.skipCount));
        list->SetItemText(row, 3, b.breakWhen ? "Always" : "Once");
    }
}

void CBreakPointsDialog::RebuildList()
{
    auto* list = Control<ui::CListCtrl>(kListId);
    list->DeleteAllItems();
    // Blank rows first: RefreshTexts only fills rows that exist, and Select can only mark those.
    for (std::size_t i = 0; i < working_.size(); ++i) list->InsertItem(static_cast<int>(i), "");
    RefreshTexts();
    Select(selected_);
}

void CBreakPointsDialog::Select(int row)
{
    auto* list = Control<ui::CListCtrl>(kListId);
    // A row outside the list becomes -1, so callers may pass the result of a search or a decrement
    // unchecked.
    selected_ = row >= 0 && row < static_cast<int>(working_.size()) ? row : -1;
    for (int i = 0; i < list->GetItemCount(); ++i)
        list->SetItemState(i, i == selected_ ? static_cast<unsigned>(ui::LVIS_SELECTED) : 0u, ui::LVIS_SELECTED);
    LoadControls();
}

void CBreakPointsDialog::Add()
{
    // RebuildList will reload the controls, so the edits of the present row are saved first.
    StoreControls();
    // Held here until the condition dialog ends with OK; on Cancel it is deleted and the list
    // stays as it was.
    auto point = std::make_unique<BreakPoint>(model_);
    CConditionDialog dialog(model_, point.get(), this);
    if (dialog.DoModal() != ui::IDOK) return;
    working_.push_back(std::move(point));
    selected_ = static_cast<int>(working_.size()) - 1;
    RebuildList();
}

void CBreakPointsDialog::Delete()
{
    if (selected_ < 0 || selected_ >= static_cast<int>(working_.size())) return;
    working_.erase(working_.begin() + selected_);
    // The row above is selected next: deleting row 2 selects row 1, deleting row 0 leaves none
    // selected. The controls are not stored, as they belong to the deleted breakpoint.
    selected_ -= 1;
    RebuildList();
}

void CBreakPointsDialog::EditCondition()
{
    if (selected_ < 0 || selected_ >= static_cast<int>(working_.size())) return;
    StoreControls();
    // The condition dialog gets the working copy itself. Number and order stay the same, so new
    // texts suffice afterwards.
    CConditionDialog dialog(model_, working_[static_cast<std::size_t>(selected_)].get(), this);
    if (dialog.DoModal() == ui::IDOK) RefreshTexts();
}

void CBreakPointsDialog::Import()
{
    ui::CFileDialog chooser(true, "exp", "", ui::OFN_HIDEREADONLY | ui::OFN_FILEMUSTEXIST,
                            "Experiment Files (*.exp)|*.exp|All Files (*.*)|*.*||");
    if (chooser.DoModal() != ui::IDOK) return;
    // The file is loaded into the model and the copies are then taken anew, replacing the present
    // ones with their edits.
    LoadExperimentFile(*model_, chooser.GetPathName(), ExperimentBreakPoints);
    working_ = model_->BreakPoints().Copy();
    selected_ = working_.empty() ? -1 : 0;
    RebuildList();
}

void CBreakPointsDialog::OnOK()
{
    StoreControls();
    model_->BreakPoints().Replace(std::move(working_));
    // What Replace leaves in the vector is not relied on; emptied, it makes the range check in
    // StoreControls refuse any later call.
    working_.clear();
    EndDialog(ui::IDOK);
}

void ShowBreakPointsDialog(int index)
{
    Model* model = ModelFromIndex(index);
    if (!model) return;
    // Null means the model is running. Otherwise the lock is held through the modal dialog and
    // must be given back below, whether it ended in OK or Cancel.
    platform::SingleLock* lock = model->LockIfIdle();
    if (!lock) {
        PostLogError("Simulation Still running: Stop simulation first.");
        return;
    }
    CBreakPointsDialog dialog(model);
    if (dialog.DoModal() == ui::IDOK) model->SetExperimentChanged(1);
    UnlockSimulation(lock);
}
