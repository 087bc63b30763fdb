/*
 * Shows the units database as a tree beside one page of fields, and writes changed fields back
 * into the selected item. A new selection arrives as two tree notifications: StoreItem saves the
 * page while the old entry is still selected, then ShowItem fills the page for the new one. The
 * set edited_ holds the ids of changed controls and decides which fields StoreItem copies. Tree
 * entries and unit list rows hold bare item pointers, so code that removes items or replaces the
 * database empties the tree first and calls RebuildTree afterwards.
 */
#include "unitseditor/quantitiesunitdialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <initializer_list>

#include "platform/messagebox.h"
#include "platform/ui/bitmaps.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/controls.h"
#include "unitseditor/database/unitsdatabase.h"

namespace {

// Handlers, page lists and Layout all find a control by its number here, so each number must stay
// unique within this list.
enum : int {
    IDC_TREE = 1000,
    IDC_DESCRIPTION = 1003,
    IDC_VARNAME = 1004,
    IDC_EFFORT = 1005,
    IDC_EFFORT_LABEL = 1006,
    IDC_DESCRIPTION_LABEL = 1007,
    IDC_FIND_TEXT = 1008,
    IDC_MECHANICAL = 1009,
    IDC_FLOW = 1010,
    IDC_FLOW_LABEL = 1011,
    IDC_INT_EFFORT = 1012,
    IDC_INT_EFFORT_LABEL = 1013,
    IDC_INT_FLOW = 1014,
    IDC_INT_FLOW_LABEL = 1015,
    IDC_DDT_EFFORT = 1016,
    IDC_DDT_EFFORT_LABEL = 1017,
    IDC_DDT_FLOW = 1018,
    IDC_DDT_FLOW_LABEL = 1019,
    IDC_COLOUR = 1020,
    IDC_ADD = 1021,
    IDC_REMOVE = 1022,
    IDC_SI_LABEL = 1023,
    IDC_UNIT_LIST = 1024,
    IDC_ADD_UNIT = 1025,
    IDC_EDIT_UNIT = 1026,
    IDC_QUANTITIES_GROUP = 1027,
    IDC_UNITS_GROUP = 1028,
    IDC_VARNAME_LABEL = 1029,
    IDC_FIND = 1030,
    IDC_SI_SYMBOL = 1031,
    IDC_UNIT_SYMBOL = 1032,
    IDC_UNIT_SYMBOL_LABEL = 1033,
    IDC_REMOVE_UNIT = 1034,
    IDC_QUANTITY = 1035,
    IDC_QUANTITY_LABEL = 1036,
    IDC_PSEUDO = 1037,
    IDC_SYMBOL_LABEL = 1038,
    IDC_SYMBOL = 1039,
    IDC_FACTOR = 1040,
    IDC_FACTOR_LABEL = 1041,
    IDC_PREFIXES = 1042,
    IDC_LINE = 1043,
    IDC_PICTURE = 1044,
    IDC_START_TEXT1 = 1045,
    IDC_START_TEXT2 = 1046,
};
// Numbers of an image and an icon, separate from the control numbers: 1011 is also IDC_FLOW_LABEL,
// without conflict.
enum : int { IDB_START = 1011, IDI_DIALOG = 1001 };

constexpr char kCaption[] = "Korvex";
// Pairs of label and pattern, separated by bars and closed by two. FileFilter fills in the one %s.
constexpr char kFilter[] = "Korvex DQU Files (*.ini)|%s|All Files|*.*||";

// The six quantity lists of the domain page, in the order of the links.
constexpr int kLinkCombos[LINK_COUNT] = {IDC_EFFORT, IDC_FLOW, IDC_INT_EFFORT, IDC_INT_FLOW, IDC_DDT_EFFORT, IDC_DDT_FLOW};
// Parallel to kLinkCombos: the same index must mean the same link in the combos, the labels and
// the texts.
constexpr int kLinkLabels[LINK_COUNT] = {IDC_EFFORT_LABEL,    IDC_FLOW_LABEL,     IDC_INT_EFFORT_LABEL,
                                         IDC_INT_FLOW_LABEL,  IDC_DDT_EFFORT_LABEL, IDC_DDT_FLOW_LABEL};
constexpr const char* kLinkTexts[LINK_COUNT] = {"Effort :",          "Flow :",
                                                "Integrated Effort :", "Integrated Flow :",
                                                "Differentiated Effort :", "Differentiated Flow :"};

// The controls of each page.
const std::initializer_list<int> kStartPage = {IDC_PICTURE, IDC_START_TEXT1, IDC_START_TEXT2};
// ShowPage shows one of these lists and hides the others. The description field is in none of
// them, since domains, quantities and units share it.
const std::initializer_list<int> kDomainPage = {
    IDC_QUANTITIES_GROUP, IDC_EFFORT_LABEL, IDC_EFFORT, IDC_FLOW_LABEL,   IDC_FLOW,     IDC_INT_EFFORT_LABEL,
    IDC_INT_EFFORT,       IDC_INT_FLOW_LABEL, IDC_INT_FLOW, IDC_DDT_EFFORT_LABEL, IDC_DDT_EFFORT, IDC_DDT_FLOW_LABEL,
    IDC_DDT_FLOW,         IDC_MECHANICAL,   IDC_PSEUDO,   IDC_COLOUR};
const std::initializer_list<int> kQuantityPage = {IDC_UNITS_GROUP,   IDC_UNIT_LIST,  IDC_ADD_UNIT,      IDC_REMOVE_UNIT,
                                                  IDC_EDIT_UNIT,     IDC_VARNAME_LABEL, IDC_VARNAME,    IDC_SI_LABEL,
                                                  IDC_SI_SYMBOL,     IDC_UNIT_SYMBOL_LABEL, IDC_UNIT_SYMBOL};
const std::initializer_list<int> kUnitPage = {IDC_QUANTITY_LABEL, IDC_QUANTITY, IDC_SYMBOL_LABEL, IDC_SYMBOL,
                                              IDC_FACTOR_LABEL,   IDC_FACTOR,   IDC_PREFIXES};
// Fields whose text goes to the find field when they get the focus.
constexpr int kFindSources[] = {IDC_EFFORT,   IDC_FLOW,    IDC_INT_EFFORT,  IDC_INT_FLOW,    IDC_DDT_EFFORT,
                                IDC_DDT_FLOW, IDC_QUANTITY, IDC_DESCRIPTION, IDC_VARNAME,     IDC_SI_SYMBOL,
                                IDC_UNIT_SYMBOL, IDC_SYMBOL, IDC_FACTOR};

int Ask(const std::string& text, unsigned style) { return platform::MessageBox(text.c_str(), kCaption, style); }

// A null pointer becomes an empty string, because constructing std::string from null is undefined.
std::string Text(const char* text) { return text ? text : ""; }

std::string FileFilter(const char* pattern)
{
    // With "*.ini" the result takes 46 characters and the closing null, well within the buffer; a
    // longer pattern would be cut off by snprintf.
    char filter[96];
    std::snprintf(filter, sizeof filter, kFilter, pattern);
    return filter;
}

}  // namespace

