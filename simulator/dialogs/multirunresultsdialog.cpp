/*
 * Shows the stored outcome of a multiple run and lets the user sort it, send one run's parameter
 * values back, or save chosen columns as text. OnInitDialog copies the results and parameter
 * histories into rows_, indexed by run, and fills the table and the list box in the same column
 * order. Sorting only moves table items: each carries its run index as item data, which ties it to
 * rows_ and to the histories wherever it stands. Series turns a list-box entry back into its
 * history, so it relies on the result coming first and the parameters following in settings order.
 */
#include "simulator/dialogs/multirunresultsdialog.h"

#include <initializer_list>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "mycstring.h"
#include "platform/atomicfile.h"
#include "platform/cnumbers.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/listctrl.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/multirundialogsupport.h"
#include "simulator/dialogs/multirunwizardpage.h"
#include "simulator/multirun/multiplerun.h"

using ui::ControlKind;

namespace {

constexpr char kPlacement[] = "MultipleRunResultsDialog";
// Marks a cell without a recorded value. NaN compares false with every number, so the sort has to
// test for it explicitly.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// Works on the file name alone, so the folder of the experiment is dropped. "runs/motor.exp" gives
// "motor.dat", while "motor.EXP" keeps its ending and gives "motor.EXP.dat", because the
// comparison is case-sensitive.
std::string ProposedDataFileName(const std::string& experimentFile)
{
    std::string name = std::filesystem::path(experimentFile).filename().string();
    // At least five characters means something precedes the ending: a file called just ".exp"
    // keeps its name and becomes ".exp.dat".
    if (name.size() >= 5 && name.compare(name.size() - 4, 4, ".exp") == 0) name.resize(name.size() - 4);
    return name + ".dat";
}

CMultipleRunResultsDialog::CMultipleRunResultsDialog(CMultipleRun* run, ui::CWnd* parent)
    : ui::CDialog(144, parent), run_(run)
{
    SetCaption("Multiple Run Results");
    SetSize(320, 250);
    Declare(ControlKind::ListView, kTableId, "", {7, 6, 313, 136}, ui::LVS_REPORT | ui::LVS_SHOWSELALWAYS | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kSetValuesId, "&Set Values...", {7, 146, 75, 160}, ui::WS_TABSTOP);
    // The texts keep their sizes when the dialog is resized: each is made
    // as large as its lines need, the second one no wider than the space
    // from its button's left edge to the group's right edge.
    Declare(ControlKind::Static, kSetValuesTextId,
            "Push this button to export the selected parameter values to the Simulator.", {82, 146, 313, 166});
    Declare(ControlKind::GroupBox, kDataFileGroupId, "DataFile", {7, 172, 313, 228});
    Declare(ControlKind::ListBox, kColumnsId, "", {14, 188, 150, 224}, ui::LBS_MULTIPLESEL | ui::WS_TABSTOP);
    // Three lines above the button it explains.
    Declare(ControlKind::Static, kDataFileTextId, "Push this button to create a Datafile with the selected variables :",
            {210, 180, 310, 204});
    Declare(ControlKind::PushButton, kCreateDataFileId, "C&reate Datafile...", {230, 206, 306, 220}, ui::WS_TABSTOP);
    Declare(ControlKind::DefPushButton, ui::IDOK, "&Close", {200, 232, 250, 246}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "&Help", {260, 232, 310, 246}, ui::WS_TABSTOP);
    OnCommand(kSetValuesId, ui::BN_CLICKED, [this] { SetValues(); });
    OnCommand(kCreateDataFileId, ui::BN_CLICKED, [this] { CreateDataFile(); });
    OnCommand(kHelpId, ui::BN_CLICKED, [this] {
        if (run_) ShowMultipleRunHelp(*run_->settings);
    });
    OnNotify(kTableId, ui::LVN_COLUMNCLICK, [this](ui::NMHDR& header) -> ui::LRESULT {
        // For a column click the notification header is the first member of an NMLISTVIEW, which
        // makes the cast valid; iSubItem then holds the clicked column, 0 for Step.
        SortByColumn(reinterpret_cast<ui::NMLISTVIEW&>(header).iSubItem);
        return 0;
    });
    OnNotify(kTableId, ui::NM_CLICK, [this](ui::NMHDR&) -> ui::LRESULT {
        OnListClick();
        return 0;
    });
}

// Builds columns first, then rows, then the order and selection. With no run or no controls the
// dialog still opens, but empty and with rows_ left empty.
bool CMultipleRunResultsDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    SetIcon(150);
    auto* table = Control<ui::CListCtrl>(kTableId);
    auto* columns = Control<ui::CListBox>(kColumnsId);
    if (!table || !columns || !run_) return true;
    const CMultipleRunSettings& s = *run_->settings;
    table->InsertColumn(0, "Step", ui::LVCFMT_RIGHT, 50);
    // Decides the column layout for the whole life of the dialog: with a result, column 1 and list
    // entry 0 are the result and the parameters move up by one.
    resultColumn_ = s.resultVariable != nullptr;
    int column = 1;
    if (resultColumn_) {
        const std::string title = run_->GetResultName();
        table->InsertColumn(column++, title, ui::LVCFMT_RIGHT, 110);
        columns->AddString(title);
    }
    for (const auto& p : s.parameters) {
        const std::string title = MulrunParameterTitle(*p);
        table->InsertColumn(column++, title, ui::LVCFMT_RIGHT, 110);
        columns->AddString(title);
    }
    if (resultColumn_ || !s.parameters.empty()) {
        // The results set the number of rows when there is a result column, otherwise the first
        // parameter's history does. Values of a longer history beyond that count are not shown.
        const std::size_t count = resultColumn_ ? run_->results.size() : s.parameters.front()->history.size();
        const std::size_t cells = static_cast<std::size_t>(column);
        // By now column equals the number of table columns: a result and two parameters give 1 + 1
        // + 2 = 4 cells per row. Every cell starts as missing, so short histories need no further
        // handling.
        rows_.assign(count, std::vector<double>(cells, kMissing));
        for (std::size_t i = 0; i < count; ++i) {
            table->InsertItem(static_cast<int>(i), std::to_string(i + 1));
            // The item data is the run index and stays with the item when the table is sorted; the
            // row number does not.
            table->SetItemData(static_cast<int>(i), i);
            // Holds the zero-based index although the cell shows i + 1. Sorting by this column
            // therefore restores the order of the runs.
            rows_[i][0] = static_cast<double>(i);
        }
        int at = 1;
        if (resultColumn_) {
            for (std::size_t i = 0; i < count; ++i) {
                rows_[i][1] = run_->results[i];
                table->SetItemText(static_cast<int>(i), 1, platform::StringFormatC("%.13lg", run_->results[i]));
            }
            at = 2;
        }
        for (const auto& p : s.parameters) {
            // A series shorter than the table leaves its cells empty.
            for (std::size_t i = 0; i < count && i < p->history.size(); ++i) {
                rows_[i][static_cast<std::size_t>(at)] = p->history[i];
                table->SetItemText(static_cast<int>(i), at, platform::StringFormatC("%.13lg", p->history[i]));
            }
            ++at;
        }
        // An index of -1 selects all entries of a multiple-selection list box, so a data file gets
        // every column unless the user deselects some.
        columns->SetSel(-1, true);
    }
    // Titles and values read whole: the widths above are the least.
    table->WidenColumnsToTexts();
    RestoreDialogPlacement(*this, kPlacement);
    // The restored placement may differ from the size the controls were declared for, so they are
    // laid out again for the window as it now is.
    const ui::Rect r = GetWindowRect();
    Resize(r.Width(), r.Height());
    // Needs rows_ filled, since the comparison reads from it. With a result column the run with
    // the lowest result comes first, and the selection made below then falls on that run.
    if (!rows_.empty()) SortByColumn(resultColumn_ ? 1 : 0);
    ModifyStyleEx(0, ui::WS_EX_TOPMOST);
    // The dialog opens with the first row of the table selected.
    if (table->GetItemCount() > 0) table->SetItemState(0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    return true;
}

// The placement is stored before the base class handles the destruction, while the window still
// has its position and size.
void CMultipleRunResultsDialog::OnDestroy()
{
    StoreDialogPlacement(*this, kPlacement);
    rows_.clear();
    ui::CDialog::OnDestroy();
}

// Compares the stored numbers, not the cell texts, so 9 comes before 10. Neither rows_ nor the
// list box changes its order.
void CMultipleRunResultsDialog::SortByColumn(int column)
{
    auto* table = Control<ui::CListCtrl>(kTableId);
    if (!table || column < 0) return;
    const std::size_t c = static_cast<std::size_t>(column);
    table->SortItems([this, c](std::uintptr_t a, std::uintptr_t b) {
        // Item data without a row, or a column beyond the row's cells, counts as equal instead of
        // being read out of bounds.
        if (a >= rows_.size() || b >= rows_.size() || c >= rows_[a].size()) return 0;
        const double x = rows_[a][c], y = rows_[b][c];
        // Missing values sort after every value.
        if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && !std::isnan(y) ? 1 : (!std::isnan(x) && std::isnan(y) ? -1 : 0);
        return x < y ? -1 : (x > y ? 1 : 0);
    });
}

// Anchors the controls to the right and bottom edges, and the table to all four. Order matters:
// Close is placed from the rectangle of Help, and the explaining text and the column list from
// that of Create Datafile.
void CMultipleRunResultsDialog::Resize(int width, int height)
{
    if (!Control<ui::CListCtrl>(kTableId)) return;
    const int cx = std::max(width, kMinimumWidth), cy = std::max(height, kMinimumHeight);
    const ui::Rect window = GetWindowRect();
    // The window is moved only when its size differs from the wanted one; its top left corner
    // stays where it is.
    if (window.Width() != cx || window.Height() != cy)
        MoveWindow({window.left, window.top, window.left + cx, window.top + cy});
    // Hands the control's present rectangle, width and height to compute, so a control can keep
    // its size or left edge while the rest is derived anew. A missing control is skipped.
    auto place = [this](int id, auto compute) {
        if (CWnd* c = GetDlgItem(id)) {
            const ui::Rect r = c->GetWindowRect();
            c->MoveWindow(compute(r, r.Width(), r.Height()));
        }
    };
    ui::Rect help, create;
    // The lambda also stores the rectangle in help for the next placement. For a width of 295 the
    // right edge lies at 285.
    place(kHelpId, [&](const ui::Rect&, int w, int h) { return help = ui::Rect{cx - 10 - w, cy - 10 - h, cx - 10, cy - 10}; });
    place(ui::IDOK, [&](const ui::Rect&, int w, int h) {
        return ui::Rect{help.left - 10 - w, cy - 10 - h, help.left - 10, cy - 10};
    });
    place(kCreateDataFileId,
          [&](const ui::Rect&, int w, int h) { return create = ui::Rect{cx - 52 - w, cy - 52 - h, cx - 52, cy - 52}; });
    place(kDataFileTextId, [&](const ui::Rect&, int w, int h) {
        return ui::Rect{create.left, cy - 80 - h, create.left + w, cy - 80};
    });
    place(kColumnsId, [&](const ui::Rect& r, int, int h) { return ui::Rect{r.left, cy - 50 - h, create.left - 10, cy - 50}; });
    place(kDataFileGroupId, [&](const ui::Rect& r, int, int h) { return ui::Rect{r.left, cy - 40 - h, cx - 10, cy - 40}; });
    for (int id : std::initializer_list<int>{kSetValuesId, static_cast<int>(kSetValuesTextId)})
        place(id, [&](const ui::Rect& r, int w, int h) { return ui::Rect{r.left, cy - 165, r.left + w, cy - 165 + h}; });
    // Ends 10 pixels above the Set Values row, whose top is at cy - 165. At the minimum height of
    // 260 the table runs from 10 to 85.
    place(kTableId, [&](const ui::Rect&, int, int) { return ui::Rect{10, 10, cx - 10, cy - 175}; });
}

void CMultipleRunResultsDialog::OnListClick()
{
    if (auto* table = Control<ui::CListCtrl>(kTableId)) SelectRowAtClick(*table);
}

// Passes the selected row's run index to every parameter. After a sort, row 0 may carry index 7,
// and then 7 is what each parameter gets. Without a selection nothing happens; without parameters
// an error is logged.
void CMultipleRunResultsDialog::SetValues()
{
    auto* table = Control<ui::CListCtrl>(kTableId);
    if (!table || !run_) return;
    const int row = table->GetNextItem(-1, ui::LVNI_SELECTED);
    if (row < 0) return;
    const CMultipleRunSettings& s = *run_->settings;
    if (s.parameters.empty()) {
        run_->Host().LogError("No parameters/initial values to transfer");
        return;
    }
    const int runIndex = static_cast<int>(table->GetItemData(row));
    for (const auto& p : s.parameters) p->SetValueFromHistory(runIndex);
    run_->Host().LogText("Transferred the selected parameters/initial values to the experiment");
}

// Expects run_ to be set. With a result column entry 0 is the result and entry 3 is parameter 2;
// without one entry 3 is parameter 3. An entry outside the parameters gives null. The pointer
// refers to the run's own vector, not to a copy.
const std::vector<double>* CMultipleRunResultsDialog::Series(int entry) const
{
    const CMultipleRunSettings& s = *run_->settings;
    if (resultColumn_ && entry == 0) return &run_->results;
    const int parameter = entry - (resultColumn_ ? 1 : 0);
    if (parameter < 0 || parameter >= static_cast<int>(s.parameters.size())) return nullptr;
    return &s.parameters[static_cast<std::size_t>(parameter)]->history;
}

bool CMultipleRunResultsDialog::WriteDataFile(const std::string& path, std::string& why) const
{
    auto* columns = Control<ui::CListBox>(kColumnsId);
    std::vector<const std::vector<double>*> chosen;
    if (columns && run_)
        for (int entry : columns->GetSelItems())
            if (const std::vector<double>* series = Series(entry)) chosen.push_back(series);
    // The first chosen series sets the number of lines. With no column chosen the text stays
    // empty, and an empty file is written.
    const std::size_t lines = chosen.empty() ? 0 : chosen.front()->size();
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            if (k > 0) text += '\t';
            // A shorter series leaves its field empty.
            if (i < chosen[k]->size()) text += platform::StringFormatC("%.13lg", (*chosen[k])[i]);
        }
        text += '\n';
    }
    // Whole or not at all: a failed write keeps an older file.
    return platform::WriteFileAtomically(path, text, why);
}

// Cancelling the file dialog leaves without a message; only a failed write is logged, with its
// reason.
void CMultipleRunResultsDialog::CreateDataFile()
{
    if (!run_) return;
    ui::CFileDialog dialog(false, "dat", ProposedDataFileName(run_->Host().ExperimentFileName()),
                           ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                           "Data Files (*.dat)|*.dat|All Files (*.*)|*.*||");
    if (dialog.DoModal() != ui::IDOK) return;
    if (std::string why; !WriteDataFile(dialog.GetPathName(), why))
        run_->Host().LogError("Error creating a data file: " + why);
}
