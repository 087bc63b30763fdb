/*
 * Lets the user edit the ordered variable lists and the options of a data-file manager on two tabs
 * that share one area of the window. While the dialog is open the two list controls hold the
 * edited names, and the options and file names pass between members and controls through
 * UpdateData. Opening loads both from the manager, and Save carries both back. Handlers that
 * change a list or a selection end in Refresh, which works out the enabled buttons anew from the
 * controls. ExportDataDialog runs all this with the model locked.
 */
#include "simulator/dialogs/exportdatadialog.h"

#include <memory>

#include "platform/help.h"
#include "platform/messagebox.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/tabctrl.h"
#include "platform/ui/uidefs.h"
#include "simulator/app/messagelog.h"
#include "simulator/datafiles/datafileheader.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/datafiles/datafilepath.h"
#include "simulator/dialogs/getnamedialog.h"
#include "simulator/dialogs/modelvariablechooser.h"
#include "simulator/matlab/matlablink.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"

using ui::ControlKind;

namespace {

constexpr int kStatic = -1;
// The controls of one tab lie over those of the other, both file edits at {10, 22, 240, 34} for
// example, so a control that belongs to one tab must be in its array or it stays visible on both.
// Up, Down, Plot Variables and the preview button are in neither because they serve both tabs.
constexpr int kWritingControls[] = {CExportDataDialog::kWriteFileId,  CExportDataDialog::kBrowseWriteId,
                                    CExportDataDialog::kWriteTextId,  CExportDataDialog::kWriteBinaryId,
                                    CExportDataDialog::kDoWriteId,    CExportDataDialog::kWriteHeaderId,
                                    CExportDataDialog::kWriteListId,  CExportDataDialog::kAddId,
                                    CExportDataDialog::kDeleteId,     CExportDataDialog::kWriteNowId,
                                    CExportDataDialog::kMatlabId};
constexpr int kReadingControls[] = {CExportDataDialog::kReadFileId,  CExportDataDialog::kBrowseReadId,
                                    CExportDataDialog::kReadTextId,  CExportDataDialog::kReadBinaryId,
                                    CExportDataDialog::kReadHeaderId, CExportDataDialog::kReadListId,
                                    CExportDataDialog::kMatchId,     CExportDataDialog::kReadNowId};

}  // namespace