// Loads the data and declares the controls. The tree is filled later, in OnInitDialog, when the
// controls exist.
CQuantitiesUnitDialog::CQuantitiesUnitDialog(ui::CWnd* parent)
    : ui::CDialog(IDD, parent), database_(std::make_unique<UnitsDatabase>())
{
    database_->Load();
    SetCaption("Korvex Domains, Quantities and Units Editor");
    SetSize(316, 241);
    DeclareControls();
    RegisterHandlers();
    ui::CMenu file;
    file.CreatePopupMenu();
    file.AppendMenu(ui::MF_STRING, ID_FILE_NEW, "&New");
    file.AppendMenu(ui::MF_STRING, ID_FILE_OPEN, "&Open");
    file.AppendMenu(ui::MF_STRING, ID_FILE_SAVE, "&Save");
    file.AppendMenu(ui::MF_SEPARATOR);
    file.AppendMenu(ui::MF_STRING, ID_FILE_CLOSE, "&Exit");
    menuBar_.emplace_back("&File", file);
}

// The window goes while the members are still alive, so that OnDestroy can still use edited_ and
// treeImages_.
CQuantitiesUnitDialog::~CQuantitiesUnitDialog() { DestroyWindow(); }

// The control pointer is dereferenced without a check, so callers need an existing window;
// StoreItem tests HasWindow first for this reason.
ui::CTreeCtrl& CQuantitiesUnitDialog::Tree() const { return *Control<ui::CTreeCtrl>(IDC_TREE); }

void CQuantitiesUnitDialog::DeclareControls()
{
    using K = ui::ControlKind;
    // These combos sort their entries, so a position in the list says nothing about the order in
    // the database. Quantities are therefore selected and read back by name.
    const std::uint32_t combo = ui::CBS_DROPDOWN | ui::CBS_SORT | ui::WS_TABSTOP;
    const std::uint32_t edit = ui::ES_AUTOHSCROLL | ui::WS_TABSTOP;
    // TVS_EDITLABELS allows renaming in place, which ends in OnEndLabelEdit. TVS_SHOWSELALWAYS
    // keeps the selected entry visible while the person works in the page.
    Declare(K::Tree, IDC_TREE, "", {7, 7, 125, 217},
            ui::TVS_HASBUTTONS | ui::TVS_HASLINES | ui::TVS_LINESATROOT | ui::TVS_EDITLABELS | ui::TVS_SHOWSELALWAYS |
                ui::WS_TABSTOP);
    Declare(K::Edit, IDC_FIND_TEXT, "", {106, 221, 278, 233}, edit);
    // The foot row on one line, a dialog's margin under it (the icon
    // button once stood taller than its neighbours, from above their row).
    Declare(K::PushButton, IDC_FIND, "Find :\nFind", {284, 220, 310, 234}, ui::BS_ICON);
    Declare(K::PushButton, IDC_ADD, "Add", {7, 220, 52, 234});
    Declare(K::PushButton, IDC_REMOVE, "Remove", {56, 220, 101, 234});
    Declare(K::Picture, IDC_PICTURE, "", {132, 7, 153, 27}).image = IDB_START;
    Declare(K::Static, IDC_START_TEXT1,
            "This Korvex editor allows you to edit domains, quantities and units that are used in Korvex.",
            {132, 40, 310, 76});
    Declare(K::Static, IDC_START_TEXT2, "Make a selection at the left.\nUse the Add button to create entries.",
            {132, 82, 310, 104});
    Declare(K::Static, IDC_LINE, "", {132, 34, 310, 35});
    Declare(K::Static, IDC_DESCRIPTION_LABEL, "Description :", {132, 7, 200, 15});
    Declare(K::Edit, IDC_DESCRIPTION, "", {132, 17, 310, 29}, edit);

    // Domain page.
    Declare(K::GroupBox, IDC_QUANTITIES_GROUP, "Quantities", {132, 38, 310, 184});
    for (int k = 0; k < LINK_COUNT; ++k) {
        // Each link takes 22 units: for k = 1 the label starts at 70 and its combo at 79. The
        // combo's 80 units of height include the dropped list, hence the overlap with the next
        // rows.
        const int y = 48 + 22 * k;
        Declare(K::Static, kLinkLabels[k], kLinkTexts[k], {138, y, 300, y + 8});
        Declare(K::ComboBox, kLinkCombos[k], "", {138, y + 9, 304, y + 89}, combo);
    }
    Declare(K::CheckBox, IDC_MECHANICAL, "Mechanical Domain", {132, 188, 230, 198}, ui::WS_TABSTOP);
    Declare(K::CheckBox, IDC_PSEUDO, "Pseudo Domain", {132, 200, 310, 210}, ui::WS_TABSTOP);
    Declare(K::OwnerDrawButton, IDC_COLOUR, "", {270, 187, 310, 198}, ui::WS_TABSTOP);

    // Quantity page.
    Declare(K::GroupBox, IDC_UNITS_GROUP, "Units", {132, 38, 310, 142});
    Declare(K::ListBox, IDC_UNIT_LIST, "", {138, 48, 304, 120}, ui::WS_TABSTOP);
    Declare(K::PushButton, IDC_ADD_UNIT, "Add", {138, 124, 178, 138});
    Declare(K::PushButton, IDC_REMOVE_UNIT, "Remove", {182, 124, 222, 138});
    Declare(K::PushButton, IDC_EDIT_UNIT, "Edit", {226, 124, 266, 138});
    Declare(K::Static, IDC_VARNAME_LABEL, "Variable Name :", {132, 150, 194, 158});
    Declare(K::Edit, IDC_VARNAME, "", {196, 148, 310, 160}, edit);
    Declare(K::Static, IDC_SI_LABEL, "SI Symbol :", {132, 166, 194, 174});
    Declare(K::Edit, IDC_SI_SYMBOL, "", {196, 164, 310, 176}, edit);
    Declare(K::Static, IDC_UNIT_SYMBOL_LABEL, "Unit Symbol :", {132, 182, 194, 190});
    // Read-only because it shows the symbol of the base unit or of the unit chosen in the list;
    // StoreItem does not read it.
    Declare(K::Edit, IDC_UNIT_SYMBOL, "", {196, 180, 310, 192}, edit | ui::ES_READONLY);

    // Unit page.
    Declare(K::Static, IDC_QUANTITY_LABEL, "Quantity :", {132, 44, 194, 52});
    Declare(K::ComboBox, IDC_QUANTITY, "", {196, 42, 310, 122}, combo);
    Declare(K::Static, IDC_SYMBOL_LABEL, "Symbol :", {132, 62, 194, 70});
    Declare(K::Edit, IDC_SYMBOL, "", {196, 60, 310, 72}, edit);
    Declare(K::Static, IDC_FACTOR_LABEL, "Multiplication :", {132, 80, 310, 88});
    Declare(K::Edit, IDC_FACTOR, "", {196, 90, 310, 102}, edit);
    Declare(K::CheckBox, IDC_PREFIXES, "Allow Symbol Prefixes", {132, 108, 310, 118}, ui::WS_TABSTOP);
}

