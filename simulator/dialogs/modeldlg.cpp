/*
 * Lets the user pick a variable, or one element of a vector or matrix, from a tree of submodels,
 * favourites and probes with a list beside it. Tree selection and option clicks lead to
 * FillVariableList, which rebuilds rows_ and the list; FollowSelectedRow then fits the buttons and
 * unit box to the selected row. List lines carry their index into rows_ as item data, and rows
 * point at entries of the trees, so the trees must outlive the rows. While filling_ is set, change
 * notifications are ignored. OnOK applies display units to the model and sets the chosen fields.
 */
#include "simulator/dialogs/modeldlg.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "filehelpers.h"
#include "mycstring.h"
#include "platform/cnumbers.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/simulationlock.h"
#include "platform/ui/bitmaps.h"
#include "platform/ui/controls.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/menu.h"
#include "platform/ui/treectrl.h"
#include "platform/ui/uidefs.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/copyvariablesattributes.h"
#include "simulator/dialogs/getnamedialog.h"
#include "simulator/dialogs/matrixeditor.h"
#include "simulator/dialogs/multirundialogsupport.h"
#include "simulator/matlab/matlablink.h"
#include "simulator/model/model.h"
#include "simulator/model/modeleditor.h"
#include "simulator/model/variable.h"
#include "unitseditor/database/dquitems.h"

using ui::ControlKind;

namespace {

constexpr char kSection[] = "DialogProps";
constexpr char kPlacement[] = "VarChooserDialog";
constexpr int kMinHeight = 240;
constexpr int kMargin = 7;

// Gives the index into the list's small images; several kinds share one picture, as 's' and 'D'
// share 1, which is also the fallback for unknown letters. FillVariableList does not ask here for
// aliases: they get image 7 whatever their kind.
int KindImage(char kind)
{
    switch (kind) {
    case 'V': case 'E': case 'e': return 0;
    case 's': case 'D': return 1;
    case 'S': return 2;
    case 'R': case 'N': return 3;
    case 'r': return 4;
    case 'A': case 'C': return 5;
    case 'P': case 'a': case 'c': case 'k': return 8;
    case 'I': return 9;
    default: return 1;
    }
}

// Whether the options show an entry of that kind (interesting ones aside).
bool KindShown(char kind, int variables, int states, int dependent)
{
    switch (kind) {
    case 'V': case 'E': case 'e': return variables != 0;
    case 's': case 'D': case 'R': case 'N': return states != 0;
    case 'S': case 'r': case 'A': case 'C': return dependent != 0;
    case 'P': case 'a': case 'c': case 'k': case 'I': return true;
    // A letter outside these groups is hidden whatever the options say, so a new kind needs a case
    // here as well as in KindImage. Only interesting == 1 still brings such an entry into the
    // list.
    default: return false;
    }
}

std::string KindColumnText(const TVariable& e)
{
    // The alias text replaces the kind text and the interesting mark goes in front, so an
    // interesting alias reads "Interesting Alias Variable".
    const std::string kind = e.isAlias ? "Alias Variable" : e.GetKindText();
    return e.interesting == 1 ? "Interesting " + kind : kind;
}

const char* CopyArithText(int type)
{
    switch (type) {
    case EntryReal: return "Real";
    case EntryInteger: return "Integer";
    case EntryBoolean: return "Boolean";
    case EntryString: return "String";
    default: return "Unknown Type";
    }
}

// A failure goes to the message log and gives false. CopyValue and CopySpecified ignore the
// result, so the log entry is what reports the failure there.
bool CopyToClipboard(const std::string& text)
{
    MyCString error;
    if (CopyTextToClipboard(nullptr, text.c_str(), error)) return true;
    PostLogError(static_cast<const char*>(error));
    return false;
}

}  // namespace

