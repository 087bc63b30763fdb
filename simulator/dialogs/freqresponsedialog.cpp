// The frequency-response settings dialog and its export.
#include "simulator/dialogs/freqresponsedialog.h"

#include <cstdio>

#include "platform/messagebox.h"
#include "platform/simulationlock.h"
#include "platform/ui/bitmaps.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/uidefs.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/modelvariablechooser.h"
#include "simulator/linearisation/linearizationinfo.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/model/variable.h"

using ui::ControlKind;
using D = CFreqResponseDialog;

namespace {

constexpr int kStatic = -1;
// Upper bound for the tolerance checks, so large that in practice only negative input is refused.
constexpr double kLargest = 1e308;

// Only the first name counts in this dialog: a response is one input and one output, even though a
// record can hold lists of names.
std::string FirstOr(const std::vector<std::string>& names, const char* none)
{
    return names.empty() ? none : names.front();
}

// A record without names is listed as "Input? -> Output?".
std::string ResponseLine(const LinearizationInfo& record)
{
    return FirstOr(record.Inputs(), "Input?") + " -> " + FirstOr(record.Outputs(), "Output?");
}

// Two missing names count as equal. AddResponse() uses this to find duplicates and
// GiveBackRecords() to match records, so a change here affects both.
bool SameCombination(const LinearizationInfo& a, const LinearizationInfo& b)
{
    return FirstOr(a.Inputs(), "") == FirstOr(b.Inputs(), "") && FirstOr(a.Outputs(), "") == FirstOr(b.Outputs(), "");
}

// A probe as listed: the name, and for an element "[row]" of a column
// vector or "[row,col]" of another matrix (1-based).
std::string ProbeText(const Variable& probe)
{
    std::string text = probe.GetName();
    if (!probe.isElementEntry) return text;
    char suffix[48];
    // The model counts from 0 and the list from 1: row 2 of a column vector x is shown as "x[3]",
    // and row 0, column 2 of a matrix A as "A[1,3]".
    if (probe.cols == 1)
        std::snprintf(suffix, sizeof suffix, "[%d]", probe.elementRow + 1);
    else
        std::snprintf(suffix, sizeof suffix, "[%d,%d]", probe.elementRow + 1, probe.elementCol + 1);
    return text + suffix;
}

// Gives -1 for a missing list as well as for no selection, so callers need just one test.
int Selected(const ui::CListCtrl* list) { return list ? list->GetNextItem(-1, ui::LVNI_SELECTED) : -1; }

// Rows outside the list, including -1, are ignored, so callers can pass the result of a failed
// search. An existing selection is then left as it is.
void Select(ui::CListCtrl* list, int row)
{
    if (!list || row < 0 || row >= list->GetItemCount()) return;
    list->SetItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    list->EnsureVisible(row);
}

// Returns false in every case so that Save() can show the message and fail in one statement.
bool Refuse(const char* text)
{
    platform::MessageBox(text, "Error", platform::MB_OK | platform::MB_ICONERROR);
    return false;
}

}  // namespace