void CQuantitiesUnitDialog::RegisterHandlers()
{
    // Comes before the selection moves, so StoreItem still finds the item being left. Returning 0
    // lets the change go on.
    OnNotify(IDC_TREE, ui::TVN_SELCHANGING, [this](ui::NMHDR&) -> ui::LRESULT {
        StoreItem();
        return 0;
    });
    // Comes after the selection moved. The find field follows the tree, so it starts out with the
    // name of the current entry.
    OnNotify(IDC_TREE, ui::TVN_SELCHANGED, [this](ui::NMHDR&) -> ui::LRESULT {
        ShowItem();
        SetDlgItemText(IDC_FIND_TEXT, Tree().GetItemText(Tree().GetSelectedItem()));
        return 0;
    });
    OnNotify(IDC_TREE, ui::TVN_ENDLABELEDIT, [this](ui::NMHDR& header) { return OnEndLabelEdit(header); });
    OnCommand(IDC_ADD, ui::BN_CLICKED, [this] { OnAdd(); });
    OnCommand(IDC_REMOVE, ui::BN_CLICKED, [this] { OnRemove(); });
    OnCommand(IDC_FIND, ui::BN_CLICKED, [this] { GoTo(GetDlgItemText(IDC_FIND_TEXT)); });
    // Goes to the name in the find field, where OnUnitListSelection has put the chosen unit's
    // name.
    OnCommand(IDC_EDIT_UNIT, ui::BN_CLICKED, [this] { GoTo(GetDlgItemText(IDC_FIND_TEXT)); });
    OnCommand(IDC_ADD_UNIT, ui::BN_CLICKED, [this] { OnAddUnit(); });
    OnCommand(IDC_REMOVE_UNIT, ui::BN_CLICKED, [this] { OnRemoveUnit(); });
    OnCommand(IDC_UNIT_LIST, ui::LBN_SELCHANGE, [this] { OnUnitListSelection(); });
    OnCommand(IDC_UNIT_LIST, ui::LBN_SETFOCUS, [this] { OnUnitListSelection(); });
    swatch_.Attach(*this, IDC_COLOUR);
    OnCommand(IDC_COLOUR, ui::BN_CLICKED, [this] {
        // The colour counts as edited only if the person really picked one; a cancelled choice
        // leaves the item's colour alone.
        if (swatch_.PickColor()) edited_.insert(IDC_COLOUR);
    });
    for (int id : {IDC_DESCRIPTION, IDC_VARNAME, IDC_SI_SYMBOL, IDC_SYMBOL, IDC_FACTOR})
        OnCommand(id, ui::EN_CHANGE, [this, id] { edited_.insert(id); });
    // Both picking from the list and typing mark a combo as edited; handling just one would lose
    // the other kind of change.
    for (int id : kLinkCombos) {
        OnCommand(id, ui::CBN_SELCHANGE, [this, id] { edited_.insert(id); });
        OnCommand(id, ui::CBN_EDITCHANGE, [this, id] { edited_.insert(id); });
    }
    OnCommand(IDC_QUANTITY, ui::CBN_SELCHANGE, [this] { edited_.insert(IDC_QUANTITY); });
    OnCommand(IDC_QUANTITY, ui::CBN_EDITCHANGE, [this] { edited_.insert(IDC_QUANTITY); });
    for (int id : {IDC_MECHANICAL, IDC_PSEUDO, IDC_PREFIXES})
        OnCommand(id, ui::BN_CLICKED, [this, id] { edited_.insert(id); });
    for (int id : kFindSources) {
        // Combos and edit fields report the focus under different notification codes, so the kind
        // of each control has to be known here.
        const bool isCombo =
            id == IDC_QUANTITY || std::find(std::begin(kLinkCombos), std::end(kLinkCombos), id) != std::end(kLinkCombos);
        OnCommand(id, isCombo ? ui::CBN_SETFOCUS : ui::EN_SETFOCUS, [this, id] {
            const std::string text = GetDlgItemText(id);
            // An empty field leaves the find field as it was, so an earlier search text is not
            // wiped by tabbing through the page.
            if (!text.empty()) SetDlgItemText(IDC_FIND_TEXT, text);
        });
    }
    OnCommand(ID_FILE_NEW, 0, [this] { OnFileNew(); });
    OnCommand(ID_FILE_OPEN, 0, [this] { OnFileOpen(); });
    OnCommand(ID_FILE_SAVE, 0, [this] { OnFileSave(); });
    OnCommand(ID_FILE_CLOSE, 0, [this] { OnFileExit(); });
}