CModelDlg::CModelDlg(Model* model, TModel* modelTree, ui::CWnd* parent)
    : ui::CDialog(138, parent), model_(model), tree_(modelTree)
{
    SetCaption("Variable Chooser");
    SetSize(430, 250);
    SetIcon(141);
    Declare(ControlKind::Static, kTreeLabelId, "Model Hierarchy:", {7, 5, 150, 14});
    Declare(ControlKind::Static, kListLabelId, "Variables:", {155, 5, 423, 14});
    Declare(ControlKind::Tree, kTreeId, "", {7, 16, 150, 170}, kHierarchyTreeStyle);
    Declare(ControlKind::ListView, kListId, "", {155, 16, 423, 170},
            ui::WS_BORDER | ui::WS_TABSTOP | ui::LVS_REPORT | ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    Declare(ControlKind::PushButton, kShowMatrixId, "Show Matrix Or Vector", {155, 175, 240, 189}, ui::WS_TABSTOP);
    Declare(ControlKind::ComboBox, kUnitId, "", {245, 175, 300, 240}, ui::CBS_DROPDOWNLIST | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kMatlabId, "Matlab", {305, 175, 340, 189}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kExpandId, "Expand Vectors/Matrices", {7, 175, 150, 187}, ui::WS_TABSTOP);
    Declare(ControlKind::GroupBox, kShowGroupId, "Show Variables", {7, 192, 250, 243});
    Declare(ControlKind::CheckBox, kShowVariablesId, "&Variables", {14, 204, 120, 216}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kShowStatesId, "&States/Rates", {14, 222, 120, 234}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kShowAliasId, "&Alias Variables", {125, 204, 245, 216}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kShowDependentId, "&Dependent/Algebraic", {125, 222, 245, 234}, ui::WS_TABSTOP);
    Declare(ControlKind::DefPushButton, ui::IDOK, "OK", {265, 229, 315, 243}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {319, 229, 369, 243}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "&Help", {373, 229, 423, 243}, ui::WS_TABSTOP);

    OnCommand(kHelpId, ui::BN_CLICKED, [] { ShowHelpTopic("Standard_Program_Features/VariableChooser.htm", 1); });
    // The five boxes share one handler that reads all the options again before the list is rebuilt
    // from them.
    for (int id : {kShowVariablesId, kShowStatesId, kShowAliasId, kShowDependentId, kExpandId})
        OnCommand(id, ui::BN_CLICKED, [this] {
            ReadOptions();
            FillVariableList();
        });
    OnCommand(kUnitId, ui::CBN_SELCHANGE, [this] { OnUnitChosen(); });
    OnCommand(kShowMatrixId, ui::BN_CLICKED, [this] { ShowMatrix(); });
    OnCommand(kMatlabId, ui::BN_CLICKED, [this] { SendToMatlab(); });
    OnNotify(kTreeId, ui::TVN_SELCHANGED, [this](ui::NMHDR&) -> ui::LRESULT {
        // Without this test, selecting the initial node in OnInitDialog would fill the list here
        // and then once more at the end of that method.
        if (!filling_) FillVariableList();
        return 0;
    });
    OnNotify(kTreeId, ui::NM_RCLICK, [this](ui::NMHDR&) -> ui::LRESULT {
        treeCtrl_.OnRightButtonDown(0, ui::GetCursorPos());
        return 0;
    });
    OnNotify(kListId, ui::NM_CLICK, [this](ui::NMHDR&) -> ui::LRESULT {
        FollowSelectedRow();
        return 0;
    });
    OnNotify(kListId, ui::LVN_ITEMCHANGED, [this](ui::NMHDR&) -> ui::LRESULT {
        // FillVariableList deletes, inserts and selects items with filling_ set; without the test
        // those steps could run FollowSelectedRow on a half-built list.
        if (!filling_) FollowSelectedRow();
        return 0;
    });
    OnNotify(kListId, ui::NM_RCLICK, [this](ui::NMHDR&) -> ui::LRESULT {
        OnListRightClick();
        return 0;
    });
    OnNotify(kListId, ui::NM_DBLCLK, [this](ui::NMHDR&) -> ui::LRESULT {
        OnListDoubleClick();
        return 0;
    });
    OnNotify(kListId, ui::LVN_COLUMNCLICK, [this](ui::NMHDR& header) -> ui::LRESULT {
        // The NMHDR is the leading member of the NMLISTVIEW that comes with a column click, which
        // is what allows the cast. It holds for this notification, not for every one.
        OnHeaderClick(reinterpret_cast<ui::NMLISTVIEW&>(header).iSubItem);
        return 0;
    });
}

CModelDlg::~CModelDlg()
{
    // Destroying the window here, not in the base destructor, lets the virtual OnDestroy of this
    // class still run while its members exist. Otherwise the profile and placement would not be
    // stored on this path.
    if (HasWindow()) DestroyWindow();
}

TModel* CModelDlg::SelectedNode() const
{
    const ui::CTreeCtrl* tree = treeCtrl_.Tree();
    return tree ? filler_.FindNode(tree->GetSelectedItem()) : nullptr;
}

bool CModelDlg::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    // Stays set until the tree, options, columns and selection are all in place, so that the list
    // is filled once, by the explicit call further down.
    filling_ = true;
    auto* tree = Control<ui::CTreeCtrl>(kTreeId);
    CreateHierarchyImages(treeImages_);
    if (tree) tree->SetImageList(&treeImages_, ui::TVSIL_NORMAL);
    treeCtrl_.Attach(tree);
    treeCtrl_.SetOwner(this);
    filler_.Attach(tree);
    // Each tree has its own pair of image indices: 0 and 1 for the model, then 2 and 3, 4 and 5, 6
    // and 7. SelectionCommand computes its pairs as 2 * kind, so the two places must agree.
    if (tree_) filler_.InsertSubtree(tree_, 0, 1, nullptr);
    if (model_) {
        favorites_ = model_->BuildFavoritesTree();
        inputProbes_ = model_->BuildInputProbesTree();
        outputProbes_ = model_->BuildOutputProbesTree();
    }
    filler_.InsertSubtree(favorites_.get(), 2, 3, nullptr);
    filler_.InsertSubtree(inputProbes_.get(), 4, 5, nullptr);
    filler_.InsertSubtree(outputProbes_.get(), 6, 7, nullptr);
    // The top level keeps the order model, favourites, input, output probes.
    filler_.SortChildren(false);
    if (tree && tree->GetRootItem()) tree->Expand(tree->GetRootItem(), ui::TVE_EXPAND);

    // Options, widths and the place from the profile.
    showVariables_ = platform::GetProfileInt(kSection, "VarChooserDialogShowVars", 1);
    showAlias_ = platform::GetProfileInt(kSection, "VarChooserDialogShowAliasVars", 1);
    showDependent_ = platform::GetProfileInt(kSection, "VarChooserDialogShowDepsAlgs", 1);
    showStates_ = platform::GetProfileInt(kSection, "VarChooserDialogShowStates", 1);
    expand_ = platform::GetProfileInt(kSection, "VarChooserDialogExpandMatrices", 0);
    quantityWidth_ = platform::GetProfileInt(kSection, "VarChooserDialogQuantListWidth", 120);
    unitWidth_ = platform::GetProfileInt(kSection, "VarChooserDialogUnitListWidth", 120);
    kindWidth_ = platform::GetProfileInt(kSection, "VarChooserDialogKindListWidth", 80);
    arithWidth_ = platform::GetProfileInt(kSection, "VarChooserDialogArithTypeListWidth", 70);
    CheckDlgButton(kShowVariablesId, showVariables_);
    CheckDlgButton(kShowAliasId, showAlias_);
    CheckDlgButton(kShowDependentId, showDependent_);
    CheckDlgButton(kShowStatesId, showStates_);
    CheckDlgButton(kExpandId, expand_);

    if (auto* list = Control<ui::CListCtrl>(kListId)) {
        list->SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
        // An image list still held from an earlier opening is released before Create makes a new
        // one.
        if (listImages_.IsCreated()) listImages_.DeleteImageList();
        listImages_.Create(ui::IDB_VARIABLE_KINDS, 16, ui::RGB(255, 255, 255));
        list->SetImageList(&listImages_, ui::LVSIL_SMALL);
        // The order must match the column constants used for cell texts and widths, such as
        // kQuantityColumn. Only the last-used widths of Quantity, Unit, Kind and Arith. Type come
        // from the profile; the others start from fixed values.
        const struct {
            const char* title;
            int width;
        } columns[] = {{"Name", 120},           {"Value", 130},       {"Quantity", quantityWidth_},
                       {"Unit", unitWidth_},    {"Description", 10},  {"Kind", kindWidth_},
                       {"Arith. Type", arithWidth_}};
        for (int i = 0; i < 7; ++i) list->InsertColumn(i, columns[i].title, ui::LVCFMT_LEFT, columns[i].width);
    }
    if (auto* units = Control<ui::CComboBox>(kUnitId)) units->SetDroppedWidth(100);

    // The initial selection: the deepest node of the path, then the row.
    std::vector<std::string> parts;
    // These three names stand for the top nodes of the selection trees and form a path of one
    // part. Any other name is split into a path within the model tree.
    if (initial_ == "favorites" || initial_ == "input probes" || initial_ == "output probes") {
        parts.push_back(initial_);
    } else if (tree_) {
        parts = InitialSelectionPath(*tree_, initial_);
    }
    std::uintptr_t item = 0;
    // The return value is used as the number of leading parts found in the tree, while item
    // receives the node reached. When no node is found, the root is selected instead.
    const int matched = filler_.FindItemByPath(parts, item, 0);
    if (item && tree) tree->SelectItem(item);
    else if (tree && tree->GetRootItem()) tree->SelectItem(tree->GetRootItem());

    // Layout needs the size that the restored placement leaves, so the order matters.
    RestoreDialogPlacement(*this, kPlacement);
    const ui::Rect r = GetWindowRect();
    Layout(r.Width(), r.Height());
    filling_ = false;
    FillVariableList();
    // The first part that is no tree node is looked up as a row name. With three parts and matched
    // 2, parts[2] is searched in the list; with matched 3 the path ends at a node and row 0 stays
    // selected. A row hidden by the options is not found, and row 0 stays selected then too.
    if (matched < static_cast<int>(parts.size()) && matched > 0) {
        auto* list = Control<ui::CListCtrl>(kListId);
        const int row = list ? list->FindItem(parts[static_cast<std::size_t>(matched)]) : -1;
        if (row >= 0) {
            SelectRow(row);
            list->EnsureVisible(row);
        }
    }
    FollowSelectedRow();
    if (chooseMode) ModifyStyleEx(0, ui::WS_EX_TOPMOST);
    return true;
}