// The model is kept as an index and looked up again by each method that needs it, since the lookup
// can come back null. The handlers set here either save the current record first or work on the
// probe lists.
CFreqResponseDialog::CFreqResponseDialog(int model, ui::CWnd* parent) : ui::CDialog(248, parent), model_(model)
{
    SetCaption("Frequency Response Settings");
    SetIcon(232);
    SetSize(420, 291);
    const std::uint32_t listStyle = ui::LVS_REPORT | ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS | ui::WS_TABSTOP;
    Declare(ControlKind::ListView, kInputsId, "", {8, 8, 204, 100}, listStyle);
    Declare(ControlKind::ListView, kOutputsId, "", {212, 8, 408, 100}, listStyle);
    Declare(ControlKind::PushButton, kAddInputId, "Add &Input Probe", {8, 104, 104, 118}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kDeleteInputId, "Delete I&nput Probe", {108, 104, 204, 118}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kAddOutputId, "Add &Output Probe", {212, 104, 308, 118}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kDeleteOutputId, "Delete O&utput Probe", {312, 104, 408, 118},
            ui::WS_TABSTOP);
    Declare(ControlKind::Static, kStatic, "Selected Combination:", {8, 126, 90, 136});
    Declare(ControlKind::Static, kCombinationId, "No Selection", {92, 126, 300, 136});
    Declare(ControlKind::PushButton, kAddResponseId, "&Add Frequency Response", {304, 124, 408, 138},
            ui::WS_TABSTOP);
    Declare(ControlKind::Static, kStatic, "Frequency Responses", {8, 142, 150, 152});
    Declare(ControlKind::ListBox, kResponsesId, "", {8, 154, 150, 262}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kDeleteResponseId, "&Delete Response", {8, 270, 100, 284}, ui::WS_TABSTOP);
    Declare(ControlKind::GroupBox, kStatic, "Linearization Type", {156, 142, 280, 170});
    Declare(ControlKind::RadioButton, kSymbolicId, "&Symbolic", {162, 154, 216, 164}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kNumericId, "&Numeric", {218, 154, 276, 164});
    Declare(ControlKind::RadioButton, kAtStartId, "&At start of simulation", {156, 174, 280, 184},
            ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kAtCurrentTimeId, "&At current time", {156, 186, 280, 196});
    Declare(ControlKind::Static, kAbsToleranceLabelId, "Absolute Tolerance:", {156, 202, 230, 212});
    Declare(ControlKind::Edit, kAbsToleranceId, "", {232, 200, 280, 212}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::Static, kRelToleranceLabelId, "Relative Tolerance:", {156, 218, 230, 228});
    Declare(ControlKind::Edit, kRelToleranceId, "", {232, 216, 280, 228}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kUseAbsTolId, "Use Abs.Tol. only if necessary", {156, 234, 280, 244},
            ui::WS_TABSTOP);
    Declare(ControlKind::GroupBox, kStatic, "Output", {286, 142, 408, 176});
    Declare(ControlKind::RadioButton, kInEditorId, "In Linear System Editor", {292, 152, 404, 162},
            ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kAsBodeId, "As Bode Response", {292, 164, 404, 174});
    Declare(ControlKind::GroupBox, kStatic, "Frequency Range", {286, 180, 408, 262});
    Declare(ControlKind::CheckBox, kAutoRangeId, "Auto Range", {292, 190, 404, 200}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kHzId, "Hz", {292, 204, 340, 214}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kRadPerSecId, "rad/s", {344, 204, 404, 214});
    Declare(ControlKind::Static, kMinLabelId, "Min:", {292, 222, 316, 232});
    Declare(ControlKind::Edit, kMinId, "", {318, 220, 404, 232}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::Static, kMaxLabelId, "Max:", {292, 240, 316, 250});
    Declare(ControlKind::Edit, kMaxId, "", {318, 238, 404, 250}, ui::WS_TABSTOP);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {300, 270, 350, 284}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {356, 270, 406, 284}, ui::WS_TABSTOP);

    for (int id : {kInputsId, kOutputsId})
        OnNotify(id, ui::NM_CLICK, [this, id](ui::NMHDR& header) -> ui::LRESULT {
            // A click beside the text of a row hits no item; the row is meant.
            const auto& click = reinterpret_cast<const ui::NMITEMACTIVATE&>(header);
            if (click.iItem < 0) {
                auto* list = Control<ui::CListCtrl>(id);
                // Tests the left edge at the height of the click, which lies in the first column
                // of the row. Below the last row nothing is hit and Select() ignores the result.
                ui::LVHITTESTINFO at;
                at.pt = {0, click.ptAction.y};
                Select(list, list->SubItemHitTest(at));
            }
            Refresh();
            return 0;
        });
    OnCommand(kResponsesId, ui::LBN_SELCHANGE, [this] {
        // The list box already shows the new row while current_ still names the old record. Save()
        // therefore stores the edits into the old one, and if it refuses, the list box is set back
        // to match current_.
        const int chosen = Control<ui::CListBox>(kResponsesId)->GetCurSel();
        if (!Save()) {
            Control<ui::CListBox>(kResponsesId)->SetCurSel(current_);
            return;
        }
        SelectRecord(chosen);
    });
    for (int id : {kSymbolicId, kNumericId, kAtStartId, kAtCurrentTimeId, kUseAbsTolId, kInEditorId, kAsBodeId,
                   kAutoRangeId, kHzId, kRadPerSecId})
        OnCommand(id, ui::BN_CLICKED, [this] {
            // Save() has to come first, because Refresh() loads the fields from the record and
            // would undo the click. After a refusal the controls stay as the user left them.
            if (Save()) Refresh();
        });
    OnCommand(kAddResponseId, ui::BN_CLICKED, [this] { AddResponse(); });
    OnCommand(kDeleteResponseId, ui::BN_CLICKED, [this] { DeleteResponse(); });
    OnCommand(kAddInputId, ui::BN_CLICKED, [this] { AddProbe(true); });
    OnCommand(kAddOutputId, ui::BN_CLICKED, [this] { AddProbe(false); });
    OnCommand(kDeleteInputId, ui::BN_CLICKED, [this] { DeleteProbe(true); });
    OnCommand(kDeleteOutputId, ui::BN_CLICKED, [this] { DeleteProbe(false); });
}