bool CQuantitiesUnitDialog::OnInitDialog()
{
    ui::CDialog::OnInitDialog();
    SetIcon(IDI_DIALOG);
    if (CWnd* find = GetDlgItem(IDC_FIND)) find->SetIcon(ui::IDI_FIND);
    // Resizing to the present size runs Layout once at the start and enforces the minimum size.
    const ui::Rect r = GetWindowRect();
    ResizeTo(r.Width(), r.Height());
    const ui::HTREEITEM selected = Tree().GetSelectedItem();
    RebuildTree(selected ? Tree().GetItemText(selected) : "Domains");
    // RebuildTree has already selected an entry; the selection now moves to the first visible one.
    const std::vector<ui::HTREEITEM> visible = Tree().VisibleItems();
    if (!visible.empty()) Tree().SelectItem(visible.front());
    Tree().SetFocus();
    // False tells the dialog that the focus has been set here and must not be moved to the first
    // control.
    return false;
}

// Enter does nothing: only File > Exit ends the dialog with OK.
void CQuantitiesUnitDialog::OnOK() {}

// The page is stored before the question, so that a save chosen there includes the latest edits. A
// cancelled question or a failed save keeps the dialog open.
void CQuantitiesUnitDialog::OnCancel()
{
    StoreItem();
    if (!AskSaveFirst()) return;
    EndDialog(ui::IDCANCEL);
}

void CQuantitiesUnitDialog::OnDestroy()
{
    ui::CDialog::OnDestroy();
    edited_.clear();
    treeImages_.DeleteImageList();
}

void CQuantitiesUnitDialog::ResizeTo(int width, int height)
{
    if (width < kMinWidth || height < kMinHeight) {
        width = kMinWidth;
        height = kMinHeight;
    }
    // The upper left corner stays where it is; only the right and bottom edges move.
    const ui::Rect r = GetWindowRect();
    MoveWindow({r.left, r.top, r.left + width, r.top + height});
    Layout(width, height);
}

// Fits the controls to a window of w by h pixels. Edges are computed from w and h and not from
// earlier positions, so repeated resizing adds up no error.
void CQuantitiesUnitDialog::Layout(int w, int h)
{
    // Changes a copy of the control's rectangle and then moves the control to it; an id without a
    // control is skipped.
    auto place = [this](int id, auto change) {
        CWnd* control = GetDlgItem(id);
        if (!control) return;
        ui::Rect r = control->GetWindowRect();
        change(r);
        control->MoveWindow(r);
    };
    auto stretchTo = [&](int id, int right) { place(id, [right](ui::Rect& r) { r.right = right; }); };
    // The foot row keeps a dialog's margin (7 units, 11 pixels) under it,
    // the tree 2 pixels above it.
    place(IDC_TREE, [h](ui::Rect& r) { r.bottom = r.top + h - 47; });
    // The texts and the line too: declared to the template's edge, they ran
    // past the window's at the smallest size.
    for (int id : {IDC_DESCRIPTION, IDC_QUANTITIES_GROUP, IDC_UNITS_GROUP, IDC_PSEUDO, IDC_VARNAME, IDC_SI_SYMBOL,
                   IDC_QUANTITY, IDC_SYMBOL, IDC_FACTOR, IDC_PREFIXES, IDC_START_TEXT1, IDC_START_TEXT2, IDC_LINE,
                   IDC_FACTOR_LABEL})
        stretchTo(id, w - 8);
    // These stand inside a group box that ends at w - 8, so they stop 8 pixels before its edge.
    for (int id : kLinkCombos) stretchTo(id, w - 16);
    stretchTo(IDC_UNIT_LIST, w - 16);
    // The unit symbol field stands under the variable name and SI symbol
    // fields, outside the units group: it ends with them (at w - 16 it
    // ended 8 pixels short of them).
    stretchTo(IDC_UNIT_SYMBOL, w - 8);
    // Moves with the right edge and keeps its width, unlike the fields above, which are stretched.
    place(IDC_COLOUR, [w](ui::Rect& r) {
        const int width = r.Width();
        r.right = w - 8;
        r.left = r.right - width;
    });
    for (int id : {IDC_ADD, IDC_REMOVE, IDC_FIND_TEXT, IDC_FIND})
        place(id, [h](ui::Rect& r) {
            const int height = r.Height();
            r.bottom = h - 11;
            r.top = r.bottom - height;
        });
    // The button ends at w - 8 and the find field at w - 48, which leaves 40 pixels for the button
    // and the gap between them.
    place(IDC_FIND, [w](ui::Rect& r) {
        const int width = r.Width();
        r.right = w - 8;
        r.left = r.right - width;
    });
    stretchTo(IDC_FIND_TEXT, w - 48);
}

