/*
 * Edits copies of a model's parameters and initial values, and shows its constants, in a dialog
 * with a tree of nodes, three lists and one set of value controls. SetControls loads the selected
 * row into the controls and records it in editTab_ and editAt_; StoreValue reads the controls back
 * into that recorded row. It therefore has to run before the node, the tab or the row layout
 * changes. Typed values stay in the tree of copies until CommitToModel writes them to the model
 * under the simulation lock. Import goes the other way, from a file into the model and then into
 * the copies.
 */
#include "simulator/dialogs/parinitsdlg.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "filehelpers.h"
#include "mycarray.h"
#include "mycstring.h"
#include "platform/cnumbers.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/simulationlock.h"
#include "platform/ui/bitmaps.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/tabctrl.h"
#include "platform/ui/treectrl.h"
#include "platform/ui/uidefs.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/getnamedialog.h"
#include "simulator/dialogs/matrixeditor.h"
#include "simulator/dialogs/multirundialogsupport.h"
#include "simulator/dialogs/mycontrols.h"
#include "simulator/dialogs/spinstep.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/matlab/matlablink.h"
#include "simulator/model/model.h"
#include "simulator/model/modeleditor.h"
#include "unitseditor/database/dquitems.h"

using ui::ControlKind;

namespace {

constexpr char kSection[] = "DialogProps";
constexpr char kPlacement[] = "ParInitsDialog";
constexpr int kMinHeight = 225;
constexpr int kMargin = 7;
// In the order of the tabs, so a tab number is also the index here, in kWidthKeys, rows_, widths_
// and sortState_. In kWidthKeys the second index stands for the quantity, unit and arithmetic type
// columns.
constexpr int kLists[3] = {CParInitsDlg::kParametersListId, CParInitsDlg::kInitialValuesListId,
                           CParInitsDlg::kConstantsListId};
constexpr const char* kWidthKeys[3][3] = {
    {"ParInitsDialogParsQuantListWidth", "ParInitsDialogParsUnitListWidth", "ParInitsDialogParsArithTypeListWidth"},
    {"ParInitsDialogInitsQuantListWidth", "ParInitsDialogInitsUnitListWidth",
     "ParInitsDialogInitsArithTypeListWidth"},
    {"ParInitsDialogConstsQuantListWidth", "ParInitsDialogConstsUnitListWidth",
     "ParInitsDialogConstsArithTypeListWidth"},
};
// Many of these share the same place in the dialog. SetControls hides and disables all of them
// before it shows the few that suit the row, so a new value control has to be added here too.
constexpr int kValueControls[] = {CParInitsDlg::kValueLabelId, CParInitsDlg::kRealId,       CParInitsDlg::kRealSpinId,
                                  CParInitsDlg::kIntegerId,    CParInitsDlg::kIntegerSpinId, CParInitsDlg::kTrueId,
                                  CParInitsDlg::kFalseId,      CParInitsDlg::kStringId,     CParInitsDlg::kBrowseId,
                                  CParInitsDlg::kEditMatrixId, CParInitsDlg::kMatlabSendId, CParInitsDlg::kMatlabReadId,
                                  CParInitsDlg::kUnitId};

// Prefixes need a unit that allows them and the user's general setting; an entry without a unit
// gets none.
bool PrefixesFor(const TVariable& e)
{
    const DquUnit* u = e.ShownUnit();
    return u && u->prefixAllowed == 1 && UseNumericPrefixes();
}

}  // namespace