void CModelDlg::ReadOptions()
{
    showVariables_ = IsDlgButtonChecked(kShowVariablesId);
    showStates_ = IsDlgButtonChecked(kShowStatesId);
    showAlias_ = IsDlgButtonChecked(kShowAliasId);
    showDependent_ = IsDlgButtonChecked(kShowDependentId);
    expand_ = IsDlgButtonChecked(kExpandId);
}

// Rebuilds rows_ and the list from the selected node, dropping any sort order, then selects row 0
// and updates the controls below. References and pointers into rows_ are invalid after this call,
// so callers must take what they need beforehand.
void CModelDlg::FillVariableList()
{
    auto* list = Control<ui::CListCtrl>(kListId);
    if (!list) return;
    // The former value is put back at the end, so a caller that had already set the flag keeps it
    // set.
    const bool was = filling_;
    filling_ = true;
    list->DeleteAllItems();
    rows_.clear();
    sortState_ = 0;
    TModel* node = SelectedNode();
    if (node) {
        std::vector<TVariable*> entries;
        std::vector<std::string> names;
        node->CollectVariables(entries, names);
        const int limit = model_ ? model_->maxVarsToShow : 0;
        // A node with children whose variables exceed the limit gets an empty list: with a limit
        // of 500, 500 entries are listed and 501 are not. A node without children is listed in
        // full, and a limit of 0 or less switches the check off.
        const bool tooMany = node->ChildCount() > 0 && limit > 0 && static_cast<int>(entries.size()) > limit;
        if (!tooMany) {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                TVariable* e = entries[i];
                // This test comes before the one for interesting entries, so an interesting alias
                // is hidden as well when aliases are switched off.
                if (e->isAlias && !showAlias_) continue;
                if (!KindShown(e->kind, showVariables_, showStates_, showDependent_) && e->interesting != 1) continue;
                AppendVariableRows(rows_, e, names[i], expand_ != 0);
            }
        }
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const VariableRow& row = rows_[i];
        const int index = static_cast<int>(i);
        InsertVariableRow(*list, index, row, row.entry->isAlias ? 7 : KindImage(row.entry->kind));
        list->SetItemText(index, kKindColumn, KindColumnText(*row.entry));
        list->SetItemText(index, kArithColumn, ArithTypeText(row.entry->arithType));
        // The index into rows_ travels with the line as item data, so a line can find its row
        // again through RowAt without relying on its position.
        list->SetItemData(index, i);
    }
    SizeVariableColumns(*list);
    if (!rows_.empty()) SelectRow(0);
    // The widths are noted after sizing, so StoreProfile has recent values even when the list
    // control is gone.
    quantityWidth_ = list->GetColumnWidth(kQuantityColumn);
    unitWidth_ = list->GetColumnWidth(kUnitColumn);
    kindWidth_ = list->GetColumnWidth(kKindColumn);
    arithWidth_ = list->GetColumnWidth(kArithColumn);
    filling_ = was;
    FollowSelectedRow();
}