// The three headings carry no item, so null means either no entry or a heading. The pointer is
// valid only as long as the database keeps the item.
DquItem* CQuantitiesUnitDialog::EntryItem(ui::HTREEITEM entry) const
{
    return entry ? reinterpret_cast<DquItem*>(Tree().GetItemData(entry)) : nullptr;
}

// For a heading the kind follows from its text, so that OnAdd knows what to create when no item is
// selected. The texts must match the headings in the tree; any other entry without an item gives
// 0.
int CQuantitiesUnitDialog::EntryKind(ui::HTREEITEM entry) const
{
    if (!entry) return 0;
    if (const DquItem* item = EntryItem(entry)) return item->kind;
    const std::string text = Tree().GetItemText(entry);
    if (text == "Domains") return DQU_DOMAIN;
    if (text == "Quantities") return DQU_QUANTITY;
    if (text == "Units") return DQU_UNIT;
    return 0;
}

// Emptying a combo also drops its selection. Pending edits must be stored before this call, and
// the page must be shown again after it.
void CQuantitiesUnitDialog::FillQuantityLists()
{
    for (int id : kLinkCombos) {
        auto* combo = Control<ui::CComboBox>(id);
        combo->ResetContent();
        database_->FillQuantityCombo(*combo);
    }
    auto* combo = Control<ui::CComboBox>(IDC_QUANTITY);
    combo->ResetContent();
    database_->FillQuantityCombo(*combo);
}

// A name missing from the list leaves nothing selected, so the combo does not go on pointing at
// the previous item's quantity.
void CQuantitiesUnitDialog::SelectQuantityName(int comboId, const std::string& name)
{
    auto* combo = Control<ui::CComboBox>(comboId);
    if (name.empty())
        combo->SetCurSel(combo->FindStringExact(-1, ""));
    else if (combo->SelectString(-1, name) == ui::CB_ERR)
        combo->SetCurSel(-1);
}

// Reads the selected list entry and not the text in the field: with no entry selected the name is
// empty.
std::string CQuantitiesUnitDialog::ChosenQuantityName(int comboId) const
{
    auto* combo = Control<ui::CComboBox>(comboId);
    const int sel = combo->GetCurSel();
    return sel < 0 ? std::string() : combo->GetLBText(sel);
}

void CQuantitiesUnitDialog::ShowItem()
{
    // Marks left from the previous item must go, or StoreItem would write this item's fields on
    // the strength of them.
    edited_.clear();
    SetDlgItemText(IDC_DESCRIPTION, "");
    DquItem* item = EntryItem(Tree().GetSelectedItem());
    // A heading, or no selection at all, gets the start page.
    if (!item) {
        ShowPage(0);
        return;
    }
    if (auto* d = dynamic_cast<DquDomain*>(item)) {
        for (int k = 0; k < LINK_COUNT; ++k) SelectQuantityName(kLinkCombos[k], Text(d->linkNames[k]));
        SetDlgItemText(IDC_DESCRIPTION, Text(d->description));
        CheckDlgButton(IDC_MECHANICAL, d->isMechanical ? 1 : 0);
        CheckDlgButton(IDC_PSEUDO, d->isPseudo ? 1 : 0);
        swatch_.SetColor(d->colour);
    } else if (auto* q = dynamic_cast<DquQuantity*>(item)) {
        auto* list = Control<ui::CListBox>(IDC_UNIT_LIST);
        list->ResetContent();
        // The item pointer is attached at the position AddString returned, so row and unit stay
        // together wherever the list inserts the text.
        for (int i = 0; i < q->units.GetSize(); ++i)
            list->SetItemData(list->AddString(Text(q->units[i]->name)), reinterpret_cast<std::uintptr_t>(q->units[i]));
        SetDlgItemText(IDC_DESCRIPTION, Text(q->description));
        SetDlgItemText(IDC_VARNAME, Text(q->varName));
        const DquUnit* base = q->FindBaseUnit();
        SetDlgItemText(IDC_UNIT_SYMBOL, base ? Text(base->symbol) : "");
        // An empty SI symbol shows the base unit's symbol in its place. The quantity itself is not
        // changed by this.
        SetDlgItemText(IDC_SI_SYMBOL, q->siSymbol.IsEmpty() && base ? Text(base->symbol) : Text(q->siSymbol));
    } else if (auto* u = dynamic_cast<DquUnit*>(item)) {
        SelectQuantityName(IDC_QUANTITY, u->quantity ? Text(u->quantity->GetName()) : "");
        SetDlgItemText(IDC_DESCRIPTION, Text(u->description));
        SetDlgItemText(IDC_SYMBOL, Text(u->symbol));
        char factor[64];
        // Fifteen digits keep decimal values readable: 0.1 shows as 0.1, where seventeen digits
        // would give 0.10000000000000001. The shown text can therefore be less exact than the
        // stored factor.
        std::snprintf(factor, sizeof factor, "%.15lg", u->factor);
        SetDlgItemText(IDC_FACTOR, factor);
        const DquUnit* base = u->quantity ? u->quantity->FindBaseUnit() : nullptr;
        // The label names the base unit's symbol, since the factor is relative to that unit. The
        // base unit itself, or one without a symbol, gets the plain label.
        if (base && base != u && !base->symbol.IsEmpty())
            SetDlgItemText(IDC_FACTOR_LABEL, "Multiplication in {" + Text(base->symbol) + "} : ");
        else
            SetDlgItemText(IDC_FACTOR_LABEL, "Multiplication :");
        CheckDlgButton(IDC_PREFIXES, u->prefixAllowed ? 1 : 0);
    }
    ShowPage(item->kind);
}