CParInitsDlg::CParInitsDlg(Model* model, TModel* parameterTree, int chooseMode, ui::CWnd* parent)
    : ui::CDialog(139, parent), model_(model), tree_(parameterTree), chooseMode_(chooseMode)
{
    SetCaption("Parameter/Initial Values Editor");
    SetSize(430, 250);
    SetIcon(142);
    Declare(ControlKind::Static, kTreeLabelId, "Model Hierarchy:", {7, 5, 150, 14});
    Declare(ControlKind::Tree, kTreeId, "", {7, 16, 150, 190}, kHierarchyTreeStyle);
    Declare(ControlKind::Tab, kTabId, "", {155, 7, 423, 20}, ui::WS_TABSTOP);
    // The three lists lie on top of each other. The first starts visible, and FillLists later
    // shows the one of the current tab.
    for (int id : kLists)
        Declare(ControlKind::ListView, id, "", {155, 21, 423, 160},
                ui::WS_BORDER | ui::WS_TABSTOP | ui::LVS_REPORT | ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS)
            .visible = id == kParametersListId;
    Declare(ControlKind::Static, kValueLabelId, "Value :", {155, 167, 185, 177});
    Declare(ControlKind::Edit, kRealId, "", {188, 165, 268, 177}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::Spin, kRealSpinId, "", {268, 165, 278, 177}, ui::UDS_ALIGNRIGHT);
    Declare(ControlKind::Edit, kIntegerId, "", {188, 165, 268, 177}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::Spin, kIntegerSpinId, "", {268, 165, 278, 177}, ui::UDS_ALIGNRIGHT | ui::UDS_SETBUDDYINT);
    Declare(ControlKind::RadioButton, kTrueId, "&True", {188, 166, 225, 176}, ui::WS_GROUP | ui::WS_TABSTOP);
    Declare(ControlKind::RadioButton, kFalseId, "&False", {228, 166, 265, 176});
    Declare(ControlKind::Edit, kStringId, "", {188, 165, 330, 177}, ui::WS_TABSTOP | ui::ES_AUTOHSCROLL);
    Declare(ControlKind::PushButton, kBrowseId, "&Browse", {333, 164, 373, 178}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kEditMatrixId, "Edit Matrix Or Vector", {188, 164, 280, 178}, ui::WS_TABSTOP);
    Declare(ControlKind::ComboBox, kUnitId, "", {283, 165, 330, 230}, ui::CBS_DROPDOWNLIST | ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kMatlabSendId, "To Matlab", {376, 164, 423, 178}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kMatlabReadId, "From Matlab", {376, 180, 423, 194}, ui::WS_TABSTOP);
    Declare(ControlKind::CheckBox, kExpandId, "Expand Vectors/Matrices", {7, 196, 150, 208}, ui::WS_TABSTOP);
    // Enter stores the value and goes on; the button itself is not seen.
    Declare(ControlKind::DefPushButton, kEnterValueId, "Enter Value", {0, 0, 0, 0});
    Declare(ControlKind::PushButton, ui::IDOK, "OK", {155, 229, 205, 243}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, ui::IDCANCEL, "Cancel", {209, 229, 259, 243}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kApplyId, "&Apply", {263, 229, 313, 243}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kImportId, "Import", {317, 229, 367, 243}, ui::WS_TABSTOP);
    Declare(ControlKind::PushButton, kHelpId, "&Help", {373, 229, 423, 243}, ui::WS_TABSTOP);

    OnCommand(kHelpId, ui::BN_CLICKED,
              [] { ShowHelpTopic("Standard_Program_Features/ParametersInitialValues.htm", 1); });
    OnCommand(kEnterValueId, ui::BN_CLICKED, [this] { OnEnter(); });
    OnCommand(kApplyId, ui::BN_CLICKED, [this] { OnApply(); });
    OnCommand(kImportId, ui::BN_CLICKED, [this] { Import(); });
    OnCommand(kBrowseId, ui::BN_CLICKED, [this] { Browse(); });
    OnCommand(kEditMatrixId, ui::BN_CLICKED, [this] { EditMatrix(); });
    OnCommand(kMatlabSendId, ui::BN_CLICKED, [this] { MatlabSend(); });
    OnCommand(kMatlabReadId, ui::BN_CLICKED, [this] { MatlabRead(); });
    OnCommand(kUnitId, ui::CBN_SELCHANGE, [this] { OnUnitChosen(); });
    OnCommand(kExpandId, ui::BN_CLICKED, [this] {
        // The box has already changed its mark when this runs. If the value cannot be read, the
        // mark is set back to match expand_, and the rows stay as they are.
        if (!StoreValue()) {
            CheckDlgButton(kExpandId, expand_);
            return;
        }
        expand_ = IsDlgButtonChecked(kExpandId);
        FillLists(true);
    });
    OnNotify(kTreeId, ui::TVN_SELCHANGING, [this](ui::NMHDR&) -> ui::LRESULT {
        // A value that cannot be read keeps the node.
        return filling_ || StoreValue() ? 0 : 1;
    });
    OnNotify(kTreeId, ui::TVN_SELCHANGED, [this](ui::NMHDR&) -> ui::LRESULT {
        // While OnInitDialog builds the tree, selection messages are ignored; it fills the lists
        // itself once the right node is selected.
        if (!filling_) FillLists(true);
        return 0;
    });
    // A nonzero result refuses the change of tab, so a value that cannot be read stays in front of
    // the user.
    OnNotify(kTabId, ui::TCN_SELCHANGING, [this](ui::NMHDR&) -> ui::LRESULT { return StoreValue() ? 0 : 1; });
    OnNotify(kTabId, ui::TCN_SELCHANGE, [this](ui::NMHDR&) -> ui::LRESULT {
        OnTabChange();
        return 0;
    });
    for (int id : kLists) {
        OnNotify(id, ui::NM_CLICK, [this](ui::NMHDR&) -> ui::LRESULT {
            OnListClick();
            return 0;
        });
        OnNotify(id, ui::NM_DBLCLK, [this](ui::NMHDR&) -> ui::LRESULT {
            OnListDoubleClick();
            return 0;
        });
        OnNotify(id, ui::LVN_COLUMNCLICK, [this](ui::NMHDR& header) -> ui::LRESULT {
            OnHeaderClick(reinterpret_cast<ui::NMLISTVIEW&>(header).iSubItem);
            return 0;
        });
    }
    OnNotify(kRealSpinId, ui::UDN_DELTAPOS, [this](ui::NMHDR& header) -> ui::LRESULT {
        auto& change = reinterpret_cast<ui::NMUPDOWN&>(header);
        // The spin rests at 10 in a range of 9 to 11, so a step up passes 11 and a step down 9.
        // Only the direction matters; the number itself lives in real_.
        OnRealSpin(change.iPos + change.iDelta);
        // The spin stays at its resting position.
        return 1;
    });
    OnScroll([this](int, int, ui::CWnd* control) {
        // The spin has put its new number into the edit, and StoreValue picks it up from there.
        if (control && control->GetDlgCtrlID() == kIntegerSpinId) StoreValue();
    });
}