// Turns a list line into its row by way of the item data, and gives null for a line outside the
// list or an index beyond rows_. The pointer holds only until rows_ is next changed.
const VariableRow* CModelDlg::RowAt(int index) const
{
    const auto* list = Control<ui::CListCtrl>(kListId);
    if (!list || index < 0 || index >= list->GetItemCount()) return nullptr;
    const std::uintptr_t at = list->GetItemData(index);
    return at < rows_.size() ? &rows_[at] : nullptr;
}

int CModelDlg::SelectedRow() const
{
    const auto* list = Control<ui::CListCtrl>(kListId);
    if (!list) return -1;
    const int row = list->GetNextItem(-1, ui::LVNI_SELECTED);
    // A row is reported only if RowAt can resolve it. That is why callers dereference RowAt(row)
    // after testing for a negative result alone.
    return RowAt(row) ? row : -1;
}

void CModelDlg::SelectRow(int row)
{
    auto* list = Control<ui::CListCtrl>(kListId);
    if (!list || row < 0 || row >= list->GetItemCount()) return;
    // The list allows a single selection, so marking this row takes the mark from the former one.
    // Outside of filling, the change also arrives as LVN_ITEMCHANGED and runs FollowSelectedRow.
    list->SetItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
}

// Fits the matrix button, Matlab button and unit box to the selected row. With no row all three
// are hidden; an unexpanded vector or matrix offers the matrix view but no unit choice, since
// units are offered for single values.
void CModelDlg::FollowSelectedRow()
{
    const int row = SelectedRow();
    auto* units = Control<ui::CComboBox>(kUnitId);
    if (units) units->ResetContent();
    if (row < 0) {
        ShowDlgItem(kShowMatrixId, false);
        ShowDlgItem(kMatlabId, false);
        ShowDlgItem(kUnitId, false);
        return;
    }
    const VariableRow& r = *RowAt(row);
    ShowDlgItem(kMatlabId, true);
    ShowDlgItem(kShowMatrixId, r.whole);
    const DquUnit* shown = r.entry->ShownUnit();
    // A unit without a quantity has no list of alternatives to offer, so the box is hidden then
    // too.
    const bool unitShown = shown && !r.whole && shown->quantity;
    ShowDlgItem(kUnitId, unitShown);
    if (!unitShown || !units) return;
    const DquQuantity* q = shown->quantity;
    for (int i = 0; i < q->units.GetSize(); ++i) {
        const DquUnit* u = q->units[i];
        const int at = units->AddString(static_cast<const char*>(u->symbol));
        // The unit pointer is kept as item data at the index AddString returned, and OnUnitChosen
        // reads it back. Looking it up by symbol is therefore not needed.
        units->SetItemData(at, reinterpret_cast<std::uintptr_t>(u));
        if (u == shown) units->SetCurSel(at);
    }
}

void CModelDlg::OnUnitChosen()
{
    const int row = SelectedRow();
    auto* units = Control<ui::CComboBox>(kUnitId);
    if (row < 0 || !units || units->GetCurSel() < 0) return;
    const auto* unit = reinterpret_cast<const DquUnit*>(units->GetItemData(units->GetCurSel()));
    const VariableRow& r = *RowAt(row);
    // The variable is taken out now because FillVariableList below empties rows_, after which r no
    // longer refers to a row.
    const Variable* v = r.entry->variable;
    // Every name and element of the variable converts together; the model
    // is not touched before OK.
    if (tree_) tree_->SetDisplayUnitOf(unit, v);
    // A row from favourites or probes belongs to another tree than tree_, so its own root gets the
    // unit as well. When the root is tree_, the line above has already done it.
    if (TModel* node = SelectedNode(); node && node->Root() != tree_) node->Root()->SetDisplayUnitOf(unit, v);
    FillVariableList();
    SelectRow(row);
    FollowSelectedRow();
}