CExportDataDialog::CExportDataDialog(Model& model, DataFileManager& files, ui::CWnd* parent)
    : ui::CDialog(143, parent), model_(model), files_(files)
{
    SetCaption("Export and Import Variables");
    SetSize(300, 226);
    Declare(ControlKind::Tab, kTabId, "", {4, 4, 296, 190});
    // Writing.
    Declare(ControlKind::Edit, kWriteFileId, "", {10, 22, 240, 34}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kBrowseWriteId, "Brow&se", {244, 21, 290, 35}, ui::WS_TABSTOP);
    // WS_GROUP opens the radio group and the check box after Binary opens the next, so the group
    // is exactly Text and Binary. DDX_Radio then yields 0 for Text and 1 for Binary; declaring
    // another radio button between them would shift those numbers.
    Declare(ControlKind::RadioButton, kWriteTextId, "&Text", {10, 40, 60, 50}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kWriteBinaryId, "&Binary", {62, 40, 120, 50});
    Declare(ControlKind::CheckBox, kDoWriteId, "Write During &Simulation", {124, 40, 230, 50},
            ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kWriteHeaderId, "Write Header", {232, 40, 290, 50}, ui::WS_TABSTOP);
    Declare(ControlKind::ListBox, kWriteListId, "", {10, 56, 200, 184}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kAddId, "&Add Variable", {206, 56, 290, 70}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kDeleteId, "&Delete", {206, 74, 290, 88}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kWriteNowId, "&Write Now", {206, 146, 290, 160}, ui::WS_TABSTOP);
    // Named, as the variable chooser's button that sends to the same place.
    Declare(ControlKind::PushButton, kMatlabId, "Matlab", {206, 164, 240, 184}, ui::WS_TABSTOP);
    // Reading.
    Declare(ControlKind::Edit, kReadFileId, "", {10, 22, 240, 34}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kBrowseReadId, "B&rowse", {244, 21, 290, 35}, ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kReadTextId, "&Text", {10, 40, 60, 50}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kReadBinaryId, "&Binary", {62, 40, 120, 50});
    Declare(ControlKind::CheckBox, kReadHeaderId, "&Read Header", {124, 40, 230, 50}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::ListView, kReadListId, "", {10, 56, 200, 184},
            ui::LVS_REPORT | ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kMatchId, "&Match Variable", {206, 56, 290, 70}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kReadNowId, "&Read Now", {206, 146, 290, 160}, ui::WS_TABSTOP);
    // Both.
    Declare(ControlKind::PushButton, kUpId, "&Up", {206, 92, 246, 106}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kDownId, "Dow&n", {250, 92, 290, 106}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kPlotVariablesId, "&Plot Variables", {206, 110, 290, 124}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kPreviewId, "Read Header", {206, 128, 290, 142}, ui::WS_TABSTOP);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {130, 206, 180, 220}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {185, 206, 235, 220}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "&Help", {240, 206, 290, 220}, ui::WS_TABSTOP);

    OnNotify(kTabId, ui::TCN_SELCHANGE, [this](ui::NMHDR&) -> ui::LRESULT {
        ShowTab();
        Refresh();
        return 0;
    });
    OnNotify(kReadListId, ui::NM_CLICK, [this](ui::NMHDR&) -> ui::LRESULT {
        Refresh();
        return 0;
    });
    OnCommand(kWriteListId, ui::LBN_SELCHANGE, [this] { Refresh(); });
    OnCommand(kDoWriteId, ui::BN_CLICKED, [this] { Refresh(); });
    OnCommand(kAddId, ui::BN_CLICKED, [this] { AddVariable(); });
    OnCommand(kDeleteId, ui::BN_CLICKED, [this] { DeleteVariable(); });
    OnCommand(kUpId, ui::BN_CLICKED, [this] { Move(-1); });
    OnCommand(kDownId, ui::BN_CLICKED, [this] { Move(1); });
    OnCommand(kMatchId, ui::BN_CLICKED, [this] { MatchVariable(); });
    OnCommand(kPlotVariablesId, ui::BN_CLICKED, [this] { PlotVariables(); });
    // The export works from the manager and not from the controls, so the edits are saved first.
    // They stay in the manager even if the dialog is cancelled afterwards. Read Now follows the
    // same order.
    OnCommand(kWriteNowId, ui::BN_CLICKED, [this] {
        Save();
        files_.ExportRecordedData();
        Refresh();
    });
    OnCommand(kReadNowId, ui::BN_CLICKED, [this] {
        Save();
        files_.ReadDataFile();
        Refresh();
    });
    OnCommand(kBrowseWriteId, ui::BN_CLICKED, [this] { Browse(kWriteFileId); });
    OnCommand(kBrowseReadId, ui::BN_CLICKED, [this] { Browse(kReadFileId); });
    OnCommand(kPreviewId, ui::BN_CLICKED, [this] {
        UpdateData(true);
        PreviewHeader();
    });
    OnCommand(kMatlabId, ui::BN_CLICKED, [this] { SendToMatlab(); });
    OnCommand(kHelpId, ui::BN_CLICKED,
              [] { platform::ShowHelpTopic("Simulator.chm", "Standard_Program_Features/DataFile.htm"); });
}