// Shows the controls for one kind of item, with 0 for the start page. It changes visibility and
// buttons but fills no fields.
void CQuantitiesUnitDialog::ShowPage(int kind)
{
    ShowDlgItem(IDC_DESCRIPTION_LABEL, kind != 0);
    ShowDlgItem(IDC_DESCRIPTION, kind != 0);
    for (int id : kStartPage) ShowDlgItem(id, kind == 0);
    for (int id : kDomainPage) ShowDlgItem(id, kind == DQU_DOMAIN);
    for (int id : kQuantityPage) ShowDlgItem(id, kind == DQU_QUANTITY);
    for (int id : kUnitPage) ShowDlgItem(id, kind == DQU_UNIT);
    EnableDlgItem(IDC_ADD, true);
    EnableDlgItem(IDC_REMOVE, kind != 0);
    // Remove and Edit for units depend on the list's selection, so this function has to run again
    // when that selection changes.
    const bool unitChosen = Control<ui::CListBox>(IDC_UNIT_LIST)->GetCurSel() >= 0;
    EnableDlgItem(IDC_REMOVE_UNIT, unitChosen);
    EnableDlgItem(IDC_EDIT_UNIT, unitChosen);
}

// Copies the fields marked in edited_ into the selected item. Unmarked fields are skipped, so
// values that are displayed rounded or substituted do not overwrite the real ones.
void CQuantitiesUnitDialog::StoreItem()
{
    if (!HasWindow()) return;
    DquItem* item = EntryItem(Tree().GetSelectedItem());
    if (!item) return;
    auto text = [this](int id) { return MyCString(GetDlgItemText(id).c_str()); };
    if (auto* d = dynamic_cast<DquDomain*>(item)) {
        if (Edited(IDC_DESCRIPTION)) d->description = text(IDC_DESCRIPTION);
        for (int k = 0; k < LINK_COUNT; ++k)
            if (Edited(kLinkCombos[k])) d->linkNames[k] = ChosenQuantityName(kLinkCombos[k]).c_str();
        if (Edited(IDC_MECHANICAL)) d->isMechanical = IsDlgButtonChecked(IDC_MECHANICAL) ? 1 : 0;
        if (Edited(IDC_PSEUDO)) d->isPseudo = IsDlgButtonChecked(IDC_PSEUDO) ? 1 : 0;
        if (Edited(IDC_COLOUR)) d->colour = swatch_.GetColor();
        // The page stores link names, while the save looks at the link pointers, so the references
        // are resolved again after the names have changed.
        d->ResolveReferences(*database_);
    } else if (auto* q = dynamic_cast<DquQuantity*>(item)) {
        if (Edited(IDC_DESCRIPTION)) q->description = text(IDC_DESCRIPTION);
        if (Edited(IDC_VARNAME)) q->varName = text(IDC_VARNAME);
        if (Edited(IDC_SI_SYMBOL)) q->siSymbol = text(IDC_SI_SYMBOL);
    } else if (auto* u = dynamic_cast<DquUnit*>(item)) {
        if (Edited(IDC_DESCRIPTION)) u->description = text(IDC_DESCRIPTION);
        if (Edited(IDC_QUANTITY)) {
            // Here the text in the field counts, typed or picked. If it does not name a quantity,
            // the unit keeps the one it had.
            const std::string shown = GetDlgItemText(IDC_QUANTITY);
            if (auto* q = dynamic_cast<DquQuantity*>(database_->FindByName(shown.c_str()))) u->SetQuantity(q);
        }
        if (Edited(IDC_SYMBOL)) u->symbol = text(IDC_SYMBOL);
        if (Edited(IDC_FACTOR)) {
            // One finite number other than 0: the file's reader refuses 0.
            const std::string factor = GetDlgItemText(IDC_FACTOR);
            double value = 0;
            char rest = 0;
            // The extra %c catches anything after the number: "25.4e-3" gives 1 and is taken,
            // "25.4 mm" gives 2 and is refused, and "1e999" fails the finite test. A refused text
            // leaves the old factor.
            if (std::sscanf(factor.c_str(), "%lg %c", &value, &rest) == 1 && value != 0 && std::isfinite(value))
                u->factor = value;
        }
        if (Edited(IDC_PREFIXES)) u->prefixAllowed = IsDlgButtonChecked(IDC_PREFIXES) ? 1 : 0;
    }
    // With the marks gone a second call stores nothing, so callers may store first and still call
    // RebuildTree, which stores again.
    edited_.clear();
}

// Fills tree and combos from the database and selects the entry called name, or the first root
// entry if there is none.
void CQuantitiesUnitDialog::RebuildTree(const std::string& name)
{
    // The page goes into its item before the entries go.
    StoreItem();
    ui::CTreeCtrl& tree = Tree();
    tree.DeleteAllItems();
    if (treeImages_.IsCreated()) treeImages_.DeleteImageList();
    treeImages_.Create(ui::IDB_UNITS_TREE, 16, ui::RGB(255, 255, 255));
    tree.SetImageList(&treeImages_, ui::TVSIL_NORMAL);
    database_->FillTree(tree);
    // Must precede SelectItem: the selection leads to ShowItem, which looks up quantity names in
    // these combos.
    FillQuantityLists();
    ui::HTREEITEM entry = FindEntry(name);
    if (!entry) entry = tree.GetRootItem();
    tree.SelectItem(entry);
    tree.Expand(entry, ui::TVE_EXPAND);
    tree.EnsureVisible(entry);
    tree.SetFocus();
}