// Updates the values in place without rebuilding the list, so selection, sort order and scroll
// position need not be restored. Entries of unexpanded vectors and matrices are refreshed too, but
// their cell text stays as it is.
void CModelDlg::RefreshValues()
{
    auto* list = Control<ui::CListCtrl>(kListId);
    if (!list) return;
    for (int i = 0; i < list->GetItemCount(); ++i) {
        const VariableRow& r = rows_[list->GetItemData(i)];
        r.entry->RefreshFromModel();
        if (!r.whole) list->SetItemText(i, kValueColumn, VariableRowValue(r, true));
    }
    list->SetColumnWidth(kValueColumn, ui::LVSCW_AUTOSIZE_USEHEADER);
}

// Clicks on the name column step through three states: from 0 to 1, from 1 to 2, and from 2 back
// to 0. States 1 and 2 are passed to SortVariableRows; state 0 is reached by refilling, which
// restores the order in which the node collects its variables.
void CModelDlg::OnHeaderClick(int column)
{
    if (column != kNameColumn) return;
    const int next = (sortState_ + 1) % 3;
    if (next == 0) {
        FillVariableList();
        return;
    }
    auto* list = Control<ui::CListCtrl>(kListId);
    if (!list) return;
    SortVariableRows(*list, rows_, next);
    sortState_ = next;
}

void CModelDlg::OnTreeRightClick(unsigned, ui::Point)
{
    auto* tree = treeCtrl_.Tree();
    if (!tree) return;
    const ui::Point at = ui::GetCursorPos();
    const ui::HTREEITEM item = tree->HitTest(at);
    // Selecting the node under the pointer refills the list through TVN_SELCHANGED, so Copy
    // Variables works on that node's rows and not on those of the former one.
    if (item && item != tree->GetSelectedItem()) tree->SelectItem(item);
    ui::CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(ui::MF_STRING, kCopyVariablesCmd, "&Copy Variables");
    if (menu.TrackPopupMenu(ui::TPM_RETURNCMD, at.x, at.y, this) == kCopyVariablesCmd) CopyVariables();
}

void CModelDlg::OnListRightClick()
{
    auto* list = Control<ui::CListCtrl>(kListId);
    if (!list) return;
    const ui::Point at = ui::GetCursorPos();
    const int hit = list->HitTest(at);
    if (hit < 0) return;
    // The commands below work on the selected row, so the row under the pointer has to become the
    // selected one before the menu opens.
    SelectRow(hit);
    FollowSelectedRow();
    const TModel* node = SelectedNode();
    // The wording depends on the tree the node belongs to. SelectionCommand makes the same
    // comparison to decide between removing and adding, so the texts and the action must be kept
    // in step.
    const int kind = node ? node->TreeKindOf() : ModelTreeKind;
    ui::CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(ui::MF_STRING, kFavoritesCmd,
                    kind == FavoritesTreeKind ? "&Delete From Favorites" : "&Add To Favorites");
    menu.AppendMenu(ui::MF_STRING, kInputProbesCmd,
                    kind == InputProbesTreeKind ? "Delete From &Input Probes" : "Add To &Input Probes");
    menu.AppendMenu(ui::MF_STRING, kOutputProbesCmd,
                    kind == OutputProbesTreeKind ? "Delete From &Output Probes" : "Add To &Output Probes");
    menu.AppendMenu(ui::MF_SEPARATOR);
    menu.AppendMenu(ui::MF_STRING, kCopyValueCmd, "&Copy Value");
    menu.AppendMenu(ui::MF_STRING, kCopyWithUnitCmd, "Copy With &Unit");
    menu.AppendMenu(ui::MF_STRING, kCopySpecifiedCmd, "Copy &Specified");
    // TPM_RETURNCMD makes the call return the chosen command; a dismissed menu gives 0, which
    // falls to the default case.
    switch (menu.TrackPopupMenu(ui::TPM_RETURNCMD, at.x, at.y, this)) {
    case kFavoritesCmd: SelectionCommand(FavoritesTreeKind); break;
    case kInputProbesCmd: SelectionCommand(InputProbesTreeKind); break;
    case kOutputProbesCmd: SelectionCommand(OutputProbesTreeKind); break;
    case kCopyValueCmd: CopyValue(false); break;
    case kCopyWithUnitCmd: CopyValue(true); break;
    case kCopySpecifiedCmd: CopySpecified(); break;
    default: break;
    }
}

void CModelDlg::OnListDoubleClick()
{
    const int row = SelectedRow();
    if (row < 0) return;
    // When the dialog serves to choose a variable, a double click counts as OK. Otherwise it opens
    // the matrix view, and does nothing for a single value.
    if (chooseMode) {
        OnOK();
        return;
    }
    if (RowAt(row)->whole) ShowMatrix();
}

// Returns the owning pointer by reference so that SelectionCommand can put a newly built tree into
// it. Any kind besides the first two ends at the output probes, so the model's own kind must not
// be passed.
std::unique_ptr<TModel>& CModelDlg::OwnedTreeOfKind(int kind)
{
    switch (kind) {
    case FavoritesTreeKind: return favorites_;
    case InputProbesTreeKind: return inputProbes_;
    default: return outputProbes_;
    }
}