CParInitsDlg::~CParInitsDlg()
{
    // Destroyed here, while virtual calls still reach this class: OnDestroy stores the column
    // widths and the placement and needs the members alive.
    if (HasWindow()) DestroyWindow();
}

int CParInitsDlg::ListId(int tab) const { return kLists[std::clamp(tab, 0, 2)]; }

ui::CListCtrl* CParInitsDlg::List(int tab) const { return Control<ui::CListCtrl>(ListId(tab)); }

TModel* CParInitsDlg::SelectedNode() const
{
    const auto* tree = Control<ui::CTreeCtrl>(kTreeId);
    return tree ? filler_.FindNode(tree->GetSelectedItem()) : nullptr;
}

int CParInitsDlg::SelectedRow() const
{
    const ui::CListCtrl* list = List(tab_);
    return list ? list->GetNextItem(-1, ui::LVNI_SELECTED) : -1;
}

// Goes from the list row to rows_ through the item data, not through the row number, which changes
// when the list is sorted. The pointer leads into the vector, so it is no longer valid after
// FillLists(true).
const VariableRow* CParInitsDlg::SelectedEntryRow() const
{
    const ui::CListCtrl* list = List(tab_);
    const int row = SelectedRow();
    if (!list || row < 0) return nullptr;
    const std::uintptr_t at = list->GetItemData(row);
    return at < rows_[tab_].size() ? &rows_[tab_][at] : nullptr;
}

// A row outside the list is ignored. Callers follow with SetControls where the value controls have
// to change too, since no handler here reacts to a selection set by code.
void CParInitsDlg::SelectRow(int tab, int row)
{
    ui::CListCtrl* list = List(tab);
    if (!list || row < 0 || row >= list->GetItemCount()) return;
    list->SetItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    list->EnsureVisible(row);
}

bool CParInitsDlg::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    // Keeps the tree's selection messages from storing or filling anything until the initial node
    // is chosen.
    filling_ = true;
    if (chooseMode_) {
        ShowDlgItem(kApplyId, false);
        ModifyStyleEx(0, ui::WS_EX_TOPMOST);
    }
    auto* tree = Control<ui::CTreeCtrl>(kTreeId);
    CreateHierarchyImages(treeImages_);
    if (tree) tree->SetImageList(&treeImages_, ui::TVSIL_NORMAL);
    filler_.Attach(tree);
    if (tree_) {
        filler_.InsertSubtree(tree_, 0, 1, nullptr);
        filler_.SortChildren(true);
        tree->Expand(tree_->treeItem, ui::TVE_EXPAND);
    }
    if (auto* spin = Control<ui::CSpinButtonCtrl>(kRealSpinId)) {
        // With room for one step each way the spin can report both directions from its middle
        // position.
        spin->SetRange(9, 11);
        spin->SetPos(10);
    }
    if (auto* spin = Control<ui::CSpinButtonCtrl>(kIntegerSpinId)) {
        spin->SetBuddy(GetDlgItem(kIntegerId));
        spin->SetRange(-32767, 32767);
    }
    if (auto* units = Control<ui::CComboBox>(kUnitId)) units->SetDroppedWidth(100);
    // Read before the first FillLists, which uses it to decide between one row for a matrix and
    // one row for each cell.
    expand_ = platform::GetProfileInt(kSection, "ParInitsDialogExpandMatrices", 0);
    CheckDlgButton(kExpandId, expand_);
    if (listImages_.IsCreated()) listImages_.DeleteImageList();
    listImages_.Create(ui::IDB_PARAMETER_KINDS, 16, ui::RGB(255, 255, 255));
    for (int t = 0; t < 3; ++t) {
        for (int k = 0; k < 3; ++k)
            widths_[t][k] = platform::GetProfileInt(kSection, kWidthKeys[t][k], k < 2 ? 120 : 70);
        ui::CListCtrl* list = List(t);
        if (!list) continue;
        list->SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
        list->SetImageList(&listImages_, ui::LVSIL_SMALL);
        const struct {
            const char* title;
            int width;
        } columns[] = {{"Name", 120},           {"Value", 130},       {"Quantity", widths_[t][0]},
                       {"Unit", widths_[t][1]}, {"Description", 10},  {"Arithmetic Type", widths_[t][2]}};
        for (int i = 0; i < 6; ++i) list->InsertColumn(i, columns[i].title, ui::LVCFMT_LEFT, columns[i].width);
    }
    if (auto* tabs = Control<ui::CTabCtrl>(kTabId)) {
        tabs->InsertItem(0, "Parameters");
        tabs->InsertItem(1, "Initial Values");
        tabs->InsertItem(2, "Constants");
        tabs->SetCurSel(0);
    }
    RestoreDialogPlacement(*this, kPlacement);
    const ui::Rect r = GetWindowRect();
    Layout(r.Width(), r.Height());

    // The initial selection: the deepest node of the path, then the row.
    std::vector<std::string> parts;
    if (tree_) parts = InitialSelectionPath(*tree_, initial_);
    std::uintptr_t item = 0;
    // Returns how many parts of the path were matched by tree nodes. Without a match item stays 0
    // and the root is selected.
    const int matched = filler_.FindItemByPath(parts, item, 0);
    if (tree) tree->SelectItem(item ? item : tree->GetRootItem());
    filling_ = false;
    FillLists(true);
    // A part left over after the matched nodes is taken as the name of a row. For a path of three
    // parts with two matched, parts[2] is looked up in the lists, and the first tab that has it is
    // opened with that row selected.
    if (matched > 0 && matched < static_cast<int>(parts.size())) {
        for (int t = 0; t < 3; ++t) {
            ui::CListCtrl* list = List(t);
            const int row = list ? list->FindItem(parts[static_cast<std::size_t>(matched)]) : -1;
            if (row < 0) continue;
            tab_ = t;
            if (auto* tabs = Control<ui::CTabCtrl>(kTabId)) tabs->SetCurSel(t);
            SelectRow(t, row);
            break;
        }
        // Fills nothing again; it shows the list of the tab found and loads the selected row into
        // the controls.
        FillLists(false);
    }
    return true;
}