// working_ owns its records through unique_ptr, and deleting them needs the complete
// LinearizationInfo type, which is included here.
CFreqResponseDialog::~CFreqResponseDialog() = default;

// Copies the model's records into working_ and edits only the copies, so Cancel leaves the records
// alone. Probes are different: AddProbe() and DeleteProbe() change the model at once, and Cancel
// does not take that back.
bool CFreqResponseDialog::OnInitDialog()
{
    working_.clear();
    for (LinearizationInfo* record : LinearizationInfosOfModel(model_)) {
        auto copy = std::make_unique<LinearizationInfo>(model_);
        copy->CopySettings(*record);
        working_.push_back(std::move(copy));
    }
    // One output choice serves all records and is taken from the first. The condition is (empty or
    // linear system), so a model without records starts with the editor choice, 0.
    outputRadio_ = working_.empty() || working_.front()->data.outputAsLinearSystem ? 0 : 1;
    ui::CDialog::OnInitDialog();
    ModifyStyleEx(0, ui::WS_EX_TOPMOST);
    Control<ui::CListCtrl>(kInputsId)->InsertColumn(0, "Input Probes", ui::LVCFMT_LEFT, 200);
    Control<ui::CListCtrl>(kOutputsId)->InsertColumn(0, "Output Probes", ui::LVCFMT_LEFT, 200);
    // Image 0 marks inputs, image 1 outputs.
    if (!probeImages_.IsCreated()) probeImages_.Create(ui::IDB_PROBES, 16, ui::RGB(255, 255, 255));
    for (int id : {kInputsId, kOutputsId}) Control<ui::CListCtrl>(id)->SetImageList(&probeImages_, ui::LVSIL_SMALL);
    FillProbes(0, 0);
    auto* responses = Control<ui::CListBox>(kResponsesId);
    for (const auto& record : working_) responses->AddString(ResponseLine(*record));
    // Row i of the list box stands for working_[i], and the two must stay in step from here on.
    // This call also runs Refresh(), which sets the state of the probe buttons even if there is no
    // record.
    SelectRecord(working_.empty() ? -1 : 0);
    return true;
}

// Empties and refills both lists; a selection of -1 leaves that list without one. Rows must keep
// the order of the model's list, without sorting or skipping, because DeleteProbe() uses the row
// as an index into it.
void CFreqResponseDialog::FillProbes(int inputSelection, int outputSelection)
{
    Model* model = ModelFromIndex(model_);
    for (const bool input : {true, false}) {
        auto* list = Control<ui::CListCtrl>(input ? kInputsId : kOutputsId);
        list->DeleteAllItems();
        if (!model) continue;
        // Selection list 2 holds the input probes and 3 the output probes; DeleteProbe() uses the
        // same numbers.
        const std::vector<Variable*>* probes = model->SelectionList(input ? 2 : 3);
        if (!probes) continue;
        for (const Variable* probe : *probes)
            list->InsertItem(list->GetItemCount(), ProbeText(*probe), input ? 0 : 1);
        Select(list, input ? inputSelection : outputSelection);
    }
}

// Returns the text as listed, including an element suffix such as "[2,3]", and this text becomes
// the name in a new response. No selection gives an empty string.
std::string CFreqResponseDialog::SelectedProbe(int listId) const
{
    const auto* list = Control<ui::CListCtrl>(listId);
    const int row = Selected(list);
    return row < 0 ? std::string() : list->GetItemText(row, 0);
}