TModel* CModelDlg::TreeOfKind(int kind) const
{
    // The cast only lets the const method share the switch above; nothing is changed through it.
    return const_cast<CModelDlg*>(this)->OwnedTreeOfKind(kind).get();
}

// Adds the selected variable to the tree of the given kind, or removes it when the row is already
// shown in a tree of that kind. Both the model's own record and the displayed tree are changed,
// since later refills read the tree.
void CModelDlg::SelectionCommand(int kind)
{
    const int row = SelectedRow();
    TModel* node = SelectedNode();
    auto* list = Control<ui::CListCtrl>(kListId);
    if (row < 0 || !node || !model_ || !list) return;
    // This is a copy, not a reference, because FillVariableList clears rows_ in the removal
    // branch. The full name is likewise built before anything is removed.
    const VariableRow r = *RowAt(row);
    const std::string name = VariableRowFullName(node, r);
    if (node->TreeKindOf() == kind) {
        switch (kind) {
        case FavoritesTreeKind: model_->RemoveFromFavorites(name.c_str()); break;
        case InputProbesTreeKind: model_->RemoveFromInputProbes(name.c_str()); break;
        default: model_->RemoveFromOutputProbes(name.c_str()); break;
        }
        // Until the refill just below, rows_ still holds the pointer to the removed entry, so
        // nothing may use the rows in between.
        node->Root()->RemoveEntry(r.entry);
        // The rows of the removed entry go; the mark stays at the index.
        FillVariableList();
        // Removing the last of three single rows leaves a count of 2, so row 2 becomes min(2, 1) =
        // 1. An emptied list gets no selection, and FollowSelectedRow then hides the controls.
        const int count = list->GetItemCount();
        if (count > 0) SelectRow(std::min(row, count - 1));
        FollowSelectedRow();
        return;
    }
    Variable* v = r.entry->variable;
    if (!v) return;
    std::vector<Variable*> added;
    // The whole variable, or with expansion the row's element.
    const bool element = expand_ != 0;
    // The row's name has an element's suffix only when expanded.
    const std::string& what = name;
    // The pair -1, -1 stands for the whole variable; with expansion on, the row's own indices go
    // to the model.
    const int at = element ? r.row : -1, column = element ? r.column : -1;
    switch (kind) {
    case FavoritesTreeKind: model_->AddToFavorites(v, what.c_str(), at, column, &added); break;
    case InputProbesTreeKind: model_->AddToInputProbes(v, what.c_str(), at, column, &added); break;
    default: model_->AddToOutputProbes(v, what.c_str(), at, column, &added); break;
    }
    std::unique_ptr<TModel>& owned = OwnedTreeOfKind(kind);
    if (owned) {
        // An existing tree is extended by just the variables the model reported in added. If there
        // is none yet, building it from the model covers them, as they were added before.
        for (Variable* e : added) model_->AddVariableToTree(owned.get(), e);
    } else {
        switch (kind) {
        case FavoritesTreeKind: owned = model_->BuildFavoritesTree(); break;
        case InputProbesTreeKind: owned = model_->BuildInputProbesTree(); break;
        default: owned = model_->BuildOutputProbesTree(); break;
        }
    }
    // These are the image pairs used in OnInitDialog, which requires the kinds of favourites,
    // input probes and output probes to be 1, 2 and 3.
    const int image = 2 * kind;
    filler_.InsertSubtree(owned.get(), image, image + 1, nullptr);
}

void CModelDlg::CopyValue(bool withUnit)
{
    const int row = SelectedRow();
    if (row < 0) return;
    const VariableRow& r = *RowAt(row);
    if (r.whole) {
        PostLogError("Cannot Copy: variable is vector or matrix and not expanded");
        return;
    }
    // The entry is read again from the model first, since the list may show an older value than
    // the one about to be copied.
    r.entry->RefreshFromModel();
    CopyToClipboard(withUnit ? r.entry->FormatValueWithUnit(r.row, r.column) : r.entry->FormatValue(r.row, r.column));
}

namespace {

// One copied line of the chosen attributes.
std::string CopiedLine(const VariableRow& r, const CCopyVariablesAttributes& a)
{
    // Collects the chosen fields in a fixed order: name, value, quantity, unit, description, kind,
    // arithmetic type. The kind is the plain kind text, without the alias or interesting wording
    // of the list column.
    TVariable& e = *r.entry;
    e.RefreshFromModel();
    std::vector<std::string> fields;
    if (a.name) fields.push_back(r.name);
    if (a.value) {
        std::string value;
        // An unexpanded vector or matrix leaves the value empty, but the field is still added, so
        // the columns of several copied lines stay aligned.
        if (!r.whole) {
            switch (e.arithType) {
            case EntryInteger: value = platform::StringFormatC("%d", static_cast<int>(e.Value(r.row, r.column))); break;
            case EntryBoolean: value = e.Value(r.row, r.column) != 0.0 ? "True" : "False"; break;
            case EntryString: e.GetStringValue(value, r.row, r.column); break;
            // Reals and unknown types are formatted here. The unit goes into the value field only
            // when showUnitWithName is set, and allowPrefix matters only in that case.
            default:
                value = a.showUnitWithName ? e.FormatValueWithUnit(r.row, r.column, a.allowPrefix != 0)
                                           : e.FormatValue(r.row, r.column);
                break;
            }
        }
        fields.push_back(value);
    }
    if (a.quantity) fields.push_back(QuantityName(e));
    if (a.unit) fields.push_back(ShownUnitName(e));
    if (a.description) fields.push_back(e.description);
    if (a.kind) fields.push_back(e.GetKindText());
    if (a.arithmetic) fields.push_back(CopyArithText(e.arithType));
    const std::string separator = a.separator == CCopyVariablesAttributes::Comma ? ",\t" : "\t";
    std::string line;
    // The separator goes between fields, not after the last one: with the comma setting, the
    // fields x, 3 and m give "x,", tab, "3,", tab, "m".
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? separator : std::string()) + fields[i];
    return line;
}

}  // namespace