bool CExportDataDialog::OnInitDialog()
{
    readHeader_ = files_.readHeader;
    writeHeader_ = files_.writeHeader;
    // The manager keeps a text flag while the dialog keeps a radio index, so the sense is turned
    // round here (text true gives 0) and turned back in Save.
    readForm_ = files_.readAsText ? 0 : 1;
    writeForm_ = files_.writeAsText ? 0 : 1;
    doWrite_ = files_.doWrite;
    readFile_ = files_.readFileName;
    writeFile_ = files_.writeFileName;
    std::string experiment;
    // Only an empty write name is replaced by one derived from the experiment's file. The read
    // name is filled after it, from the write name, so with both empty and a named experiment both
    // edits show the same derived name; without an experiment file name both stay empty.
    if (writeFile_.empty() && model_.GetExperimentFileName(experiment) && !experiment.empty())
        writeFile_ = datafiles::DefaultWriteFileName(experiment);
    if (readFile_.empty()) readFile_ = writeFile_;
    // The members must be set before this call, since it shows them in the controls and no later
    // UpdateData(false) follows here. The tabs and lists are filled after it, when the controls
    // exist.
    ui::CDialog::OnInitDialog();
    ModifyStyleEx(0, ui::WS_EX_TOPMOST);
    auto* tabs = Control<ui::CTabCtrl>(kTabId);
    tabs->InsertItem(0, "Writing");
    tabs->InsertItem(1, "Reading");
    tabs->SetCurSel(0);
    auto* view = Control<ui::CListCtrl>(kReadListId);
    view->InsertColumn(0, "Column", ui::LVCFMT_LEFT, 50);
    view->InsertColumn(1, "Matching Variable", ui::LVCFMT_LEFT, 140);
    auto* list = Control<ui::CListBox>(kWriteListId);
    for (const std::string& name : files_.WriteColumnNames()) list->AddString(name);
    SetReadRows(files_.ReadColumnNames());
    // A first row is selected in both lists so that Delete, Match Variable and the move buttons
    // have something to act on at once. An empty list is left without a selection.
    if (list->GetCount() > 0) list->SetCurSel(0);
    if (view->GetItemCount() > 0) view->SetItemState(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    ShowTab();
    Refresh();
    return true;
}

// Carries values both ways, as UpdateData(true) reads the controls and UpdateData(false) writes
// them. The two lists are not covered, so neither call disturbs their rows.
void CExportDataDialog::DoDataExchange(ui::CDataExchange* dx)
{
    ui::DDX_Check(dx, kReadHeaderId, readHeader_);
    ui::DDX_Check(dx, kWriteHeaderId, writeHeader_);
    ui::DDX_Radio(dx, kReadTextId, readForm_);
    ui::DDX_Radio(dx, kWriteTextId, writeForm_);
    ui::DDX_Check(dx, kDoWriteId, doWrite_);
    ui::DDX_Text(dx, kReadFileId, readFile_);
    ui::DDX_Text(dx, kWriteFileId, writeFile_);
}

void CExportDataDialog::ShowTab()
{
    const bool writing = Control<ui::CTabCtrl>(kTabId)->GetCurSel() == 0;
    for (int id : kWritingControls) ShowDlgItem(id, writing);
    for (int id : kReadingControls) ShowDlgItem(id, !writing);
}

// Searching from -1 takes in the first row too. The result is -1 when nothing is selected, which
// callers test before using it as an index.
int CExportDataDialog::SelectedReadRow() const
{
    return Control<ui::CListCtrl>(kReadListId)->GetNextItem(-1, ui::LVNI_SELECTED);
}

// Replaces all rows. The first column is the position in the file counted from 1 and the second
// the variable it feeds, so the names "t", "x" give "1 t" and "2 x". The old selection goes with
// the old rows, so a caller that wants one sets it afterwards.
void CExportDataDialog::SetReadRows(const std::vector<std::string>& names)
{
    auto* view = Control<ui::CListCtrl>(kReadListId);
    view->DeleteAllItems();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int row = view->InsertItem(static_cast<int>(i), std::to_string(i + 1));
        view->SetItemText(row, 1, names[i]);
    }
}

// Depends only on the controls and the model's recorded runs, so it can be called after any
// change, in any order and repeatedly.
void CExportDataDialog::Refresh()
{
    const bool writing = Control<ui::CTabCtrl>(kTabId)->GetCurSel() == 0;
    auto* list = Control<ui::CListBox>(kWriteListId);
    const int sel = list->GetCurSel();
    EnableDlgItem(kDeleteId, sel >= 0);
    // Starts false for an empty list, so nothing can be written or sent without a variable.
    // Otherwise one name without a recorded run is enough to disable both buttons, and the loop
    // stops there: with three names and the second unrecorded, the third is not looked up.
    bool allRecorded = list->GetCount() > 0;
    for (int i = 0; i < list->GetCount() && allRecorded; ++i)
        allRecorded = model_.GetRecordedRun(list->GetText(i)) != nullptr;
    EnableDlgItem(kWriteNowId, allRecorded);
    EnableDlgItem(kMatlabId, allRecorded);
    const int row = SelectedReadRow();
    EnableDlgItem(kMatchId, row >= 0);
    // Up and Down act on the list of the visible tab. With 3 rows, row 0 allows only Down, row 2
    // only Up and row 1 both; -1 allows neither.
    const int selected = writing ? sel : row;
    const int count = writing ? list->GetCount() : Control<ui::CListCtrl>(kReadListId)->GetItemCount();
    EnableDlgItem(kUpId, selected > 0);
    EnableDlgItem(kDownId, selected >= 0 && selected < count - 1);
}