// Brings buttons, fields and enabled states in line with the selected probes and the current
// record. Values typed but not saved are overwritten by those of the record, so a caller that must
// keep them calls Save() first.
void CFreqResponseDialog::Refresh()
{
    auto* inputs = Control<ui::CListCtrl>(kInputsId);
    auto* outputs = Control<ui::CListCtrl>(kOutputsId);
    const int input = Selected(inputs), output = Selected(outputs);
    // Selecting the same row again also gives it the focus and scrolls it into view; -1 does
    // nothing.
    Select(inputs, input);
    Select(outputs, output);
    GetDlgItem(kDeleteInputId)->EnableWindow(input >= 0);
    GetDlgItem(kDeleteOutputId)->EnableWindow(output >= 0);
    const bool both = input >= 0 && output >= 0;
    SetDlgItemText(kCombinationId, both ? SelectedProbe(kInputsId) + " -> " + SelectedProbe(kOutputsId)
                                        : "No Combination Selected");
    GetDlgItem(kAddResponseId)->EnableWindow(both);

    const bool shown = current_ >= 0;
    if (shown) {
        // Radio buttons count from 0 while the record holds flags, so atStart and frequencyInHz
        // are turned round: a flag of 1 is button 0. Save() does the reverse, and both must change
        // together. The output choice is not loaded, as it belongs to all records.
        const LinearizationInfoData& d = working_[current_]->data;
        typeRadio_ = d.numeric ? 1 : 0;
        timeRadio_ = d.atStart ? 0 : 1;
        absTolerance_ = d.absoluteTolerance;
        relTolerance_ = d.relativeTolerance;
        useAbsTol_ = d.useAbsTolIfNecessary;
        autoRange_ = d.autoFrequencyRange;
        unitRadio_ = d.frequencyInHz ? 0 : 1;
        min_ = d.freqRangeMin;
        max_ = d.freqRangeMax;
        UpdateData(false);
    }
    // Tolerances can be edited only for numeric linearization.
    const bool tolerances = shown && typeRadio_ == 1;
    for (int id : {kSymbolicId, kNumericId}) GetDlgItem(id)->EnableWindow(shown);
    for (int id : {kAbsToleranceLabelId, kAbsToleranceId, kRelToleranceLabelId, kRelToleranceId})
        GetDlgItem(id)->EnableWindow(tolerances);
    const bool range = shown && !autoRange_;
    for (int id : {kMinLabelId, kMinId, kMaxLabelId, kMaxId}) GetDlgItem(id)->EnableWindow(range);
}

// Moves the controls into the current record. It returns false, after a message for a bad range,
// if the input cannot be used; callers then must not switch records or close. Without a current
// record there is nothing to store and it succeeds.
bool CFreqResponseDialog::Save()
{
    if (!UpdateData(true)) return false;
    if (current_ < 0) return true;
    LinearizationInfoData& d = working_[current_]->data;
    d.numeric = typeRadio_ == 1 ? 1 : 0;
    d.absoluteTolerance = absTolerance_;
    d.relativeTolerance = relTolerance_;
    d.atStart = timeRadio_ == 0 ? 1 : 0;
    d.useAbsTolIfNecessary = useAbsTol_;
    // Checked only when the range is set by hand; with auto range on, the two limits are stored as
    // they stand. The negated comparisons also refuse a NaN. A range from 0.1 to 100 passes, one
    // from 10 to 10 does not.
    if (!autoRange_) {
        if (!(min_ > 0)) return Refuse("Minimum Frequency Range Must Be Positive");
        if (!(max_ > 0)) return Refuse("Maximum Frequency Range Must Be Positive");
        if (!(min_ < max_)) return Refuse("Minimum Frequency Range Must Be Smaller Than Maximum Frequency Range");
    }
    d.autoFrequencyRange = autoRange_;
    d.freqRangeMin = min_;
    d.freqRangeMax = max_;
    d.frequencyInHz = unitRadio_ == 0 ? 1 : 0;
    // Written to every record, so that whichever one comes first at the next opening gives the
    // same choice.
    for (auto& record : working_) record->data.outputAsLinearSystem = outputRadio_ == 0 ? 1 : 0;
    return true;
}

// An index outside working_ becomes -1, which clears the list box selection and makes Refresh()
// disable the record's controls. It does not save, so callers that leave a record with edits call
// Save() before.
void CFreqResponseDialog::SelectRecord(int index)
{
    current_ = index >= 0 && index < static_cast<int>(working_.size()) ? index : -1;
    Control<ui::CListBox>(kResponsesId)->SetCurSel(current_);
    Refresh();
}