void CModelDlg::CopySpecified()
{
    const int row = SelectedRow();
    if (row < 0) return;
    CCopyVariablesAttributes attributes(this);
    if (attributes.DoModal() != ui::IDOK) return;
    CopyToClipboard(CopiedLine(*RowAt(row), attributes));
}

void CModelDlg::CopyVariables()
{
    if (!SelectedNode()) return;
    CCopyVariablesAttributes attributes(this);
    if (attributes.DoModal() != ui::IDOK) return;
    auto* list = Control<ui::CListCtrl>(kListId);
    std::string text;
    // Going through the item data copies the rows in the order the list shows them, sorted or not.
    // Only listed rows are included, so entries hidden by the options are left out.
    for (int i = 0; list && i < list->GetItemCount(); ++i)
        text += CopiedLine(rows_[list->GetItemData(i)], attributes) + "\n";
    MyCString error;
    if (CopyTextToClipboard(nullptr, text.c_str(), error))
        PostLogInfo("Variables are copied to the clipboard.");
    else
        PostLogError("Error copying variables to the clipboard.");
}

void CModelDlg::SendToMatlab()
{
    const int row = SelectedRow();
    if (row < 0) return;
    const VariableRow& r = *RowAt(row);
    CGetNameDialog ask(this);
    ask.label = "Matlab variable name";
    if (ask.DoModal() != ui::IDOK) return;
    // OK with an empty name ends the command with a message; the user has to start it again to
    // enter another.
    if (ask.name.empty()) {
        platform::MessageBox("No valid name", "Error", platform::MB_OK);
        return;
    }
    const TVariable& e = *r.entry;
    // The values lie row by row, so an element is found at row * columns + column: with 3 columns,
    // row 1 and column 2 give index 5. Expanded rows go out as a 1 by 1 matrix, otherwise the
    // entire block is sent.
    if (expand_)
        MatlabSendMatrix(ask.name.c_str(), &e.values[static_cast<std::size_t>(r.row * e.columns + r.column)], 1, 1);
    else
        MatlabSendMatrix(ask.name.c_str(), e.values.data(), e.rows, e.columns);
}

void CModelDlg::ShowMatrix()
{
    const int row = SelectedRow();
    if (row < 0) return;
    const VariableRow& r = *RowAt(row);
    TVariable& e = *r.entry;
    // Up to 16 rows and 8 columns open without a question. A size of 17 by 1 or 1 by 9 already
    // asks first, and any answer but Yes drops the command.
    if (!(e.rows <= 16 && e.columns < 9) &&
        platform::MessageBox("The matrix is rather large,\n\rdo you want to show it in a separate window anyway?",
                             "Warning", platform::MB_YESNO) != platform::IDYES)
        return;
    CMatrixEditor viewer(this);
    // The bare pointer passed to SetValues carries no dimensions, so the size has to be given
    // separately.
    viewer.SetSize(e.rows, e.columns);
    viewer.SetValues(e.values.data());
    viewer.SetType(e.arithType);
    viewer.SetViewer();
    std::string unitText;
    viewer.title = e.GetUnitText(unitText) ? r.name + " " + unitText : r.name;
    viewer.DoModal();
}

// Stores the options, applies the display units to the model, copies the selected row into the
// chosen fields and closes. Options are stored first, so they are kept even when a running
// simulation stops the rest.
void CModelDlg::OnOK()
{
    StoreProfile();
    if (tree_ && model_) {
        // Display units reach the model only while no run records into it.
        platform::SingleLock lock(GlobalSimulationMutex());
        // Without the lock the dialog stays open with its trees, rows and earlier chosen fields
        // untouched, and OK can be pressed again later. The lock is released at the end of this
        // block, before the result is gathered.
        if (!model_->TryLockIdle(lock)) {
            PostLogError("Simulation Still running: Stop simulation first.");
            return;
        }
        tree_->ApplyDisplayUnits();
        model_->ApplyUnitChangesToRecordedData();
    }
    const int row = SelectedRow();
    TModel* node = SelectedNode();
    // Everything is reset first, so OK without a selected row gives an empty name and null
    // pointers, not the result of an earlier choice.
    chosenName.clear();
    chosenCell = nullptr;
    chosenRows = chosenColumns = 0;
    chosenVariable = nullptr;
    chosenElementRow = chosenElementColumn = 0;
    if (node && row >= 0) {
        const VariableRow& r = *RowAt(row);
        chosenName = VariableRowFullName(node, r);
        chosenCell = VariableRowCell(r);
        chosenVariable = r.entry->variable;
        chosenElementRow = r.row;
        chosenElementColumn = r.column;
        // A size above 0 tells the caller that a whole vector or matrix was chosen. An unexpanded
        // 3 by 4 matrix gives 3 and 4; its expanded element at row 1, column 2 leaves both at 0
        // and is described by the element indices.
        if (r.whole) {
            chosenRows = r.entry->rows;
            chosenColumns = r.entry->columns;
        }
    }
    // This must come last, as the row read above may point into one of the trees deleted here.
    DeleteSelectionTrees();
    EndDialog(ui::IDOK);
}