// With refill the rows of all three tabs are rebuilt for the selected node; without it only the
// visible list changes. Both end in SetControls, which overwrites the value controls, so an edit
// worth keeping must be stored before the call.
void CParInitsDlg::FillLists(bool refill)
{
    for (int t = 0; t < 3; ++t) ShowDlgItem(ListId(t), t == tab_);
    if (refill) {
        // The rows are about to be cleared. Without this, a later StoreValue could take the old
        // index for one of the new rows.
        editAt_ = -1;
        TModel* node = SelectedNode();
        for (int t = 0; t < 3; ++t) {
            ui::CListCtrl* list = List(t);
            rows_[t].clear();
            sortState_[t] = 0;
            if (!list) continue;
            list->DeleteAllItems();
            if (!node) continue;
            std::vector<TVariable*> entries;
            std::vector<std::string> names;
            if (t == ParametersTab) node->CollectParameters(entries, names);
            else if (t == InitialValuesTab) node->CollectInitialValues(entries, names);
            else node->CollectConstants(entries, names);
            for (std::size_t i = 0; i < entries.size(); ++i)
                AppendVariableRows(rows_[t], entries[i], names[i], expand_ != 0);
            // Runs over the rows and not the entries, because an expanded matrix adds several rows
            // for one entry. Each row stores its index as item data, the link back used by
            // SelectedEntryRow and EditedRow.
            for (std::size_t i = 0; i < rows_[t].size(); ++i) {
                const int index = static_cast<int>(i);
                InsertVariableRow(*list, index, rows_[t][i], t == ParametersTab ? 0 : 1);
                list->SetItemText(index, kArithColumn, ArithTypeText(rows_[t][i].entry->arithType));
                list->SetItemData(index, i);
            }
            SizeVariableColumns(*list);
            if (list->GetItemCount() > 0) SelectRow(t, 0);
        }
    }
    SetControls();
}

// Finds the row whose value is in the controls, which after a click need not be the selected one.
// The list is searched for the item data, as sorting may have moved the row. Null, with listIndex
// -1, when nothing is being edited or the row is gone.
const VariableRow* CParInitsDlg::EditedRow(int& listIndex) const
{
    listIndex = -1;
    const ui::CListCtrl* list = List(editTab_);
    if (!list || editAt_ < 0 || editAt_ >= static_cast<int>(rows_[editTab_].size())) return nullptr;
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (list->GetItemData(i) == static_cast<std::uintptr_t>(editAt_)) listIndex = i;
    return listIndex >= 0 ? &rows_[editTab_][static_cast<std::size_t>(editAt_)] : nullptr;
}