// Adds a record for the two selected probes, or goes to the existing one if the combination is
// already there.
void CFreqResponseDialog::AddResponse()
{
    const auto warn = [](const char* text) {
        platform::MessageBox(text, "Warning", platform::MB_OK | platform::MB_ICONWARNING);
    };
    const auto* inputs = Control<ui::CListCtrl>(kInputsId);
    const auto* outputs = Control<ui::CListCtrl>(kOutputsId);
    if (Selected(inputs) < 0)
        return warn(inputs->GetItemCount() == 0 ? "There are no Input Probes available" : "No Input Probe is selected");
    if (Selected(outputs) < 0)
        return warn(outputs->GetItemCount() == 0 ? "There are no Output Probes available"
                                                 : "No Output Probe is selected");
    // Built as a full record so that SameCombination() can compare it with the others. It is
    // dropped again if a match is found.
    auto wanted = std::make_unique<LinearizationInfo>(model_);
    wanted->AddInput(SelectedProbe(kInputsId));
    wanted->AddOutput(SelectedProbe(kOutputsId));
    int target = -1;
    for (std::size_t i = 0; i < working_.size() && target < 0; ++i)
        if (SameCombination(*working_[i], *wanted)) target = static_cast<int>(i);
    if (target < 0) {
        // The text has to be made before the record is moved into working_, since wanted is null
        // afterwards. Both the list box and working_ grow at the end, which keeps their indices
        // equal.
        Control<ui::CListBox>(kResponsesId)->AddString(ResponseLine(*wanted));
        working_.push_back(std::move(wanted));
        target = static_cast<int>(working_.size()) - 1;
    } else {
        warn("This combination is already present");
    }
    // current_ still names the previous record here, so its edits are stored before the switch. If
    // they are refused, the new record stays in the list but is not selected.
    if (Save()) SelectRecord(target);
}

// Removes the current record without saving its edits. The next record moves up into its place and
// is selected: of three records, deleting index 1 selects index 1 again, deleting index 2 selects
// index 1, and deleting the only one gives -1.
void CFreqResponseDialog::DeleteResponse()
{
    if (current_ < 0) return;
    working_.erase(working_.begin() + current_);
    Control<ui::CListBox>(kResponsesId)->DeleteString(current_);
    const int count = static_cast<int>(working_.size());
    SelectRecord(current_ < count ? current_ : count - 1);
}

// Offers the selected probe as the starting point of the chooser. Nothing happens without a model
// or chooser, or if no name is chosen.
void CFreqResponseDialog::AddProbe(bool input)
{
    Model* model = ModelFromIndex(model_);
    std::string chosen;
    if (!model || !chooseVariable || !chooseVariable(SelectedProbe(input ? kInputsId : kOutputsId), chosen) ||
        chosen.empty())
        return;
    if (input)
        model->AddInputProbeByName(chosen.c_str());
    else
        model->AddOutputProbeByName(chosen.c_str());
    // Has to be read before FillProbes(), which empties both lists and so loses the selection.
    const int other = Selected(Control<ui::CListCtrl>(input ? kOutputsId : kInputsId));
    FillProbes(input ? -1 : other, input ? other : -1);
    // A whole matrix comes in as its elements: the first one is selected.
    auto* list = Control<ui::CListCtrl>(input ? kInputsId : kOutputsId);
    // An exact match wins; otherwise the first row that starts with the name and a bracket is
    // taken. The bracket matters: "A" finds "A[1,1]" but not "AB[1,1]". If no row fits, the row
    // stays -1 and nothing is selected.
    int row = list->FindItem(chosen);
    for (int i = 0; row < 0 && i < list->GetItemCount(); ++i)
        if (list->GetItemText(i, 0).rfind(chosen + "[", 0) == 0) row = i;
    Select(list, row);
    Refresh();
}

// Deletes the selected probe from the model itself. Responses that name the probe keep that name
// in working_.
void CFreqResponseDialog::DeleteProbe(bool input)
{
    Model* model = ModelFromIndex(model_);
    auto* list = Control<ui::CListCtrl>(input ? kInputsId : kOutputsId);
    const int row = Selected(list);
    if (!model || row < 0) return;
    {
        // The list shows the probes in the model's order, so the row names
        // the entry.
        platform::SingleLock lock(GlobalSimulationMutex());
        // If this fails, the probe stays and the dialog is unchanged. The lock object lives only
        // to the end of this block, so the lists are filled again after it is gone.
        if (!model->TryLockIdle(lock)) return;
        std::vector<Variable*>* probes = model->SelectionList(input ? 2 : 3);
        // The model's list is fetched under the lock and may differ from what the control shows,
        // so the row is checked against its present size.
        if (!probes || row >= static_cast<int>(probes->size())) return;
        // The list holds plain pointers, so the variable has to be deleted before its entry is
        // erased.
        delete (*probes)[row];
        probes->erase(probes->begin() + row);
    }
    const int other = Selected(Control<ui::CListCtrl>(input ? kOutputsId : kInputsId));
    FillProbes(input ? -1 : other, input ? other : -1);
    // Selects the probe that moved into the gap, or the new last one: after deleting row 3 of four
    // rows, row 2 is selected. An empty list gives -1 and no selection.
    const int count = list->GetItemCount();
    Select(list, row < count ? row : count - 1);
    Refresh();
}