// Skips ApplyDisplayUnits, so unit choices do not reach the model. The chosen fields are not
// cleared either, so callers must look at the dialog's result before using them.
void CModelDlg::OnCancel()
{
    DeleteSelectionTrees();
    EndDialog(ui::IDCANCEL);
}

// Releases the trees in order of dependence: list lines, rows_ with its entry pointers, the
// filler's links to nodes, then the trees themselves. It runs on OK or Cancel and again in
// OnDestroy, where it finds the trees already reset.
void CModelDlg::DeleteSelectionTrees()
{
    // The rows may show entries of these trees.
    if (auto* list = Control<ui::CListCtrl>(kListId)) list->DeleteAllItems();
    rows_.clear();
    filler_.Clear();
    favorites_.reset();
    inputProbes_.reset();
    outputProbes_.reset();
}

// Writes the options and four column widths under the keys OnInitDialog reads, so a key must be
// changed in both places. If the list control is missing, the widths last noted are written.
void CModelDlg::StoreProfile()
{
    if (auto* list = Control<ui::CListCtrl>(kListId)) {
        quantityWidth_ = list->GetColumnWidth(kQuantityColumn);
        unitWidth_ = list->GetColumnWidth(kUnitColumn);
        kindWidth_ = list->GetColumnWidth(kKindColumn);
        arithWidth_ = list->GetColumnWidth(kArithColumn);
    }
    platform::WriteProfileInt(kSection, "VarChooserDialogShowVars", showVariables_);
    platform::WriteProfileInt(kSection, "VarChooserDialogShowAliasVars", showAlias_);
    platform::WriteProfileInt(kSection, "VarChooserDialogShowDepsAlgs", showDependent_);
    platform::WriteProfileInt(kSection, "VarChooserDialogShowStates", showStates_);
    platform::WriteProfileInt(kSection, "VarChooserDialogExpandMatrices", expand_);
    platform::WriteProfileInt(kSection, "VarChooserDialogQuantListWidth", quantityWidth_);
    platform::WriteProfileInt(kSection, "VarChooserDialogUnitListWidth", unitWidth_);
    platform::WriteProfileInt(kSection, "VarChooserDialogKindListWidth", kindWidth_);
    platform::WriteProfileInt(kSection, "VarChooserDialogArithTypeListWidth", arithWidth_);
}

void CModelDlg::OnDestroy()
{
    // Widths and placement are read from live windows, so both are stored before the base class
    // finishes. This call also covers Cancel, which does not store the options itself.
    StoreProfile();
    StoreDialogPlacement(*this, kPlacement);
    DeleteSelectionTrees();
    treeImages_.DeleteImageList();
    listImages_.DeleteImageList();
    ui::CDialog::OnDestroy();
}

ui::LRESULT CModelDlg::WindowProc(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    // Other code can have the values refreshed by sending this message to the window; everything
    // else goes to the base class.
    if (message == RefreshValuesMessage) {
        RefreshValues();
        return 0;
    }
    return ui::CDialog::WindowProc(message, wParam, lParam);
}

void CModelDlg::Layout(int cx, int cy)
{
    // A height below 240 is corrected in the window itself, and cy is raised to match, so the rest
    // computes with the new size.
    if (cy < kMinHeight) {
        ui::Rect r = GetWindowRect();
        r.bottom = r.top + kMinHeight;
        MoveWindow(r);
        cy = kMinHeight;
    }
    auto rect = [this](int id) {
        CWnd* c = GetDlgItem(id);
        return c ? c->GetWindowRect() : ui::Rect{};
    };
    auto move = [this](int id, const ui::Rect& r) {
        if (CWnd* c = GetDlgItem(id)) c->MoveWindow(r);
    };
    // The controls below the lists keep their distance from the bottom.
    const ui::Rect group = rect(kShowGroupId);
    const int below = cy - group.top + rect(kExpandId).Height() + 2 * kMargin;
    // The tree and list share this lower edge, which is kept at 47 or more so that they do not
    // shrink to nothing.
    const int bottom = std::max(kMargin + 40, cy - below);
    const int inner = cx - 3 * kMargin;
    // The tree takes 38/105 of the width left after three margins. For cx 430, inner is 409 and
    // the share is 148 in integer arithmetic, so the tree ends at 155 and the list runs from 162
    // to 423.
    const int treeRight = kMargin + inner * 38 / 105;
    const int top = rect(kTreeId).top;
    const int labelTop = rect(kTreeLabelId).top, labelBottom = rect(kTreeLabelId).bottom;
    move(kTreeLabelId, {kMargin, labelTop, treeRight, labelBottom});
    move(kListLabelId, {treeRight + kMargin, labelTop, cx - kMargin, labelBottom});
    move(kTreeId, {kMargin, top, treeRight, bottom});
    move(kListId, {treeRight + kMargin, top, cx - kMargin, bottom});
}