// Chooses the controls by the kind of the selected row and fills them. Rows for a whole matrix get
// the edit button instead of a value, and constants get no value control at all. It must run after
// each change of selection, otherwise StoreValue would still write to the previous row.
void CParInitsDlg::SetControls()
{
    for (int id : kValueControls) {
        ShowDlgItem(id, false);
        EnableDlgItem(id, false);
    }
    // Stays NoEdit for constants and whole matrices; ReadControls then accepts whatever the
    // controls hold.
    editing_ = NoEdit;
    auto* units = Control<ui::CComboBox>(kUnitId);
    if (units) units->ResetContent();
    const VariableRow* r = SelectedEntryRow();
    editTab_ = tab_;
    // The distance from the start of the vector is the row's index. With no row it is -1, and
    // StoreValue then has nothing to write.
    editAt_ = r ? static_cast<int>(r - rows_[tab_].data()) : -1;
    if (!r) {
        real_ = 0.0;
        integer_ = 0;
        boolean_ = 0;
        text_.clear();
        WriteControls();
        return;
    }
    const TVariable& e = *r->entry;
    auto show = [this](int id) {
        ShowDlgItem(id, true);
        EnableDlgItem(id, true);
    };
    const DquUnit* shown = e.ShownUnit();
    if (shown && shown->quantity && !r->whole && units) {
        show(kUnitId);
        for (int i = 0; i < shown->quantity->units.GetSize(); ++i) {
            const DquUnit* u = shown->quantity->units[i];
            const int at = units->AddString(static_cast<const char*>(u->symbol));
            // The unit's address travels with the item, and OnUnitChosen turns it back into a
            // pointer.
            units->SetItemData(at, reinterpret_cast<std::uintptr_t>(u));
            if (u == shown) units->SetCurSel(at);
        }
    }
    if (tab_ == ConstantsTab) {
        show(kMatlabSendId);
        if (r->whole) show(kEditMatrixId);
        // Leaves before any value is loaded; constants can be looked at, sent to Matlab and shown
        // in another unit.
        return;
    }
    show(kValueLabelId);
    if (r->whole) {
        show(kEditMatrixId);
    } else {
        const double v = e.Value(r->row, r->column);
        switch (e.arithType) {
        case EntryInteger:
            editing_ = IntegerEdit;
            integer_ = static_cast<int>(v);
            show(kIntegerId);
            show(kIntegerSpinId);
            break;
        case EntryBoolean:
            editing_ = BooleanEdit;
            // Counts the radio buttons and not the truth value: 0 is True and 1 is False. A value
            // of 1.0 gives 0, and StoreValue turns 0 back into 1.0.
            boolean_ = v > 0.0 ? 0 : 1;
            show(kTrueId);
            show(kFalseId);
            break;
        case EntryString:
            editing_ = StringEdit;
            e.GetStringValue(text_, r->row, r->column);
            show(kStringId);
            show(kBrowseId);
            break;
        default:
            editing_ = RealEdit;
            real_ = v;
            show(kRealId);
            show(kRealSpinId);
            break;
        }
    }
    if (e.arithType != EntryString) {
        show(kMatlabSendId);
        show(kMatlabReadId);
    }
    WriteControls();
    const int focus = editing_ == RealEdit      ? kRealId
                      : editing_ == IntegerEdit ? kIntegerId
                      : editing_ == BooleanEdit ? (boolean_ ? kFalseId : kTrueId)
                      : editing_ == StringEdit  ? kStringId
                                                : 0;
    if (focus) GotoDlgCtrl(GetDlgItem(focus));
}

// Writes all value controls, including the hidden ones, from real_, integer_, boolean_ and text_.
void CParInitsDlg::WriteControls()
{
    const VariableRow* r = SelectedEntryRow();
    double x = real_;
    std::string number, prefix;
    FormatSiNumber(x, number, prefix, r && PrefixesFor(*r->entry));
    SetDlgItemText(kRealId, number + prefix);
    SetDlgItemText(kIntegerId, platform::StringFormatC("%d", integer_));
    if (auto* spin = Control<ui::CSpinButtonCtrl>(kIntegerSpinId)) {
        spin->SetPos(integer_);
        // Written a second time because a spin with UDS_SETBUDDYINT may put its own position into
        // the edit, and that is limited to -32767 to 32767. An integer of 100000 would otherwise
        // not be shown as it is.
        SetDlgItemText(kIntegerId, platform::StringFormatC("%d", integer_));
    }
    CheckRadioButton(kTrueId, kFalseId, boolean_ ? kFalseId : kTrueId);
    SetDlgItemText(kStringId, text_);
}

void CParInitsDlg::DoDataExchange(ui::CDataExchange* dx)
{
    // UpdateData comes through here. The test keeps an integer edit that is hidden or left over
    // from another row from being checked or changing integer_.
    if (editing_ == IntegerEdit) ui::DDX_Text(dx, kIntegerId, integer_);
}

// Takes the visible value control into its field without touching the entry. False means the text
// is not a number; the field then keeps its old value, and the caller must not move on.
bool CParInitsDlg::ReadControls()
{
    switch (editing_) {
    case RealEdit: {
        // At most 126 characters of the text are parsed.
        const std::string text = GetDlgItemText(kRealId).substr(0, 126);
        double value = 0.0;
        if (!ParseSiNumber(text, value)) {
            ui::AppMessageBox("Invalid Scientific Number", platform::MB_OK);
            GotoDlgCtrl(GetDlgItem(kRealId));
            return false;
        }
        real_ = value;
        return true;
    }
    case IntegerEdit: return UpdateData(true);
    case BooleanEdit: boolean_ = IsDlgButtonChecked(kTrueId) ? 0 : 1; return true;
    case StringEdit: text_ = GetDlgItemText(kStringId); return true;
    default: return true;
    }
}

// Writes the controls into the copy of the recorded row and refreshes its texts. The result is 0
// only when the controls cannot be read; having no row to store into counts as success, so that
// the tree and tabs stay usable on empty lists. The model itself is not touched.
int CParInitsDlg::StoreValue()
{
    if (!ReadControls()) return 0;
    int row = -1;
    const VariableRow* r = EditedRow(row);
    ui::CListCtrl* list = List(editTab_);
    if (!SelectedNode() || !r || !list) return 1;
    TVariable& e = *r->entry;
    // Constants and whole matrices are not written from the controls; for them only the list texts
    // below are refreshed.
    if (editTab_ != ConstantsTab && !r->whole) {
        switch (editing_) {
        case RealEdit: e.SetValue(r->row, r->column, real_); break;
        case IntegerEdit: e.SetValue(r->row, r->column, static_cast<double>(integer_)); break;
        case BooleanEdit: e.SetValue(r->row, r->column, boolean_ ? 0.0 : 1.0); break;
        case StringEdit: e.SetText(r->row, r->column, text_); break;
        default: break;
        }
    }
    list->SetItemText(row, kValueColumn, VariableRowValue(*r));
    list->SetItemText(row, kUnitColumn, ShownUnitName(e));
    SizeVariableColumns(*list);
    return 1;
}