// A refused Save() keeps the dialog open with the model's records unchanged.
void CFreqResponseDialog::OnOK()
{
    if (!Save()) return;
    GiveBackRecords();
    ui::CDialog::OnOK();
}

// Working records go back into the model's records of the same combination
// first, then into unused ones in order (so handles are kept where
// possible), then into new records; model records left over are deleted.
void CFreqResponseDialog::GiveBackRecords()
{
    // Example: the model has records for A, B and C, and working_ holds C and D. C keeps its own
    // record, D takes over the record of A, and the record of B is deleted.
    std::vector<LinearizationInfo*> existing = LinearizationInfosOfModel(model_);
    std::vector<bool> used(existing.size(), false);
    std::vector<LinearizationInfo*> targets(working_.size(), nullptr);
    // This pass must finish before unused records are handed out, or a new combination could take
    // the record that a later one matches. The used flags keep two working records from sharing a
    // target.
    for (std::size_t w = 0; w < working_.size(); ++w)
        for (std::size_t m = 0; m < existing.size() && !targets[w]; ++m)
            if (!used[m] && SameCombination(*working_[w], *existing[m])) {
                used[m] = true;
                targets[w] = existing[m];
            }
    // Never has to move back, because every record before it is already used.
    std::size_t next = 0;
    for (std::size_t w = 0; w < working_.size(); ++w) {
        if (targets[w]) continue;
        while (next < existing.size() && used[next]) ++next;
        if (next < existing.size()) {
            used[next] = true;
            targets[w] = existing[next];
        } else {
            targets[w] = CreateLinearizationInfo(model_);
        }
    }
    // Copying waits until all targets are chosen, since the matching above compares the names the
    // model's records had before. A target can be null if no record could be created, and is then
    // skipped.
    for (std::size_t w = 0; w < working_.size(); ++w)
        if (targets[w]) targets[w]->CopySettings(*working_[w]);
    // Only records found at the start are looked at, so those newly created above are not deleted.
    for (std::size_t m = 0; m < existing.size(); ++m)
        if (!used[m]) DeleteLinearizationInfo(existing[m]->data.handle);
    working_.clear();
}

// Each DDV check follows the DDX call of its own field, as it reports on the control exchanged
// last. The frequency limits have no check here because their rules depend on auto range; Save()
// applies them.
void CFreqResponseDialog::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Radio(dx, kSymbolicId, typeRadio_);
    ui::DDX_Radio(dx, kAtStartId, timeRadio_);
    ui::DDX_Text(dx, kAbsToleranceId, absTolerance_);
    ui::DDV_MinMaxDouble(dx, absTolerance_, 0, kLargest);
    ui::DDX_Text(dx, kRelToleranceId, relTolerance_);
    ui::DDV_MinMaxDouble(dx, relTolerance_, 0, kLargest);
    ui::DDX_Check(dx, kUseAbsTolId, useAbsTol_);
    ui::DDX_Radio(dx, kInEditorId, outputRadio_);
    ui::DDX_Check(dx, kAutoRangeId, autoRange_);
    ui::DDX_Radio(dx, kHzId, unitRadio_);
    ui::DDX_Text(dx, kMinId, min_);
    ui::DDX_Text(dx, kMaxId, max_);
}

// Returns 0 if the index names no model, and 1 once the dialog has been shown, whether it was
// closed with OK or Cancel.
KVX_SIMULATOR_API int FrequencyResponsePlotDialog(int model)
{
    return GuardedExport(0, [&]() -> int {
        if (!ModelFromIndex(model)) return 0;
        CFreqResponseDialog dialog(model);
        // Must be set before DoModal(), since AddProbe() does nothing without a chooser.
        dialog.chooseVariable = ModelVariableChooser(model);
        dialog.DoModal();
        return 1;
    });
}