// Can run several times in one dialog, for Write Now, Read Now and OK, so the columns are cleared
// before the rows are added again. Row order becomes column order, and read rows with an empty
// name are passed on too, which keeps the later names at their positions.
void CExportDataDialog::Save()
{
    UpdateData(true);
    files_.ClearColumns();
    auto* list = Control<ui::CListBox>(kWriteListId);
    for (int i = 0; i < list->GetCount(); ++i) files_.AddWriteColumn(list->GetText(i));
    auto* view = Control<ui::CListCtrl>(kReadListId);
    for (int i = 0; i < view->GetItemCount(); ++i) files_.AddReadColumn(view->GetItemText(i, 1));
    files_.readHeader = readHeader_;
    files_.writeHeader = writeHeader_;
    files_.readAsText = readForm_ == 0;
    files_.writeAsText = writeForm_ == 0;
    files_.readFileName = readFile_;
    files_.writeFileName = writeFile_;
    files_.doWrite = doWrite_;
}

// Saving comes before the base call because that ends the dialog, and Save reads its controls.
void CExportDataDialog::OnOK()
{
    Save();
    ui::CDialog::OnOK();
}

void CExportDataDialog::AddVariable()
{
    if (!chooseVariable) return;
    auto* list = Control<ui::CListBox>(kWriteListId);
    const int sel = list->GetCurSel();
    std::string chosen;
    if (!chooseVariable(sel >= 0 ? list->GetText(sel) : std::string(), chosen) || chosen.empty()) return;
    // The new name goes in front of the selected one, or at the end (-1) when none is selected,
    // and becomes the selection. With a, b and b selected, adding c gives a, c, b; adding d next
    // gives a, d, c, b.
    const int at = list->InsertString(sel >= 0 ? sel : -1, chosen);
    list->SetCurSel(at);
    Refresh();
}

void CExportDataDialog::DeleteVariable()
{
    auto* list = Control<ui::CListBox>(kWriteListId);
    const int sel = list->GetCurSel();
    if (sel < 0) return;
    list->DeleteString(sel);
    // The selection stays at the same index, now the following name, unless the last row was
    // removed. Deleting row 2 of 3 leaves 2 rows, so row 1 is selected; deleting row 0 keeps 0.
    if (list->GetCount() > 0) list->SetCurSel(sel < list->GetCount() ? sel : sel - 1);
    Refresh();
}