// Returns 0 only when the lock was not obtained, in which case nothing was written. Without a
// model or a tree there is nothing to do, and that counts as success.
int CParInitsDlg::CommitToModel()
{
    if (!model_ || !tree_) return 1;
    // Also in choose mode the lock is taken here: the caller lets it go
    // while the person works in the dialog.
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!lock.Lock(kCommandLockWaitMs)) {
        PostLogError("Unable to lock the simulation thread: the values were not written.");
        return 0;
    }
    // The lock is held until the function returns, so the reset, the writing and the notice all
    // happen while it is held.
    model_->ResetRunStateUnlessBusy();
    tree_->WriteToModel();
    model_->NotifyValuesChanged();
    return 1;
}

// Publishes the selected row for the caller. The row and column counts stay 0 for a single value
// and are set for a whole matrix; without a selection the name is empty and the cell is null.
void CParInitsDlg::SetChosenName()
{
    chosenName.clear();
    chosenCell = nullptr;
    chosenRows = chosenColumns = 0;
    const TModel* node = SelectedNode();
    const VariableRow* r = SelectedEntryRow();
    if (!node || !r) return;
    chosenName = VariableRowFullName(node, *r);
    chosenCell = VariableRowCell(*r);
    if (r->whole) {
        chosenRows = r->entry->rows;
        chosenColumns = r->entry->columns;
    }
}

void CParInitsDlg::OnApply()
{
    StoreValue();
    if (CommitToModel()) SetChosenName();
}

void CParInitsDlg::OnOK()
{
    if (!StoreValue()) return;
    // The dialog may still stay open after this, but storing the widths twice does no harm:
    // OnDestroy writes them again.
    StoreProfile();
    // Values that could not be written keep the dialog open.
    if (!CommitToModel()) return;
    SetChosenName();
    EndDialog(ui::IDOK);
}

// The controls are not stored and the model is not written. Values from an earlier Apply or Import
// stay in the model.
void CParInitsDlg::OnCancel() { EndDialog(ui::IDCANCEL); }

// Lets the user type a column of values with Enter alone: the value is stored, the next row
// selected and its value loaded. On the last row the selection stays, and the stored value is
// loaded again.
void CParInitsDlg::OnEnter()
{
    if (!StoreValue()) return;
    ui::CListCtrl* list = List(tab_);
    const int row = SelectedRow();
    if (list && row >= 0 && row + 1 < list->GetItemCount()) SelectRow(tab_, row + 1);
    SetControls();
}

void CParInitsDlg::OnTabChange()
{
    // Limited to 0 to 2, so a missing selection, -1, counts as the first tab. The value of the old
    // tab was already stored when the change was announced.
    if (auto* tabs = Control<ui::CTabCtrl>(kTabId)) tab_ = std::clamp(tabs->GetCurSel(), 0, 2);
    FillLists(false);
}

void CParInitsDlg::OnListClick()
{
    // The click has moved the selection already; the value in the controls
    // belongs to the row that was selected before, which keeps a value that
    // cannot be read.
    if (!StoreValue()) {
        int row = -1;
        // Puts the selection back on the row whose text is wrong, so that the controls and the
        // selected row agree again.
        if (EditedRow(row) && editTab_ == tab_) SelectRow(tab_, row);
        return;
    }
    SetControls();
}

void CParInitsDlg::OnListDoubleClick()
{
    // In choose mode a double click takes the row and closes the dialog like OK. Otherwise it
    // opens the matrix editor for a row that stands for a whole matrix.
    const VariableRow* r = SelectedEntryRow();
    if (chooseMode_ && SelectedNode() && r) {
        OnOK();
        return;
    }
    if (r && r->whole && !expand_) EditMatrix();
}

void CParInitsDlg::OnUnitChosen()
{
    auto* units = Control<ui::CComboBox>(kUnitId);
    const VariableRow* r = SelectedEntryRow();
    if (!units || !r || units->GetCurSel() < 0) return;
    // The typed number belongs to the old unit, so it is stored before the unit changes. Loading
    // it after the change would lose the edit.
    if (!StoreValue()) return;
    r->entry->ChangeDisplayUnit(reinterpret_cast<const DquUnit*>(units->GetItemData(units->GetCurSel())));
    SetControls();
    // Called for its second half: it brings the value and unit texts of the list row up to date.
    StoreValue();
}

void CParInitsDlg::OnRealSpin(int direction)
{
    // Reads the edit first, so that a step starts from what was typed and not from the value last
    // stored.
    if (editing_ != RealEdit || !ReadControls()) return;
    SpinStepDouble(&real_, &direction, GetDlgItem(kRealSpinId), -1e307, 1e307, 0.0, 0.0);
    WriteControls();
    // Parses the text just written, so the value stored is the one the user sees and not a longer
    // one behind it.
    StoreValue();
}