// Searches depth first: each entry is compared before its children, and its children before its
// next sibling. An empty tree or an unknown name gives 0.
ui::HTREEITEM CQuantitiesUnitDialog::FindEntry(const std::string& name) const
{
    const ui::CTreeCtrl& tree = Tree();
    // In the order the tree shows its entries: the first of equal names wins.
    std::function<ui::HTREEITEM(ui::HTREEITEM)> search = [&](ui::HTREEITEM first) -> ui::HTREEITEM {
        for (ui::HTREEITEM h = first; h; h = tree.GetNextSiblingItem(h)) {
            if (tree.GetItemText(h) == name) return h;
            if (const ui::HTREEITEM found = search(tree.GetChildItem(h))) return found;
        }
        return 0;
    };
    return search(tree.GetRootItem());
}

// Allows letters of the English alphabet, underscores and spaces; a digit fails, so "unit2" is
// refused. It is applied to names typed in the tree, not to names from a loaded file.
bool CQuantitiesUnitDialog::IsValidName(const std::string& text)
{
    if (text.empty()) return false;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ' ')) return false;
    return true;
}

// An empty or unknown name leaves the selection as it is. Selecting another entry stores the
// current page through the tree's notifications.
void CQuantitiesUnitDialog::GoTo(const std::string& name)
{
    if (name.empty()) return;
    const ui::HTREEITEM entry = FindEntry(name);
    if (!entry) return;
    ui::CTreeCtrl& tree = Tree();
    tree.Expand(entry, ui::TVE_EXPAND);
    tree.SelectItem(entry);
    tree.EnsureVisible(entry);
    tree.SetFocus();
}

// Adds an item of the selected entry's kind, under a generated name, and opens that name for
// editing. Without a selection nothing happens.
void CQuantitiesUnitDialog::OnAdd()
{
    const ui::HTREEITEM selected = Tree().GetSelectedItem();
    if (!selected) return;
    DquItem* item = EntryItem(selected);
    MyCString name;
    switch (EntryKind(selected)) {
    case DQU_DOMAIN: {
        name = database_->MakeUniqueName("NewDomain");
        auto* domain = new DquDomain(name);
        // On the "Domains" heading item is null and so is the cast, which gives a domain without a
        // superdomain. On a domain the new one is placed below it.
        domain->superDomain = dynamic_cast<DquDomain*>(item);
        database_->domains.Add(domain);
        break;
    }
    case DQU_QUANTITY:
        // A selected quantity gets another alias; only the "Quantities" heading creates a new
        // quantity.
        if (auto* quantity = dynamic_cast<DquQuantity*>(item)) {
            name = database_->MakeUniqueName("NewAlias");
            quantity->AddAlias(name);
        } else {
            name = database_->MakeUniqueName("NewQuantity");
            database_->quantities.Add(new DquQuantity(name));
        }
        break;
    case DQU_UNIT: {
        name = database_->MakeUniqueName("newunit");
        auto* unit = new DquUnit(name);
        // The new unit takes over the quantity of the selected unit. Added from the heading, it
        // has none until one is chosen on its page.
        if (auto* selectedUnit = dynamic_cast<DquUnit*>(item)) unit->SetQuantity(selectedUnit->quantity);
        database_->units.Add(unit);
        break;
    }
    default: return;
    }
    // Finds the new entry by its name, which works because the name was made unique. The page of
    // the entry selected until now is stored on the way.
    RebuildTree(Text(name));
    Tree().EditLabel(Tree().GetSelectedItem());
}

void CQuantitiesUnitDialog::OnRemove()
{
    ui::CTreeCtrl& tree = Tree();
    const ui::HTREEITEM selected = tree.GetSelectedItem();
    DquItem* item = EntryItem(selected);
    if (!item) return;
    // A quantity has an entry for more than one name, so this text tells RemoveQuantity which of
    // them was selected.
    const std::string text = tree.GetItemText(selected);
    // Indexed by the item's kind, so the order must follow the values of the kinds, with 0 unused.
    static constexpr const char* kWhat[] = {"", "domain ", "quantity ", "unit "};
    if (Ask("Really remove " + std::string(kWhat[item->kind]) + text + " ?", platform::MB_YESNO | platform::MB_ICONQUESTION) !=
        platform::IDYES)
        return;
    // Both names are read while the entries still exist; the parent is selected again after the
    // rebuild.
    const std::string parent = tree.GetItemText(tree.GetParentItem(selected));
    // The last chance to store the page: once the tree is empty there is no selection, so the
    // StoreItem inside RebuildTree does not touch the removed item.
    StoreItem();
    // No entry may outlive its item.
    tree.DeleteAllItems();
    if (auto* d = dynamic_cast<DquDomain*>(item))
        database_->RemoveDomain(d);
    else if (auto* q = dynamic_cast<DquQuantity*>(item))
        database_->RemoveQuantity(q, text.c_str());
    else if (auto* u = dynamic_cast<DquUnit*>(item))
        database_->RemoveUnit(u);
    RebuildTree(parent);
}

// Returning 1 lets the tree take the new text, 0 keeps the old label.
ui::LRESULT CQuantitiesUnitDialog::OnEndLabelEdit(ui::NMHDR& header)
{
    auto& info = reinterpret_cast<ui::NMTVDISPINFO&>(header);
    DquItem* item = EntryItem(info.item);
    // A cancelled edit brings no text, and the three headings have no item, so neither leads to a
    // rename.
    if (!info.hasText || !item || info.text.empty()) return 0;
    if (!IsValidName(info.text)) {
        Ask("This name is invalid", platform::MB_OK | platform::MB_ICONWARNING);
        return 0;
    }
    // The label still has its old text here. It tells the database which name of the item is
    // meant, as a quantity can have several.
    const std::string old = Tree().GetItemText(info.item);
    if (!database_->RenameItem(item, old.c_str(), info.text.c_str())) {
        Ask("This name is already present or reserved", platform::MB_OK | platform::MB_ICONWARNING);
        return 0;
    }
    // The lists now hold the new name; the page shows it again.
    StoreItem();
    // Refilling drops the combos' selections and ShowItem clears the edit marks, so this order,
    // after storing, keeps edits that are still pending.
    FillQuantityLists();
    ShowItem();
    return 1;
}