void CExportDataDialog::Move(int direction)
{
    if (Control<ui::CTabCtrl>(kTabId)->GetCurSel() == 0) {
        auto* list = Control<ui::CListBox>(kWriteListId);
        const int sel = list->GetCurSel(), other = sel + direction;
        if (sel < 0 || other < 0 || other >= list->GetCount()) return;
        // The text is copied before its row is deleted. As the target is a neighbour, its index
        // needs no correction after the deletion: moving b down in a, b, c leaves a, c, and
        // inserting at 2 gives a, c, b.
        const std::string text = list->GetText(sel);
        list->DeleteString(sel);
        list->InsertString(other, text);
        list->SetCurSel(other);
    } else {
        auto* view = Control<ui::CListCtrl>(kReadListId);
        const int row = SelectedReadRow(), other = row + direction;
        if (row < 0 || other < 0 || other >= view->GetItemCount()) return;
        // Only the names are exchanged. The numbers in the first column stand for positions in the
        // file and must stay in order.
        const std::string a = view->GetItemText(row, 1), b = view->GetItemText(other, 1);
        view->SetItemText(row, 1, b);
        view->SetItemText(other, 1, a);
        // The selection follows the moved name, so repeated clicks carry the same variable
        // further.
        view->SetItemState(row, 0, ui::LVIS_SELECTED);
        view->SetItemState(other, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    }
    Refresh();
}

void CExportDataDialog::MatchVariable()
{
    const int row = SelectedReadRow();
    if (!chooseVariable || row < 0) return;
    auto* view = Control<ui::CListCtrl>(kReadListId);
    std::string chosen;
    if (!chooseVariable(view->GetItemText(row, 1), chosen) || chosen.empty()) return;
    view->SetItemText(row, 1, chosen);
    // The file's header names would otherwise replace the matched list.
    UpdateData(true);
    // The members were read from the controls just before, so writing them back changes the header
    // box alone and keeps file names and options edited in the meantime.
    readHeader_ = 0;
    UpdateData(false);
    Refresh();
}

// Replaces the visible tab's whole list with the names recorded by the plot manager. With no plot
// manager or nothing recorded it returns before touching the list, so row 0 exists when it is
// selected below.
void CExportDataDialog::PlotVariables()
{
    PlotManager* plots = model_.GetBoundPlotManager();
    VariableDataList* recorded = plots ? &plots->GetVariableDataList() : nullptr;
    if (!recorded || recorded->GetSize() == 0) return;
    std::vector<std::string> names;
    for (int i = 0; i < recorded->GetSize(); ++i) names.push_back(recorded->GetAt(i)->GetName());
    if (Control<ui::CTabCtrl>(kTabId)->GetCurSel() == 0) {
        auto* list = Control<ui::CListBox>(kWriteListId);
        list->ResetContent();
        for (const std::string& n : names) list->AddString(n);
        list->SetCurSel(0);
    } else {
        SetReadRows(names);
        Control<ui::CListCtrl>(kReadListId)->SetItemState(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    }
    Refresh();
}

void CExportDataDialog::Browse(int editId)
{
    // Reads the edits first, so the chooser starts from the name as typed and the later
    // UpdateData(false) does not undo other changes. Only a chosen read file is previewed, as its
    // columns fill the reading list.
    UpdateData(true);
    ui::CFileDialog chooser(true, "*.n", editId == kWriteFileId ? writeFile_ : readFile_,
                            ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                            "Korvex Data Files (*.n)|*.n|All Files (*.*)|*.*||");
    if (chooser.DoModal() != ui::IDOK) return;
    (editId == kWriteFileId ? writeFile_ : readFile_) = chooser.GetPathName();
    UpdateData(false);
    if (editId == kReadFileId) PreviewHeader();
}

// Callers must have brought readFile_ up to date with the edit. The rows are cleared before the
// file is looked at, so a file that gives no names leaves an empty list and not the columns of an
// earlier one.
void CExportDataDialog::PreviewHeader()
{
    datafiles::HeaderKind kind = datafiles::HeaderKind::None;
    std::vector<std::string> names;
    Control<ui::CListCtrl>(kReadListId)->DeleteAllItems();
    // The name as typed: no experiment-relative rule here.
    if (!datafiles::PreviewDataFileHeader(readFile_, kind, names) && names.empty()) {
        Refresh();
        return;
    }
    readHeader_ = kind != datafiles::HeaderKind::None;
    // A recognised header also decides the text or binary choice. Without one the header box is
    // cleared but the form stays as the user set it, since nothing was found to judge it by.
    if (kind != datafiles::HeaderKind::None) readForm_ = kind == datafiles::HeaderKind::Text ? 0 : 1;
    SetReadRows(names);
    UpdateData(false);
    Refresh();
}

// Sends the selected variable only, not the whole list. A run of 500 samples is passed with the
// dimensions 500 and 1. No selection or no recorded run ends it silently before a name is asked
// for.
void CExportDataDialog::SendToMatlab()
{
    auto* list = Control<ui::CListBox>(kWriteListId);
    const int sel = list->GetCurSel();
    const SampleArray* run = sel >= 0 ? model_.GetRecordedRun(list->GetText(sel)) : nullptr;
    if (!run) return;
    CGetNameDialog ask(this);
    ask.label = "Matlab variable name";
    if (ask.DoModal() != ui::IDOK) return;
    if (ask.name.empty()) {
        platform::MessageBox("No valid name", "Error", platform::MB_OK);
        return;
    }
    MatlabSendMatrix(ask.name.c_str(), run->GetData(), run->GetSize(), 1);
}

KVX_SIMULATOR_API void ExportDataDialog(int model)
{
    GuardedExport([&] {
        Model* m = ModelFromIndex(model);
        if (!m || !m->GetDataFiles()) return;
        // The lock is held for as long as the modal dialog is open and is released by
        // UnlockSimulation on every way out, exceptions included. A null lock means the model is
        // busy; the deleter is then not called. The dialog is declared later, so it is destroyed
        // while the lock is still held.
        std::unique_ptr<platform::SingleLock, void (*)(platform::SingleLock*)> lock(m->LockIfIdle(),
                                                                                   &UnlockSimulation);
        if (!lock) {
            PostLogError("Simulation Still running: Stop simulation first.");
            return;
        }
        CExportDataDialog dialog(*m, *m->GetDataFiles());
        dialog.chooseVariable = ModelVariableChooser(model);
        if (dialog.DoModal() == ui::IDOK) m->MarkExperimentChanged();
    });
}