void CParInitsDlg::OnHeaderClick(int column)
{
    if (column != kNameColumn) return;
    // Clicks on the name go through three states: 0 to 1, 1 to 2, then back to 0. There the lists
    // are filled again, which restores the original order and resets the state of the other two
    // tabs as well.
    const int next = (sortState_[tab_] + 1) % 3;
    if (next == 0) {
        FillLists(true);
        return;
    }
    ui::CListCtrl* list = List(tab_);
    if (!list) return;
    SortVariableRows(*list, rows_[tab_], next);
    sortState_[tab_] = next;
}

// Only changes the text in the edit; the entry gets the name with the next StoreValue. The
// experiment's folder serves as search directory, and StripSearchDirectory is given the chosen
// path together with it.
void CParInitsDlg::Browse()
{
    if (editing_ != StringEdit) return;
    MyCArray<MyCString*> directories;
    std::string folder;
    if (model_ && model_->GetExperimentDirectory(folder) && !folder.empty())
        directories.Add(new MyCString(folder.c_str()));
    const MyCString current(GetDlgItemText(kStringId).c_str());
    ChangeToSearchDirectory(current, directories);
    ui::CFileDialog dialog(true, "*.*", GetDlgItemText(kStringId), ui::OFN_HIDEREADONLY,
                           "All Files (*.*)|*.*|Text Files (*.txt)|*.txt|Data Files (*.dat)|*.dat||");
    if (dialog.DoModal() == ui::IDOK) {
        MyCString path(dialog.GetPathName().c_str());
        StripSearchDirectory(path, directories);
        SetDlgItemText(kStringId, static_cast<const char*>(path));
    }
    // The array holds plain pointers made with new above, so its strings are released here, after
    // a cancelled dialog too.
    for (int i = 0; i < directories.GetSize(); ++i) delete directories[i];
}

void CParInitsDlg::EditMatrix()
{
    if (!ReadControls()) return;
    const VariableRow* r = SelectedEntryRow();
    if (!SelectedNode() || !r) return;
    TVariable& e = *r->entry;
    // Up to 16 rows and 8 columns open at once. A matrix of 17 by 1 or 4 by 9 asks first.
    if (!(e.rows <= 16 && e.columns < 9) &&
        platform::MessageBox("The matrix is rather large,\n\rdo you want to edit it in a separate editor anyway?",
                             "Warning", platform::MB_YESNO) != platform::IDYES)
        return;
    CMatrixEditor editor(this);
    editor.SetSize(e.rows, e.columns);
    // The editor gets the address of the copy's own values, and nothing is copied back after it
    // closes. The vector must therefore not change its size while the editor is open.
    editor.SetValues(e.values.data());
    editor.SetType(e.arithType);
    if (tab_ == ConstantsTab) editor.SetViewer();
    std::string unitText;
    editor.title = e.GetUnitText(unitText) ? r->name + " " + unitText : r->name;
    if (editor.DoModal() != ui::IDOK) return;
    // Constants were opened for viewing, so they are not marked. A cancelled editor has already
    // returned above.
    if (tab_ != ConstantsTab) e.MarkChanged();
    FillValues(0);
    SetControls();
}

void CParInitsDlg::MatlabSend()
{
    if (!ReadControls()) return;
    const VariableRow* r = SelectedEntryRow();
    if (!r) return;
    CGetNameDialog ask(this);
    ask.label = "Matlab variable name";
    if (ask.DoModal() != ui::IDOK) return;
    const TVariable& e = *r->entry;
    // With expanded rows just the cell of the selected row is sent, as a 1 by 1 matrix. Values lie
    // row by row: in a matrix with 3 columns, row 1 and column 2, counted from 0, is at 1 * 3 + 2
    // = 5.
    if (expand_)
        MatlabSendMatrix(ask.name.c_str(), &e.values[static_cast<std::size_t>(r->row * e.columns + r->column)], 1, 1);
    else
        MatlabSendMatrix(ask.name.c_str(), e.values.data(), e.rows, e.columns);
}

void CParInitsDlg::MatlabRead()
{
    const VariableRow* r = SelectedEntryRow();
    if (!r || tab_ == ConstantsTab) return;
    CGetNameDialog ask(this);
    ask.label = "Matlab variable name";
    if (ask.DoModal() != ui::IDOK) return;
    TVariable& e = *r->entry;
    int rows = e.rows, columns = e.columns;
    // An element of -1 asks for the whole matrix, any other number for that one cell. The size is
    // passed in local variables, so the entry keeps its own even if the call changes them.
    const int element = expand_ ? r->row * e.columns + r->column : -1;
    if (MatlabGetMatrixAt(ask.name.c_str(), e.values.data(), &rows, &columns, element)) e.MarkChanged();
    SetControls();
    FillValues(0);
}