void CQuantitiesUnitDialog::OnUnitListSelection()
{
    // Called for its effect on the unit buttons, which are enabled only while a unit is chosen.
    ShowPage(DQU_QUANTITY);
    auto* list = Control<ui::CListBox>(IDC_UNIT_LIST);
    const int sel = list->GetCurSel();
    if (sel < 0) return;
    const auto* unit = reinterpret_cast<const DquUnit*>(list->GetItemData(sel));
    // The Edit button goes to the name in the find field, so choosing a unit here prepares that
    // jump.
    SetDlgItemText(IDC_FIND_TEXT, Text(unit->name));
    SetDlgItemText(IDC_UNIT_SYMBOL, Text(unit->symbol));
}

void CQuantitiesUnitDialog::OnAddUnit()
{
    const ui::HTREEITEM selected = Tree().GetSelectedItem();
    auto* quantity = dynamic_cast<DquQuantity*>(EntryItem(selected));
    if (!quantity) return;
    const MyCString name = database_->MakeUniqueName("new_unit");
    auto* unit = new DquUnit(name);
    // The quantity is set before the rebuild, so that the page shown afterwards can list the new
    // unit.
    unit->SetQuantity(quantity);
    database_->units.Add(unit);
    RebuildTree(Tree().GetItemText(selected));
    // The rebuild has filled the list anew, so the unit is found by name and not by an earlier
    // position.
    auto* list = Control<ui::CListBox>(IDC_UNIT_LIST);
    list->SetCurSel(list->FindStringExact(-1, Text(name)));
    OnUnitListSelection();
}

void CQuantitiesUnitDialog::OnRemoveUnit()
{
    const ui::HTREEITEM selected = Tree().GetSelectedItem();
    auto* list = Control<ui::CListBox>(IDC_UNIT_LIST);
    const int sel = list->GetCurSel();
    if (sel < 0 || !dynamic_cast<DquQuantity*>(EntryItem(selected))) return;
    // The pointer is taken from the row now, because the row is gone after the rebuild.
    auto* unit = reinterpret_cast<DquUnit*>(list->GetItemData(sel));
    if (Ask("Really remove unit " + Text(unit->name) + " ?", platform::MB_YESNO | platform::MB_ICONQUESTION) !=
        platform::IDYES)
        return;
    const std::string text = Tree().GetItemText(selected);
    StoreItem();
    // The unit has a tree entry of its own, which must go before the unit does.
    Tree().DeleteAllItems();
    database_->RemoveUnit(unit);
    RebuildTree(text);
}

// True means the caller may go on. The question comes each time, whether or not anything has
// changed: No gives true, Cancel false, and Yes the outcome of the save.
bool CQuantitiesUnitDialog::AskSaveFirst()
{
    const int answer = Ask("Do you wish to save first?", platform::MB_YESNOCANCEL | platform::MB_ICONINFORMATION);
    if (answer == platform::IDCANCEL) return false;
    // A save that did not happen keeps the editor open: leaving would lose
    // the changes.
    return answer != platform::IDYES || OnFileSave();
}

void CQuantitiesUnitDialog::ReplaceDatabase(const std::string& fileName, bool load)
{
    // Entries point into the old database, so they go before it is destroyed. With nothing
    // selected, RebuildTree cannot store the old page into it either.
    Tree().DeleteAllItems();
    // The assignment destroys the old database and all pointers to its items become invalid.
    database_ = std::make_unique<UnitsDatabase>();
    database_->fileName = fileName.c_str();
    if (load) database_->Load();
    RebuildTree("Domains");
}

void CQuantitiesUnitDialog::OnFileNew()
{
    StoreItem();
    if (!AskSaveFirst()) return;
    // Starts with an empty database. No file is created here; the name is what the save dialog
    // will propose.
    ReplaceDatabase("NewName.ini", false);
}

void CQuantitiesUnitDialog::OnFileOpen()
{
    StoreItem();
    if (!AskSaveFirst()) return;
    ui::CFileDialog dialog(true, "", "", ui::OFN_EXPLORER | ui::OFN_FILEMUSTEXIST | ui::OFN_HIDEREADONLY, FileFilter("*.ini"));
    // A cancelled choice returns before anything is replaced, so the current database stays as it
    // is.
    if (dialog.DoModal() != ui::IDOK) return;
    ReplaceDatabase(dialog.GetPathName(), true);
}

bool CQuantitiesUnitDialog::OnFileSave()
{
    // Stored before the dialog opens, so that the page on screen is part of what is saved.
    StoreItem();
    // Saving under a new name is allowed; an existing file is replaced only
    // after the person agreed.
    ui::CFileDialog dialog(false, "", Text(database_->fileName),
                           ui::OFN_EXPLORER | ui::OFN_OVERWRITEPROMPT | ui::OFN_HIDEREADONLY, FileFilter("*.INI"));
    if (dialog.DoModal() != ui::IDOK) return false;
    // The new name stays even if writing fails, so the next save dialog proposes it again.
    database_->fileName = dialog.GetPathName().c_str();
    std::string why;
    if (database_->Save(why)) return true;
    Ask("Cannot write the units file \"" + dialog.GetPathName() + "\": " + why,
        platform::MB_OK | platform::MB_ICONERROR);
    return false;
}

// Differs from OnCancel only in the result: the dialog ends with IDOK here and with IDCANCEL
// there.
void CQuantitiesUnitDialog::OnFileExit()
{
    StoreItem();
    if (!AskSaveFirst()) return;
    EndDialog(ui::IDOK);
}