// Loads the parameters or the initial values of an experiment file, depending on the tab, straight
// into the model. The values are then already in effect, and Cancel does not take them back.
void CParInitsDlg::Import()
{
    if (tab_ == ConstantsTab || !model_ || !tree_) return;
    ui::CFileDialog dialog(true, "*.exp", {}, ui::OFN_HIDEREADONLY, "Experiment Files (*.exp)|*.exp||");
    if (dialog.DoModal() != ui::IDOK) return;
    // Every copy in the tree whose model value the import changes takes the
    // new value; copies of other variables keep what was typed into them.
    std::vector<TVariable*> entries;
    std::vector<std::string> names;
    tree_->CollectParameters(entries, names);
    tree_->CollectInitialValues(entries, names);
    std::map<const TVariable*, std::vector<double>> before;
    {
        platform::SingleLock lock(GlobalSimulationMutex());
        if (!model_->TryLockIdle(lock)) {
            PostLogError("Simulation Still running: Stop simulation first.");
            return;
        }
        // The model's values before the import. They are compared with the model and not with the
        // copies, since a copy may differ merely because the user typed into it.
        for (const TVariable* e : entries)
            if (e->cells) before[e].assign(e->cells, e->cells + e->Count());
        LoadExperimentFile(*model_, dialog.GetPathName(),
                           tab_ == ParametersTab ? ExperimentParameters : ExperimentInitialValues);
        for (TVariable* e : entries) {
            if (!e->cells) continue;
            const std::vector<double>& old = before[e];
            // If the file changes one variable from 0.1 to 0.2 and leaves another alone, the first
            // copy is read again from the model and the second keeps a number typed but not yet
            // applied.
            if (std::equal(old.begin(), old.end(), e->cells)) continue;
            e->RefreshFromModel();
            e->changeStamp = 0;
        }
    }
    // Sent after the block has ended and the lock object is gone.
    model_->NotifyValuesChanged();
    FillLists(true);
}

// Rewrites the value column of all three lists without rebuilding rows, so selection and sorting
// stay. With reRead the entries are first read again from the model and the controls are loaded
// anew; without it the copies are shown as they are.
void CParInitsDlg::FillValues(int reRead)
{
    for (int t = 0; t < 3; ++t) {
        ui::CListCtrl* list = List(t);
        if (!list) continue;
        for (int i = 0; i < list->GetItemCount(); ++i) {
            const std::uintptr_t at = list->GetItemData(i);
            if (at >= rows_[t].size()) continue;
            const VariableRow& r = rows_[t][at];
            if (r.whole) continue;
            if (reRead) r.entry->RefreshFromModel();
            list->SetItemText(i, kValueColumn, VariableRowValue(r, true));
        }
    }
    if (reRead) SetControls();
}

// Two messages refresh the dialog from outside its own controls: one takes the values from the
// model, the other shows what a Matlab transfer has left in the copies.
ui::LRESULT CParInitsDlg::WindowProc(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (message == RefreshValuesMessage) {
        FillValues(1);
        return 0;
    }
    if (message == kMatlabValuesReadMessage) {
        SetControls();
        FillValues(0);
        return 0;
    }
    return ui::CDialog::WindowProc(message, wParam, lParam);
}

// Needs the lists to exist for current widths; for a list that is missing, the widths read at the
// start are written back.
void CParInitsDlg::StoreProfile()
{
    for (int t = 0; t < 3; ++t) {
        if (ui::CListCtrl* list = List(t)) {
            widths_[t][0] = list->GetColumnWidth(kQuantityColumn);
            widths_[t][1] = list->GetColumnWidth(kUnitColumn);
            widths_[t][2] = list->GetColumnWidth(kArithColumn);
        }
        for (int k = 0; k < 3; ++k) platform::WriteProfileInt(kSection, kWidthKeys[t][k], widths_[t][k]);
    }
    platform::WriteProfileInt(kSection, "ParInitsDialogExpandMatrices", expand_);
}

void CParInitsDlg::OnDestroy()
{
    // Widths, placement and tree are dealt with while the child windows still exist, so these
    // calls have to stay before the base class.
    StoreProfile();
    StoreDialogPlacement(*this, kPlacement);
    filler_.Clear();
    treeImages_.DeleteImageList();
    listImages_.DeleteImageList();
    ui::CDialog::OnDestroy();
}

// Divides the width between the tree on the left and the tabs and lists on the right. Only left
// and right edges move; each control keeps its top and bottom.
void CParInitsDlg::Layout(int cx, int cy)
{
    if (cy < kMinHeight) {
        ui::Rect r = GetWindowRect();
        r.bottom = r.top + kMinHeight;
        MoveWindow(r);
        cy = kMinHeight;
    }
    CWnd* tree = GetDlgItem(kTreeId);
    if (!tree) return;
    const ui::Rect t = tree->GetWindowRect();
    const int inner = cx - 3 * kMargin;
    // Multiplied before dividing, as whole numbers would otherwise lose the fraction. For a width
    // of 600 the inner width is 579, the tree ends at 7 + 209 = 216, and the lists run from 223 to
    // 593.
    const int treeRight = kMargin + inner * 38 / 105;
    tree->MoveWindow({kMargin, t.top, treeRight, t.bottom});
    if (CWnd* label = GetDlgItem(kTreeLabelId)) {
        const ui::Rect l = label->GetWindowRect();
        label->MoveWindow({kMargin, l.top, treeRight, l.bottom});
    }
    auto widen = [this, treeRight, cx](int id) {
        CWnd* c = GetDlgItem(id);
        if (!c) return;
        const ui::Rect r = c->GetWindowRect();
        c->MoveWindow({treeRight + kMargin, r.top, cx - kMargin, r.bottom});
    };
    widen(kTabId);
    for (int id : kLists) widen(id);
}
